// Frames of one skinned mesh node drawn N times, each draw in a pose of its own, on the OpenGL
// device in a hidden 960 x 540 window. The node is the bottlenose of the installation
// (Fish\KV10001.rsp, loaded whole by the model loader: its skinned mesh converted for indexed
// blending, bones bound to its frame chain, a BasicMaterial over its "-d.tga" atlas and
// "-b.dds" normal map). Per draw the chain is bent by a beat of its own phase, the frames'
// matrices are updated from the node's place in a grid in front of the camera, and it is drawn (the
// palette of every bone combination set on the shared effect); a frame is one Clear, the N poses
// and draws, and one Present.
//
//   MeshNodeFrame/N       skinning level 2: "BasicHLSL1.fx" with the 20-matrix palette.
//   MeshNodeFixedFrame/N  skinning level 0: the device's indexed vertex blending.
//
// Time is the wall-clock time of a frame, CPU the main thread's (Mesa's software renderer
// rasterises on threads of its own; all_threads_cpu holds them too); covered is the share of the
// picture the first frame drew. Every case runs in a fresh process. Headless:
//   cmake --preset run && cmake --build --preset run --target bench_MeshNodeBench
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/run/bench_MeshNodeBench

#include "CreatureFrame.h"
#include "FrameBench.h"
#include "models/FrameNode.h"
#include "models/MeshNode.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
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

struct Scene : creature_frame::InstalledDevice {
    SharedHandle<FrameNode> root;
    std::vector<FrameNode*> chain; // S01 and the frames below it
    SharedHandle<MeshNode> node;
    float length = 0.0f;
    const char* error = nullptr;

    bool Make();
    bool LoadFish();
    void Release();
};

Scene g_scene;
bool g_sceneTried = false;

bool Scene::Make() {
    if (!Open(kWidth, kHeight, &error)) {
        return false;
    }
    if (!LoadFish()) {
        error = "Fish\\KV10001.rsp did not load as a skinned mesh node";
        return false;
    }
    return true;
}

bool Scene::LoadFish() {
    ModelFile source("Fish\\KV10001.rsp");
    SharedHandle<FishAttributes> attributes;
    SharedHandle<AnimSequencer> sequencer;
    std::unique_ptr<Mover> mover;
    MeshNodeList nodes;
    if (!LoadModelComponents(source, attributes, sequencer, device, mover, nodes) ||
        !sequencer->FrameRoot()) {
        return false;
    }
    root = sequencer->FrameRoot();
    for (FrameNodeBase* f = root->FirstChild(); f != nullptr; f = f->FirstChild()) {
        chain.push_back(static_cast<FrameNode*>(f));
    }
    node = nodes.front();
    // Only the atlas draws; the marker subsets stay hidden as the deformer set hides them.
    const std::vector<MaterialRecord>& records = node->Materials();
    for (MeshSubset& subset : node->Wrapper()->Subsets()) {
        subset.draw =
            records[subset.range.attribId].textureFileName.find("-d.") != std::string::npos;
    }
    const BoundingBox& box = node->Wrapper()->GetBounds();
    length = box.max.z - box.min.z;
    return node->Skin() && node->GetMaterial();
}

void Scene::Release() {
    node = SharedHandle<MeshNode>();
    root = SharedHandle<FrameNode>();
    InstalledDevice::Release();
}

// Bends the chain sideways by a travelling wave of the given phase and places the frames (and
// with them the skinned node, whose palette is made of their combined matrices) by the world
// matrix.
void Pose(Scene& scene, float phase, const Matrix4& world) {
    for (size_t i = 0; i < scene.chain.size(); ++i) {
        FrameNode* frame = scene.chain[i];
        Matrix4 local = frame->LocalMatrix();
        const Vector3 translation = local.GetRow(3);
        const float t = static_cast<float>(i) / static_cast<float>(scene.chain.size());
        local.SetAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, 0.15f * t * std::sin(phase - 6.0f * t), true);
        local.SetRow(3, translation);
        frame->SetLocalMatrix(local);
    }
    scene.root->UpdateWorldMatrices(world);
}

void SetCamera(Scene& scene) {
    creature_frame::SetCamera(scene.device, scene.length, kWidth, kHeight);
    scene.device->SetRenderState(gfx::RsLighting, 0);
}

// One frame; false when a call failed. With covered, the share of pixels the frame changed is
// read back before the Present.
bool DrawFrame(Scene& scene, uint32_t count, float time, double* covered = nullptr) {
    gfx::Device* d = scene.device;
    bool ok =
        Succeeded(d->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kClearColor, 1.0f, 0));
    ok = Succeeded(d->BeginScene()) && ok;
    const uint32_t columns = static_cast<uint32_t>(std::ceil(std::sqrt(count * 1.8f)));
    const float spacing = 6.0f * scene.length / static_cast<float>(columns);
    for (uint32_t i = 0; i < count; ++i) {
        Matrix4 world;
        world.SetAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, 1.5707963f, true);
        const float column = static_cast<float>(i % columns) - 0.5f * (columns - 1);
        const float row = static_cast<float>(i / columns) - 0.5f * (count / columns);
        world.SetRow(3, Vector3{column * spacing, row * spacing * 0.55f, 0.0f});
        Pose(scene, time * 6.0f + 0.7f * static_cast<float>(i), world);
        ok = Succeeded(scene.node->Draw(d)) && ok;
    }
    ok = Succeeded(d->EndScene()) && ok;
    if (covered != nullptr) {
        *covered = creature_frame::CoveredShare(d, kWidth, kHeight, kClearColor);
    }
    return Succeeded(d->Present(nullptr, nullptr, nullptr, nullptr)) && ok;
}

[[gnu::noinline]] bool TimedFrame(Scene& scene, uint32_t count, float time) {
    return DrawFrame(scene, count, time);
}

void RunFrames(benchmark::State& state, int skinningLevel) {
    Scene* scene = frame_bench::MadeScene(state, g_scene, g_sceneTried);
    if (scene == nullptr) {
        return;
    }
    ShaderSettings::Instance().skinningLevel = skinningLevel;
    SetCamera(*scene);
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    double covered = 0.0;
    const bool ok = DrawFrame(*scene, count, 0.0f, &covered);
    if (!frame_bench::FirstFrameDrew(state, ok, covered, count)) {
        return;
    }
    const frame_bench::AllThreadsCpu allThreads;
    float time = 0.0f;
    for (auto _ : state) {
        time += 1.0f / 60.0f;
        if (!TimedFrame(*scene, count, time)) {
            state.SkipWithError("the device refused a call");
            break;
        }
    }
    allThreads.Report(state);
    state.counters["draws"] = static_cast<double>(count);
}

void MeshNodeFrame(benchmark::State& state) {
    RunFrames(state, 2);
}
BENCHMARK(MeshNodeFrame)
    ->Arg(30)
    ->Arg(150)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void MeshNodeFixedFrame(benchmark::State& state) {
    RunFrames(state, 0);
}
BENCHMARK(MeshNodeFixedFrame)
    ->Arg(30)
    ->Arg(150)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> cases = {"MeshNodeFrame/30", "MeshNodeFrame/150",
                                            "MeshNodeFixedFrame/30", "MeshNodeFixedFrame/150"};
    return frame_bench::Main(argc, argv, cases, [] { g_scene.Release(); });
}
