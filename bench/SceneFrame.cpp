// The frame time of the default scene: the world on the OpenGL device in a hidden 1280 x 720
// window, run from the generated installation with the default user settings, as the saver
// runs it (the world's update, then a frame cleared, drawn by the world and presented). The
// frame clock runs on an injected time source that moves 1/60 s a frame, so the scene's pacing
// never sleeps and the figure is the work of a frame alone. 120 frames warm up first.
//
// BM_SceneFrame, argument 0: the scene alone; 1: with about 300 bubbles rising in view; 2: with
// 30 fish of the group (ten each of KV10001, KV10002 and KV10003, added as the start-up fill
// adds them, before the free camera starts); 3: the default user's scene, the fish of the
// default slots put into the world as the fish tank puts them at device creation (five group
// creatures, two of them drawn at random).
// BM_SceneFrameLayeredFish, argument n: the scene with n layered fish drawn after the world
// (the generated layered kind "Fish\\KV10002.rsp" as the model loader loads it, at rest, four
// peeled layers and a composite each), spread over the view 150 to 400 units ahead.
// Counters: mean_ms and p95_ms, the mean and 95th-percentile wall-clock time of a frame;
// bubbles, the live bubbles at the end; fish, the creatures in the scene or the layered fish.
//
// Needs a display; without one it reports the skip. Headless:
//   cmake --preset run && cmake --build --preset run --target bench_SceneFrame
//   xvfb-run -a build/run/bench_SceneFrame
// (under Xvfb this measures Mesa's software renderer, llvmpipe).

#include "platform/base/Clock.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "scene/BubbleSystem.h"
#include "scene/FishCatalog.h"
#include "scene/LayeredMaterial.h"
#include "scene/SceneCamera.h"
#include "scene/SceneGraph.h"
#include "scene/World.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/core/FrameClock.h"
#include "services/settings/UserSettings.h"
#include "services/storage/ProgramFolders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#ifndef PELAGON_PROGRAM_FOLDER_DEFAULT
#define PELAGON_PROGRAM_FOLDER_DEFAULT ""
#endif

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr int kWarmUpFrames = 120;
constexpr double kFrameSeconds = 1.0 / 60.0;
// The application's own clear before the world draws.
constexpr uint32_t kAppClearColor = 0x005555FFu;

// The program folder: PELAGON_PROGRAM_FOLDER, else the installation of this build.
std::string ProgramFolder() {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    return folder != nullptr ? folder : PELAGON_PROGRAM_FOLDER_DEFAULT;
}

// The fish catalogue's counts, for this benchmark's own world.
class CountsIntoWorld : public FishCountTarget {
public:
    explicit CountsIntoWorld(World& world) : world_(world) {}
    HResult SetFishCount(const char* name, int count) override {
        return world_.SetFishCount(name, count);
    }

private:
    World& world_;
};

// The fish of the default slots, put into the world as the fish tank fills a new one.
void FillFromDefaultSlots(World& world) {
    CountsIntoWorld counts(world);
    FishCatalog catalog;
    catalog.prefix = "KV";
    catalog.SetCountTarget(&counts);
    catalog.Scan();
    catalog.FillWorldFromSlots();
}

// The world on its device, set up as the application's device creation leaves it.
struct SceneFrame {
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    SurfaceDesc backBuffer;
    const char* error = nullptr;

