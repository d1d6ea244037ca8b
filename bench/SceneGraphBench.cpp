// The scene graph's creatures on the null device, from the installation of this build (or
// PELAGON_PROGRAM_FOLDER): the per-frame update of N placed group creatures (every body's
// behaviour, then every mover; the frame clock runs on an injected source that moves 1/60 s a
// frame, so the pacing never sleeps), and a creature's first load (the package read and the
// model built) against a clone of the cached prototype (placed in the ocean box and taken out
// again).
//
//   cmake --preset run && cmake --build --preset run --target bench_SceneGraphBench
//   build/run/bench_SceneGraphBench
#include "BenchDevice.h"
#include "models/ModelSource.h"
#include "platform/base/Clock.h"
#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "scene/ModelEntity.h"
#include "scene/SceneGraph.h"
#include "services/core/FrameClock.h"
#include "services/device/ShaderSettings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace gfx = platform::gfx;

constexpr double kFrameSeconds = 1.0 / 60.0;
const char* const kCreature = "Fish\\KV10001.rsp";

// The null device for every run, made on first use; null when it cannot be made.
gfx::Device* NullDevice() {
    struct Made {
        gfx::Direct3D* d3d = nullptr;
        gfx::Device* device = nullptr;
        Made() {
            d3d = gfx::Direct3DCreate(gfx::Backend::Null);
            if (d3d != nullptr && !bench_device::CreateWindowedDevice(d3d, 320, 240, &device)) {
                device = nullptr;
            }
        }
    };
    static Made made;
    return made.device;
}

// Argument: the number of creatures.
void BM_SceneGraphUpdate(benchmark::State& state) {
    gfx::Device* device = NullDevice();
    if (device == nullptr) {
        state.SkipWithError("the null device could not be made");
        return;
    }
    platform::ManualTimeSource clock;
    platform::ScopedTimeSource scope(clock);
    FrameClock::Instance().ReinitialiseForTest();
    SceneGraph graph;
    ModelFile source(kCreature);
    graph.CreateEntities(source, device, static_cast<unsigned>(state.range(0)));
    if (graph.Entities().size() != static_cast<size_t>(state.range(0))) {
        state.SkipWithError("the creature did not load");
        return;
    }
    for (auto _ : state) {
        clock.Advance(kFrameSeconds);
        graph.Update();
    }
    state.counters["creatures"] = static_cast<double>(graph.Entities().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneGraphUpdate)
    ->Arg(30)
    ->Arg(150)
    ->Arg(450)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// Each iteration loads the model into an empty cache and places its first clone.
void BM_FirstLoad(benchmark::State& state) {
    gfx::Device* device = NullDevice();
    if (device == nullptr) {
        state.SkipWithError("the null device could not be made");
        return;
    }
    SceneGraph graph;
    for (auto _ : state) {
        if (!graph.LoadModel(kCreature, device)) {
            state.SkipWithError("the creature did not load");
            return;
        }
        state.PauseTiming();
        graph.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond);

// Each iteration clones the cached prototype into the ocean box and removes the clone.
void BM_CachedClone(benchmark::State& state) {
    gfx::Device* device = NullDevice();
    if (device == nullptr) {
        state.SkipWithError("the null device could not be made");
        return;
    }
    SceneGraph graph;
    if (!graph.LoadModel(kCreature, device)) {
        state.SkipWithError("the creature did not load");
        return;
    }
    for (auto _ : state) {
        const SharedHandle<ModelEntity> clone = graph.LoadModel(kCreature, device);
        graph.RemoveEntity(clone.Get());
    }
}
BENCHMARK(BM_CachedClone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    platform::files::SetCurrentDirectory(
        platform::files::ToWindowsPath(bench_device::ProgramFolder()));
    ShaderSettings::Instance().folder = ".\\Shader\\";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
