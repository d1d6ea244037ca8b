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
// BM_SceneFrameMaterialFish, argument k from 0 to 4: the scene with one fish of the generated
// kind of one material path drawn after the world, as the layered fish are (0 basic KV10001,
// 1 layered KV10002, 2 light map KV10003, 3 quad light map KV10004, 4 multi-texture KV10005,
// the light map in four layers); 5: one fish of each of the five side by side.
// Counters: mean_ms and p95_ms, the mean and 95th-percentile wall-clock time of a frame;
// bubbles, the live bubbles at the end; fish, the creatures in the scene or the fish drawn
// after the world.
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
#include "scene/BasicMaterial.h"
#include "scene/LayeredMaterial.h"
#include "scene/LightmapMaterial.h"
#include "scene/MultiTexture4Material.h"
#include "scene/QuadLightmapMaterial.h"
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
#include <cstdlib>
#include <functional>
#include <iterator>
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

// Fish of generated kinds as the model loader makes them (their flags choose their materials),
// at rest: one node and skeleton per kind, drawn at every fish's place in turn, the kinds taking
// the places one after another.
class RestingFish {
public:
    // False when a kind does not load.
    bool Make(Device* device, const std::vector<const char*>& kinds, int count) {
        for (const char* file : kinds) {
            ModelFile source(file);
            SharedHandle<FishAttributes> attributes;
            std::unique_ptr<Mover> mover;
            MeshNodeList nodes;
            Kind kind;
            if (!LoadModelComponents(source, attributes, kind.sequencer, device, mover, nodes)) {
                return false;
            }
            kind.node = nodes.front();
            const BoundingBox& box = *kind.node->GetBounds();
            kind.centre = (box.min + box.max) * 0.5f;
            kinds_.push_back(kind);
        }
        count_ = count;
        return true;
    }

    // The material the meshes of the kind (in the order given to Make) draw with.
    ::Material* MaterialOf(size_t kind) const { return kinds_[kind].node->GetMaterial().Get(); }

    // Each fish side-on to the camera on a grid across the view, six to a row, each row 50
    // units farther back.
    bool Draw(Device* device, const SceneCamera& camera) {
        bool ok = true;
        for (int i = 0; i < count_; ++i) {
            const Kind& kind = kinds_[static_cast<size_t>(i) % kinds_.size()];
            const float column = static_cast<float>(i % 6) - 2.5f;
            const float row = static_cast<float>(i / 6);
            const float ahead = 150.0f + 50.0f * row;
            const Vector3 at = camera.Eye() + camera.Forward() * ahead +
                               camera.Right() * (column * ahead * 0.22f) +
                               camera.Up() * ((row - 2.0f) * ahead * 0.08f);
            // Model space: length along z, y up. The fish swims along the camera's right, its
            // side towards the camera.
            const Vector3 side = camera.Forward() * -1.0f;
            const Vector3& centre = kind.centre;
            Matrix4 placement;
            placement.SetRow(0, side);
            placement.SetRow(1, camera.Up());
            placement.SetRow(2, camera.Right());
            placement.SetRow(
                3, at - (side * centre.x + camera.Up() * centre.y + camera.Right() * centre.z));
            kind.sequencer->FrameRoot()->UpdateWorldMatrices(placement);
            kind.node->SetWorldMatrix(placement);
            ok = Succeeded(kind.node->Draw(device)) && ok;
        }
        return ok;
    }

    void Release() { kinds_.clear(); }

private:
    struct Kind {
        SharedHandle<AnimSequencer> sequencer;
        SharedHandle<MeshNode> node;
        Vector3 centre;
    };
    std::vector<Kind> kinds_;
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

// The scene with count fish of the kinds drawn after the world; drawsAsAsked tells whether the
// fish of kind i draw with the material the benchmark is about.
void TimeRestingFish(benchmark::State& state, const std::vector<const char*>& kinds, int count,
                     const std::function<bool(size_t, ::Material*)>& drawsAsAsked) {
    ManualTimeSource clock;
    ScopedTimeSource scope(clock);
    FrameClock::Instance().ReinitialiseForTest();
    World world;
    SceneFrame scene;
    RestingFish fish;
    if (!scene.Make(world, 0)) {
        state.SkipWithError(scene.error);
        scene.Release(world);
        return;
    }
    bool made = fish.Make(scene.device, kinds, count);
    for (size_t i = 0; made && i < kinds.size(); ++i) {
        made = drawsAsAsked(i, fish.MaterialOf(i));
    }
    if (!made) {
        fish.Release();
        scene.Release(world);
        state.SkipWithError("a kind did not load with its material");
        return;
    }
    const auto draw = [&](Device* device) { return fish.Draw(device, world.Camera()); };
    std::vector<double> seconds;
    const bool ok = TimeFrames(state, scene, world, clock, seconds, draw);
    fish.Release();
    scene.Release(world);
    if (!ok) {
        state.SkipWithError("a frame failed");
        return;
    }
    ReportFrameTimes(state, seconds);
    state.counters["fish"] = static_cast<double>(count);
}

template <class M> bool DrawsWith(const ::Material* material) {
    return dynamic_cast<const M*>(material) != nullptr;
}

// Argument: the number of layered fish.
void BM_SceneFrameLayeredFish(benchmark::State& state) {
    TimeRestingFish(
        state, {"Fish\\KV10002.rsp"}, static_cast<int>(state.range(0)),
        [](size_t, ::Material* material) { return DrawsWith<LayeredMaterial>(material); });
}

BENCHMARK(BM_SceneFrameLayeredFish)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// The generated kind of each material path and the material its fish draw with.
struct MaterialKind {
    const char* file;
    const char* material;
    bool (*drawsWith)(const ::Material*);
};
const MaterialKind kMaterialKinds[] = {
    {"Fish\\KV10001.rsp", "basic", DrawsWith<BasicMaterial>},
    {"Fish\\KV10002.rsp", "layered", DrawsWith<LayeredMaterial>},
    {"Fish\\KV10003.rsp", "light map", DrawsWith<LightmapMaterial>},
    {"Fish\\KV10004.rsp", "quad light map", DrawsWith<QuadLightmapMaterial>},
    {"Fish\\KV10005.rsp", "multi-texture", DrawsWith<MultiTexture4Material>},
};
constexpr int kMaterialKindCount = static_cast<int>(std::size(kMaterialKinds));

// Argument k from 0 to 4: one fish of the kind of material k of kMaterialKinds; 5: one fish of
// each material.
void BM_SceneFrameMaterialFish(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    std::vector<const MaterialKind*> chosen;
    for (int i = 0; i < kMaterialKindCount; ++i) {
        if (which == i || which >= kMaterialKindCount) {
            chosen.push_back(&kMaterialKinds[i]);
        }
    }
    std::vector<const char*> files;
    for (const MaterialKind* kind : chosen) {
        files.push_back(kind->file);
    }
    state.SetLabel(which >= kMaterialKindCount ? "one of each" : chosen.front()->material);
    TimeRestingFish(state, files, static_cast<int>(files.size()),
                    [&](size_t i, ::Material* material) { return chosen[i]->drawsWith(material); });
}

BENCHMARK(BM_SceneFrameMaterialFish)
    ->DenseRange(0, kMaterialKindCount)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