    // fishPerKind < 0: the fish of the default slots.
    bool Make(World& world, int fishPerKind) {
        const std::string folder = files::ToWindowsPath(ProgramFolder());
        if (folder.empty() || !files::SetCurrentDirectory(folder)) {
            error = "no installation (set PELAGON_PROGRAM_FOLDER)";
            return false;
        }
        g_programFolder.Set((folder + "\\").c_str());
        g_userSettings.SetDefaults();
        d3d = Direct3DCreate(Backend::OpenGl);
        if (d3d == nullptr) {
            error = "no display with OpenGL (run under xvfb-run -a)";
            return false;
        }
        PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.backBufferFormat = FmtA8R8G8B8;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = FmtD24S8;
        pp.presentationInterval = PresentIntervalImmediate;
        if (Failed(d3d->CreateDevice(0, DevTypeHal, nullptr, CreateHardwareVertexProcessing, &pp,
                                     &device))) {
            error = "the OpenGL device could not be created";
            return false;
        }
        backBuffer.width = kWidth;
        backBuffer.height = kHeight;
        backBuffer.format = FmtA8R8G8B8;
        if (Failed(world.CreateDeviceObjects(device, backBuffer, 2)) ||
            Failed(world.ResetDeviceObjects(device, backBuffer))) {
            error = "the world's device objects could not be made";
            return false;
        }
        // The owners of device memory (the caustics frames, the bubbles' buffers and texture)
        // are brought up as the application's device creation and reset bring them up.
        DeviceListenerRegistry& registry = DeviceListenerRegistry::Instance();
        if (Failed(registry.OnCreateDevice(device)) ||
            Failed(registry.OnResetDevice(device, &backBuffer))) {
            error = "the registered device objects could not be made";
            return false;
        }
        if (fishPerKind < 0) {
            FillFromDefaultSlots(world);
        }
        for (const char* kind : {"KV10001.rsp", "KV10002.rsp", "KV10003.rsp"}) {
            if (fishPerKind > 0 && Failed(world.SetFishCount(kind, fishPerKind))) {
                error = "the fish could not be added";
                return false;
            }
        }
        world.SetFreeCameraMode(true);
        world.groupOnlyFocus = g_userSettings.HasFlags(UserSettings::kGroupFocus, 0);
        world.SetAutoFocus(g_userSettings.HasFlags(UserSettings::kAutoFocus, 0));
        if (g_userSettings.sandFile[0] != '\0') {
            world.LoadSand(g_userSettings.sandFile);
        }
        if (g_userSettings.rockFile[0] != '\0') {
            world.LoadRock(g_userSettings.rockFile);
        }
        return true;
    }

    void Release(World& world) {
        if (device != nullptr) {
            DeviceListenerRegistry::Instance().OnLostDevice();
            DeviceListenerRegistry::Instance().OnDestroyDevice();
            world.LoseDeviceObjects();
            world.DestroyDeviceObjects();
            device->Release();
        }
        if (d3d != nullptr) {
            d3d->Release();
        }
    }

    // extra draws after the world, inside its scene, when given.
    bool Frame(World& world, ManualTimeSource& clock,
               const std::function<bool(Device*)>& extra = nullptr) {
        clock.Advance(kFrameSeconds);
        bool ok = Succeeded(world.UpdateFrame(static_cast<float>(kFrameSeconds)));
        ok = Succeeded(
                 device->Clear(0, nullptr, ClearTarget | ClearZBuffer, kAppClearColor, 1.0f, 0)) &&
             ok;
        ok = Succeeded(device->BeginScene()) && ok;
        ok = Succeeded(world.RenderFrame(device)) && ok;
        if (extra) {
            ok = extra(device) && ok;
        }
        ok = Succeeded(device->EndScene()) && ok;
        return Succeeded(device->Present(nullptr, nullptr, nullptr, nullptr)) && ok;
    }
};

// Keeps about 300 bubbles alive 60 units ahead of the camera: 200 a second, each living 1.5 s.
class CameraBubbles : public BubbleEmitter {
public:
    explicit CameraBubbles(World* world) : world_(world) {}
    // The next update ends it.
    void Stop() { world_ = nullptr; }
    bool Update(float dt, BubblePool& pool) override {
        if (world_ == nullptr) {
            return true;
        }
        const SceneCamera& camera = world_->Camera();
        position = camera.Eye() + camera.Forward() * 60.0f - camera.Up() * 20.0f;
        carry_ += dt;
        const int n = static_cast<int>(carry_ * 200.0f);
        if (n > 0) {
            pool.EmitBubbles(n, *this);
            carry_ -= static_cast<float>(n) / 200.0f;
        }
        return false;
    }

private:
    World* world_;
    float carry_ = 0.0f;
};

// Fish of the generated layered kind as the model loader makes them (their flags choose the
// layered material), at rest: one node and skeleton drawn at every fish's place in turn.
class LayeredShoal {
public:
    // False when the kind does not load or does not draw with the layered material.
    bool Make(Device* device, int count) {
        ModelFile source("Fish\\KV10002.rsp");
        SharedHandle<FishAttributes> attributes;
        std::unique_ptr<Mover> mover;
        MeshNodeList nodes;
        if (!LoadModelComponents(source, attributes, sequencer_, device, mover, nodes)) {
            return false;
        }
        node_ = nodes.front();
        const BoundingBox& box = *node_->GetBounds();
        centre_ = (box.min + box.max) * 0.5f;
        count_ = count;
        return dynamic_cast<LayeredMaterial*>(node_->GetMaterial().Get()) != nullptr;
    }

