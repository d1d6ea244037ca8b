// What moving the seabed with the camera costs: one tile crossing (three tiles refilled from
// the noise, their normals computed, the twelve edges and four corners stitched) and a jump of
// three tiles (all nine refilled and stitched), on the null device, so the figure is the
// program's own work and the buffer writes (the OpenGL device sends the written buffers at
// the next draw). Also the water's refill of its nine tiles, which it does every frame.
//
//   cmake --preset run && cmake --build --preset run --target bench_SeabedTiles
//   build/run/bench_SeabedTiles

#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "scene/Seabed.h"
#include "scene/WaterSurface.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/ShaderSettings.h"

#include <benchmark/benchmark.h>

#ifndef PELAGON_PROGRAM_FOLDER_DEFAULT
#define PELAGON_PROGRAM_FOLDER_DEFAULT ""
#endif

namespace {

using namespace platform;
using namespace platform::gfx;

// A null device that the listener registry hands to every grid made while it lives.
struct NullScene {
    Direct3D* d3d = nullptr;
    Device* device = nullptr;

    NullScene() {
        // The installation's effects load on the device as in the program.
        files::SetCurrentDirectory(files::ToWindowsPath(PELAGON_PROGRAM_FOLDER_DEFAULT));
        ShaderSettings::Instance().folder = ".\\Shader\\";
        d3d = Direct3DCreate(Backend::Null);
        PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 64;
        if (d3d != nullptr) {
            d3d->CreateDevice(0, DevTypeHal, nullptr, CreateHardwareVertexProcessing, &pp, &device);
        }
        if (device != nullptr) {
            SurfaceDesc desc;
            desc.width = 64;
            desc.height = 64;
            DeviceListenerRegistry::Instance().OnCreateDevice(device);
            DeviceListenerRegistry::Instance().OnResetDevice(device, &desc);
        }
    }
    ~NullScene() {
        if (device != nullptr) {
            DeviceListenerRegistry::Instance().OnLostDevice();
            DeviceListenerRegistry::Instance().OnDestroyDevice();
            device->Release();
        }
        if (d3d != nullptr) {
            d3d->Release();
        }
    }
};

// The camera crosses back and forth between two tiles `tiles` apart: one recenter an
// iteration.
void Crossings(benchmark::State& state, int tiles) {
    NullScene scene;
    if (scene.device == nullptr) {
        state.SkipWithError("no null device");
        return;
    }
    {
        Seabed seabed(20, 20, 2000.0f, 2000.0f, -1200.0f);
        bool there = false;
        for (auto _ : state) {
            there = !there;
            seabed.FollowCamera(
                Vector3{there ? 2000.0f * static_cast<float>(tiles) : 0.0f, -1000.0f, 0.0f});
            benchmark::DoNotOptimize(seabed.TileX());
        }
    }
}

void BM_SeabedTileCrossing(benchmark::State& state) {
    Crossings(state, 1);
}

void BM_SeabedThreeTileJump(benchmark::State& state) {
    Crossings(state, 3);
}

void BM_WaterRefill(benchmark::State& state) {
    NullScene scene;
    if (scene.device == nullptr) {
        state.SkipWithError("no null device");
        return;
    }
    {
        WaterSurface water(10, 10, 2000.0f, 2000.0f, 0.0f);
        for (auto _ : state) {
            water.RebuildTiles();
        }
    }
}

BENCHMARK(BM_SeabedTileCrossing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeabedThreeTileJump)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterRefill)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
