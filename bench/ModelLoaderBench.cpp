// Loading each generated creature package whole through LoadModelComponents: attributes, frame
// tree, mesh nodes with skin and material, sequencer and mover, on the null device (the work of
// the loader itself) and on a windowed OpenGL device (as the application loads, textures and
// effects made on the device). The shared effects are compiled by the first load and cached for
// the rest, as in the program. Runs on the installation of this build (or
// PELAGON_PROGRAM_FOLDER); the OpenGL runs need a display (xvfb-run -a).
#include "GeneratedPackages.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "services/device/ShaderSettings.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;

// One device of a backend for all runs, made on first use; null when it cannot be made.
gfx::Device* DeviceOf(gfx::Backend backend) {
    struct Made {
        gfx::Direct3D* d3d = nullptr;
        gfx::Device* device = nullptr;
        explicit Made(gfx::Backend backend) {
            d3d = gfx::Direct3DCreate(backend);
            if (d3d != nullptr && !bench_device::CreateWindowedDevice(d3d, 320, 240, &device)) {
                device = nullptr;
            }
        }
    };
    static Made null(gfx::Backend::Null);
    if (backend == gfx::Backend::Null) {
        return null.device;
    }
    static Made gl(gfx::Backend::OpenGl);
    return gl.device;
}

void BM_LoadModel(benchmark::State& state, gfx::Backend backend, const std::string& path) {
    gfx::Device* device = DeviceOf(backend);
    if (device == nullptr) {
        state.SkipWithError("the device could not be made (no display?)");
        return;
    }
    size_t failed = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        ModelFile source(path);
        SharedHandle<FishAttributes> attributes;
        SharedHandle<AnimSequencer> sequencer;
        std::unique_ptr<Mover> mover;
        MeshNodeList meshNodes;
        failed +=
            LoadModelComponents(source, attributes, sequencer, device, mover, meshNodes) ? 0 : 1;
        nodes = meshNodes.size();
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["nodes"] = static_cast<double>(nodes);
}

// Every package on both devices: BM_LoadModel/<device>/<file title>.
void RegisterPackages() {
    platform::files::SetCurrentDirectory(
        platform::files::ToWindowsPath(bench_device::ProgramFolder()));
    ShaderSettings::Instance().folder = ".\\Shader\\";
    for (const auto& [backend, name] :
         {std::pair{gfx::Backend::Null, "Null"}, std::pair{gfx::Backend::OpenGl, "OpenGl"}}) {
        for (const std::string& path : bench_device::CreaturePackages()) {
            const std::string title = path.substr(path.find_last_of('\\') + 1);
            benchmark::RegisterBenchmark(
                ("BM_LoadModel/" + std::string(name) + "/" + title).c_str(),
                [backend = backend, path](benchmark::State& state) {
                    BM_LoadModel(state, backend, path);
                })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    RegisterPackages();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
