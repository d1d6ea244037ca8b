// Frames of N fish of one kind whose fins, tail and eyes are deformed right before each draw, on
// the OpenGL device in a hidden 960 x 540 window. The fish is the yellowfin tuna of the
// installation (Fish\event\KV20034.rsp, a school fish, loaded whole by the model loader); its
// deformer set is bound once and every entity holds a copy (shared groups and controls, eyes of
// its own). All entities draw the one mesh, so each writes its pose into the shared vertex
// buffer just before its draw, and each draw uploads the ranges written since the last one. A
// frame is one Clear, N times (place the frames at rest, apply the entity's deformers, draw the
// node), and one Present.
//
//   DeformerFrame/N   deform and draw;
//   DrawOnlyFrame/N   the same draws without deforming: the difference is the deformers' cost.
//
// Time is the wall-clock time of a frame; uploaded is the vertex bytes the device sent a frame,
// buffer the mesh's vertex buffer size; covered is the share of the picture the first frame drew.
// Every case runs in a fresh process. Headless:
//   cmake --preset run && cmake --build --preset run --target bench_DeformerBench
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/run/bench_DeformerBench

#include "CreatureFrame.h"
#include "FrameBench.h"
#include "models/DeformerSet.h"
#include "models/FrameNode.h"
#include "models/MeshNode.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/CoreObjects.h"
#include "services/core/FrameClock.h"
#include "services/device/EffectManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;

constexpr uint32_t kWidth = 960;
constexpr uint32_t kHeight = 540;
constexpr uint32_t kClearColor = 0xFF081830u;
constexpr uint32_t kMostFish = 150;

struct Scene : creature_frame::InstalledDevice {
    SharedHandle<FishAttributes> attributes;
    SharedHandle<AnimSequencer> sequencer;
    std::unique_ptr<Mover> mover;
    MeshNodeList nodes;
    std::unique_ptr<DeformerSet> prototype;
    std::vector<std::unique_ptr<DeformerSet>> entities;
    gfx::CoreVertexBuffer* vertices = nullptr;
    float length = 0.0f;
    const char* error = nullptr;

    bool Make();
    void Release();
};

Scene g_scene;
bool g_sceneTried = false;

bool Scene::Make() {
    if (!Open(kWidth, kHeight, &error)) {
        return false;
    }
    ModelFile source("Fish\\event\\KV20034.rsp");
    prototype = std::make_unique<DeformerSet>();
    if (!LoadModelComponents(source, attributes, sequencer, device, mover, nodes) ||
        !prototype->Bind(*attributes, nodes) || prototype->Deformers().empty()) {
        error = "Fish\\event\\KV20034.rsp did not load with its deformers";
        return false;
    }
    for (uint32_t i = 0; i < kMostFish; ++i) {
        entities.push_back(std::make_unique<DeformerSet>(*prototype));
    }
    gfx::VertexBuffer* buffer = nullptr;
    nodes.front()->Wrapper()->GetMesh()->GetVertexBuffer(&buffer);
    vertices = static_cast<gfx::CoreVertexBuffer*>(buffer);
    const BoundingBox& box = nodes.front()->Wrapper()->GetBounds();
    length = box.max.z - box.min.z;
    return true;
}

void Scene::Release() {
    if (vertices != nullptr) {
        vertices->Release();
        vertices = nullptr;
    }
    entities.clear();
    prototype.reset();
    nodes.clear();
    mover.reset();
    sequencer = SharedHandle<AnimSequencer>();
    attributes = SharedHandle<FishAttributes>();
    InstalledDevice::Release();
}

void SetCamera(Scene& scene) {
    creature_frame::SetCamera(scene.device, scene.length, kWidth, kHeight);
}

// One frame; false when a call failed. With covered, the share of pixels the frame changed is
// read back before the Present.
bool DrawFrame(Scene& scene, uint32_t count, bool deform, double* covered = nullptr) {
    gfx::Device* d = scene.device;
    bool ok =
        Succeeded(d->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kClearColor, 1.0f, 0));
    ok = Succeeded(d->BeginScene()) && ok;
    const uint32_t columns = static_cast<uint32_t>(std::ceil(std::sqrt(count * 1.8f)));
    const float spacing = 6.0f * scene.length / static_cast<float>(columns);
    MeshNode& node = *scene.nodes.front();
    for (uint32_t i = 0; i < count; ++i) {
        Matrix4 world;
        world.SetAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, 1.5707963f, true);
        const float column = static_cast<float>(i % columns) - 0.5f * (columns - 1);
        const float row = static_cast<float>(i / columns) - 0.5f * (count / columns);
        world.SetRow(3, Vector3{column * spacing, row * spacing * 0.55f, 0.0f});
        scene.sequencer->FrameRoot()->UpdateWorldMatrices(world);
        if (deform) {
            ok = scene.entities[i]->Apply() && ok;
        }
        ok = Succeeded(node.Draw(d)) && ok;
    }
    ok = Succeeded(d->EndScene()) && ok;
    if (covered != nullptr) {
        *covered = creature_frame::CoveredShare(d, kWidth, kHeight, kClearColor);
    }
    return Succeeded(d->Present(nullptr, nullptr, nullptr, nullptr)) && ok;
}

[[gnu::noinline]] bool TimedFrame(Scene& scene, uint32_t count, bool deform) {
    return DrawFrame(scene, count, deform);
}

void RunFrames(benchmark::State& state, bool deform) {
    Scene* scene = frame_bench::MadeScene(state, g_scene, g_sceneTried);
    if (scene == nullptr) {
        return;
    }
    SetCamera(*scene);
    FrameClock::Instance().Reset(60.0);
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    double covered = 0.0;
    const bool ok = DrawFrame(*scene, count, deform, &covered);
    if (!frame_bench::FirstFrameDrew(state, ok, covered, count)) {
        return;
    }
    const frame_bench::AllThreadsCpu allThreads;
    const uint64_t uploadedBefore = scene->vertices->Uploads().bytes;
    for (auto _ : state) {
        FrameClock::Instance().Tick(0.0f);
        if (!TimedFrame(*scene, count, deform)) {
            state.SkipWithError("the device refused a call");
            break;
        }
    }
    allThreads.Report(state);
    state.counters["draws"] = static_cast<double>(count);
    state.counters["uploaded"] =
        benchmark::Counter(static_cast<double>(scene->vertices->Uploads().bytes - uploadedBefore),
                           benchmark::Counter::kAvgIterations);
    gfx::VertexBufferDesc desc{};
    scene->vertices->GetDesc(&desc);
    state.counters["buffer"] = static_cast<double>(desc.size);
}

void DeformerFrame(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(DeformerFrame)
    ->Arg(30)
    ->Arg(150)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void DrawOnlyFrame(benchmark::State& state) {
    RunFrames(state, false);
}
BENCHMARK(DrawOnlyFrame)
    ->Arg(30)
    ->Arg(150)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> cases = {"DeformerFrame/30", "DeformerFrame/150",
                                            "DrawOnlyFrame/30", "DrawOnlyFrame/150"};
    return frame_bench::Main(argc, argv, cases, [] { g_scene.Release(); });
}
