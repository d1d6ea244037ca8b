// One run of the quad light-map material's post-processing chain (down filter, two rounds of
// horizontal and vertical blur, up filter: six passes) over a 320 x 180 rectangle of 640 x 360
// targets, the half-size light-map targets of a 1280 x 720 back buffer, from the generated
// installation's effects.
//
// Chain/OpenGL: on the OpenGL device in a hidden window; each iteration is one run followed by
// a read-back of one pixel of the output, which waits until the driver has drawn it (the read
// alone is Sync/OpenGL). Chain/Null: the same run on the null device, the chain's own CPU work
// and the effects' and device's bookkeeping without any drawing.
//
// The time reported is wall-clock microseconds per iteration (per run).
//
// The OpenGL case needs a display; without one it reports the skip. Headless:
//   cmake --preset run && cmake --build --preset run --target bench_PostProcessChain
//   xvfb-run -a build/run/bench_PostProcessChain
// (under Xvfb this measures Mesa's software renderer, llvmpipe).

#include "BenchDevice.h"
#include "platform/files/Files.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Direct3D.h"
#include "scene/PostProcessChain.h"
#include "scene/RenderTarget.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/ShaderSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr uint32_t kBackWidth = 1280;
constexpr uint32_t kBackHeight = 720;
constexpr uint32_t kTargetWidth = kBackWidth / 2;
constexpr uint32_t kTargetHeight = kBackHeight / 2;
constexpr int kWarmUpRuns = 20;

const char* const kChain[] = {
    "PostProcess\\PP_ColorDownFilter4.fx", "PostProcess\\PP_ColorGBlurH.fx",
    "PostProcess\\PP_ColorGBlurV.fx",      "PostProcess\\PP_ColorGBlurH.fx",
    "PostProcess\\PP_ColorGBlurV.fx",      "PostProcess\\PP_ColorUpFilter4.fx"};

// A device with the effect manager and the render-target pool on it, the chain, a source
// light map with a lit patch, the output and a 1 x 1 pair to read one pixel through.
struct ChainBench {
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    SurfaceDesc backBuffer;
    PostProcessChain chain;
    std::unique_ptr<RenderTarget> source;
    std::unique_ptr<RenderTarget> output;
    std::unique_ptr<RenderTarget> probe;
    Surface* probeCopy = nullptr;
    Surface* back = nullptr;
    const char* error = nullptr;
    bool listening = false;

    bool Make(Backend backend) {
        const std::string folder = files::ToWindowsPath(bench_device::ProgramFolder());
        if (folder.empty() || !files::SetCurrentDirectory(folder)) {
            error = "no installation (set PELAGON_PROGRAM_FOLDER)";
            return false;
        }
        ShaderSettings::Instance().folder = ".\\Shader\\";
        d3d = Direct3DCreate(backend);
        if (d3d == nullptr) {
            error = "no display with OpenGL (run under xvfb-run -a)";
            return false;
        }
        if (!bench_device::CreateWindowedDevice(d3d, kBackWidth, kBackHeight, &device)) {
            error = "the device could not be created";
            return false;
        }
        backBuffer.width = kBackWidth;
        backBuffer.height = kBackHeight;
        backBuffer.format = FmtA8R8G8B8;
        DeviceListenerRegistry::Instance().OnCreateDevice(device);
        DeviceListenerRegistry::Instance().OnResetDevice(device, &backBuffer);
        listening = true;
        for (const char* name : kChain) {
            PostProcess& step = chain.Append(name);
            step.OnResetDevice(device, &backBuffer);
            if (step.GetEffect() == nullptr) {
                error = "a filter effect is missing from the installation";
                return false;
            }
        }
        source = std::make_unique<RenderTarget>(kTargetWidth, kTargetHeight, device, FmtA8R8G8B8);
        output = std::make_unique<RenderTarget>(kTargetWidth, kTargetHeight, device, FmtA8R8G8B8);
        probe = std::make_unique<RenderTarget>(1, 1, device, FmtA8R8G8B8);
        if (source->IsEmpty() || output->IsEmpty() || probe->IsEmpty() ||
            Failed(device->CreateOffscreenPlainSurface(1, 1, FmtA8R8G8B8, PoolSystemMem,
                                                       &probeCopy)) ||
            Failed(device->GetBackBuffer(0, 0, BackBufferMono, &back))) {
            error = "the targets could not be made";
            return false;
        }
        const Rect lit{200, 120, 260, 160};
        device->SetRenderTarget(0, source->GetSurface());
        device->Clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
        device->Clear(1, &lit, ClearTarget, 0xFFFFE080u, 1.0f, 0);
        device->SetRenderTarget(0, back);
        chain.SetOutput(ScreenRect{160, 90, 480, 270, kTargetWidth, kTargetHeight}, output.get());
        return true;
    }

    // One run inside a scene; the caller's render target 0 is put back after it.
    bool Run() {
        bool ok = Succeeded(device->BeginScene());
        ok = Succeeded(chain.Run(device, source->GetTexture())) && ok;
        ok = Succeeded(device->EndScene()) && ok;
        return Succeeded(device->SetRenderTarget(0, back)) && ok;
    }

    // Reads one pixel of the output's rectangle back, which waits for the drawing before it.
    bool Sync() {
        const Rect pixel{320, 180, 321, 181};
        return Succeeded(device->StretchRect(output->GetSurface(), &pixel, probe->GetSurface(),
                                             nullptr, TexfNone)) &&
               Succeeded(device->GetRenderTargetData(probe->GetSurface(), probeCopy));
    }

    void Release() {
        source.reset();
        output.reset();
        probe.reset();
        if (probeCopy != nullptr) {
            probeCopy->Release();
        }
        if (back != nullptr) {
            back->Release();
        }
        if (listening) {
            DeviceListenerRegistry::Instance().OnLostDevice();
            DeviceListenerRegistry::Instance().OnDestroyDevice();
            EffectCache::Instance().Clear();
        }
        if (device != nullptr) {
            device->Release();
        }
        if (d3d != nullptr) {
            d3d->Release();
        }
    }
};

void Measure(benchmark::State& state, Backend backend, bool run, bool sync) {
    ChainBench bench;
    if (!bench.Make(backend)) {
        state.SkipWithError(bench.error);
        bench.Release();
        return;
    }
    bool ok = true;
    for (int i = 0; i < kWarmUpRuns; ++i) {
        ok = bench.Run() && (!sync || bench.Sync()) && ok;
    }
    for (auto _ : state) {
        if (run) {
            ok = bench.Run() && ok;
        }
        if (sync) {
            ok = bench.Sync() && ok;
        }
    }
    bench.Release();
    if (!ok) {
        state.SkipWithError("a run failed");
    }
}

void ChainOpenGl(benchmark::State& state) {
    Measure(state, Backend::OpenGl, true, true);
}
void SyncOpenGl(benchmark::State& state) {
    Measure(state, Backend::OpenGl, false, true);
}
void ChainNull(benchmark::State& state) {
    Measure(state, Backend::Null, true, false);
}

BENCHMARK(ChainOpenGl)->Name("Chain/OpenGL")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SyncOpenGl)->Name("Sync/OpenGL")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainNull)->Name("Chain/Null")->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