    // Each fish side-on to the camera on a grid across the view, six to a row, each row 50
    // units farther back.
    bool Draw(Device* device, const SceneCamera& camera) {
        bool ok = true;
        for (int i = 0; i < count_; ++i) {
            const float column = static_cast<float>(i % 6) - 2.5f;
            const float row = static_cast<float>(i / 6);
            const float ahead = 150.0f + 50.0f * row;
            const Vector3 at = camera.Eye() + camera.Forward() * ahead +
                               camera.Right() * (column * ahead * 0.22f) +
                               camera.Up() * ((row - 2.0f) * ahead * 0.08f);
            // Model space: length along z, y up. The fish swims along the camera's right, its
            // side towards the camera.
            const Vector3 side = camera.Forward() * -1.0f;
            Matrix4 placement;
            placement.SetRow(0, side);
            placement.SetRow(1, camera.Up());
            placement.SetRow(2, camera.Right());
            placement.SetRow(
                3, at - (side * centre_.x + camera.Up() * centre_.y + camera.Right() * centre_.z));
            sequencer_->FrameRoot()->UpdateWorldMatrices(placement);
            node_->SetWorldMatrix(placement);
            ok = Succeeded(node_->Draw(device)) && ok;
        }
        return ok;
    }

    void Release() {
        node_ = SharedHandle<MeshNode>();
        sequencer_ = SharedHandle<AnimSequencer>();
    }

private:
    SharedHandle<AnimSequencer> sequencer_;
    SharedHandle<MeshNode> node_;
    Vector3 centre_;
    int count_ = 0;
};

// Warms the scene up, then times one frame per iteration; false when a frame failed. The
// frame times (seconds) go into seconds.
bool TimeFrames(benchmark::State& state, SceneFrame& scene, World& world, ManualTimeSource& clock,
                std::vector<double>& seconds, const std::function<bool(Device*)>& extra = nullptr) {
    bool ok = true;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        ok = scene.Frame(world, clock, extra) && ok;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ok = scene.Frame(world, clock, extra) && ok;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds.push_back(took.count());
    }
    return ok;
}

// The mean_ms and p95_ms counters of the frame times.
void ReportFrameTimes(benchmark::State& state, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const double mean =
        std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(seconds.size());
    const size_t p95 = std::min(seconds.size() - 1, (seconds.size() * 95) / 100);
    state.counters["mean_ms"] = mean * 1000.0;
    state.counters["p95_ms"] = seconds[p95] * 1000.0;
}

// Argument 1: with about 300 live bubbles in view; 2: with 30 fish; 3: the default slots' fish.
void BM_SceneFrame(benchmark::State& state) {
    ManualTimeSource clock;
    ScopedTimeSource scope(clock);
    FrameClock::Instance().ReinitialiseForTest();
    World world;
    SceneFrame scene;
    const int fishPerKind = state.range(0) == 2 ? 10 : (state.range(0) == 3 ? -1 : 0);
    if (!scene.Make(world, fishPerKind)) {
        state.SkipWithError(scene.error);
        scene.Release(world);
        return;
    }
    SharedHandle<CameraBubbles> emitter;
    if (state.range(0) == 1) {
        emitter = MakeHandle<CameraBubbles>(&world);
        BubbleSystem::Instance().AddEmitter(emitter);
    }
    std::vector<double> seconds;
    const bool ok = TimeFrames(state, scene, world, clock, seconds);
    const size_t liveBubbles = BubbleSystem::Instance().Pool().Live().size();
    const size_t fish = world.Graph().Entities().size();
    if (emitter) {
        emitter->Stop();
    }
    scene.Release(world);
    if (!ok) {
        state.SkipWithError("a frame failed");
        return;
    }
    ReportFrameTimes(state, seconds);
    state.counters["bubbles"] = static_cast<double>(liveBubbles);
    state.counters["fish"] = static_cast<double>(fish);
}

BENCHMARK(BM_SceneFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// Argument: the number of layered fish.
void BM_SceneFrameLayeredFish(benchmark::State& state) {
    ManualTimeSource clock;
    ScopedTimeSource scope(clock);
    FrameClock::Instance().ReinitialiseForTest();
    World world;
    SceneFrame scene;
    LayeredShoal shoal;
    if (!scene.Make(world, 0)) {
        state.SkipWithError(scene.error);
        scene.Release(world);
        return;
    }
    if (!shoal.Make(scene.device, static_cast<int>(state.range(0)))) {
        shoal.Release();
        scene.Release(world);
        state.SkipWithError("the layered kind did not load with the layered material");
        return;
    }
    const auto fish = [&](Device* device) { return shoal.Draw(device, world.Camera()); };
    std::vector<double> seconds;
    const bool ok = TimeFrames(state, scene, world, clock, seconds, fish);
    shoal.Release();
    scene.Release(world);
    if (!ok) {
        state.SkipWithError("a frame failed");
        return;
    }
    ReportFrameTimes(state, seconds);
    state.counters["fish"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_SceneFrameLayeredFish)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
