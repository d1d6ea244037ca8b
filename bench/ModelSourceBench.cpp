// Reading the generated creature packages through their model sources: the package opened, its
// mesh loaded, its .x data walked and its companions read (attributes and animation sets), per
// package. Runs on the installation of this build (or PELAGON_PROGRAM_FOLDER).
#include "GeneratedPackages.h"
#include "models/CompanionFileReader.h"
#include "models/ModelSource.h"
#include "models/XFileReader.h"
#include "platform/gfx/Direct3D.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/StandardTemplates.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

// Everything a model source yields for the loader; false when the mesh does not load.
bool ReadModel(const std::string& path, gfx::Device* device) {
    ModelFile source(path);
    xf::DataBuffer* adjacency = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t count = 0;
    xf::Mesh* mesh = nullptr;
    // The result is kept instead of returned at once, so a package whose mesh fails still has its
    // .x data and companions read, and its time covers the same later steps.
    const bool loaded =
        platform::Succeeded(source.LoadMesh(device, &adjacency, &materials, &count, &mesh));
    // Each pass owns what the load handed out. The pointers start as null, so one that was never
    // filled is skipped, and the casts to the shared base let one loop release all three.
    for (gfx::Unknown* object :
         {static_cast<gfx::Unknown*>(adjacency), static_cast<gfx::Unknown*>(materials),
          static_cast<gfx::Unknown*>(mesh)}) {
        if (object != nullptr) {
            object->Release();
        }
    }
    XFileReader reader;
    // The templates go in before the data is opened, because .x objects can only be parsed against
    // templates the reader already knows.
    reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize);
    source.OpenXData(reader);
    size_t objects = 0;
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        ++objects;
    }
    CompanionFileReader companions;
    source.Accept(companions);
    // Marks the count as used, so the compiler cannot discard it as a dead result.
    benchmark::DoNotOptimize(objects);
    return loaded;
}

void BM_ReadGeneratedPackages(benchmark::State& state) {
    const std::vector<std::string> packages = bench_device::CreaturePackages();
    // Checked before the device is made, so this early return has nothing to release.
    if (packages.empty()) {
        state.SkipWithError("no generated packages under the program folder");
        return;
    }
    gfx::Direct3D* d3d = gfx::Direct3DCreate(gfx::Backend::Null);
    gfx::PresentParameters pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    pp.windowed = true;
    gfx::Device* device = nullptr;
    d3d->CreateDevice(0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing, &pp,
                      &device);
    size_t failed = 0;
    for (auto _ : state) {
        for (const std::string& path : packages) {
            failed += ReadModel(path, device) ? 0 : 1;
        }
    }
    state.counters["packages"] = static_cast<double>(packages.size());
    // The rate is packages per second of CPU time, then inverted: 5 iterations over 40 packages in
    // 10 s give 200 / 10 = 20, reported as 0.05.
    state.counters["seconds_per_package"] =
        benchmark::Counter(static_cast<double>(state.iterations() * packages.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // A sum over all iterations, not a number of distinct packages: 2 failing packages in 5
    // iterations show as 10.
    state.counters["failed"] = static_cast<double>(failed);
    if (device != nullptr) {
        device->Release();
    }
    d3d->Release();
}
BENCHMARK(BM_ReadGeneratedPackages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
