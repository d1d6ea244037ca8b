// Pair tests of the collision shapes, per second of CPU:
// - BoxBoxOverlapping / BoxBoxSeparated: two unit boxes (turned against each other) whose
//   centres are 0.8 apart or 1.9 apart, each test starting from a zero search direction;
// - BoxBoxWarmStarted: the separated pair drifting a little each test, the search direction
//   kept from the test before, as a creature's body keeps it from frame to frame;
// - FrustumCreatures: 150 body boxes spread through and around the view against the camera's
//   eight-point frustum cloud, one direction per creature kept between passes (items: boxes);
// - FishMeshAgainstBox: a body box moving around and through a generated fish mesh (a lofted
//   cylinder of 24 rings of 16 vertices, 736 triangles, loaded as a .x mesh on the null device),
//   the mesh shape first; also the time to build the mesh shape and its tree.
//
//   cmake --preset run && cmake --build build/run --target bench_CollisionBench
//   build/run/bench_CollisionBench

#include "lib/MeshBuilder.h"
#include "lib/XWriter.h"
#include "models/ConvexShapes.h"
#include "models/ShapeInstance.h"
#include "models/TriangleMeshShape.h"
#include "platform/gfx/Direct3D.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/MeshLoader.h"
#include "scene/Camera.h"
#include "scene/ViewFrustum.h"
#include "services/math/Matrix4.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

const BoxShape kUnitBox({0.5f, 0.5f, 0.5f});

Matrix4 Turned(float angle, const Vector3& translation) {
    Matrix4 m;
    Vector3 axis{1.0f, 2.0f, 0.5f};
    axis.Normalize();
    m.SetAxisAngle(axis, angle, true);
    m.Translate(translation);
    return m;
}

void PairTests(benchmark::State& state, float distance, bool warm) {
    const Matrix4 first = Turned(0.3f, {0.0f, 0.0f, 0.0f});
    Matrix4 second = Turned(1.2f, {distance, 0.1f, 0.0f});
    const ShapeInstance a(&kUnitBox, &first);
    const ShapeInstance b(&kUnitBox, &second);
    Vector3 direction;
    int64_t hits = 0;
    float drift = 0.0f;
    for (auto _ : state) {
        if (warm) {
            drift += 0.001f;
            second._42 = 0.1f + 0.2f * std::sin(drift);
        } else {
            direction = Vector3();
        }
        hits += a.Intersects(b, &direction) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
    state.counters["overlaps"] =
        static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BoxBoxOverlapping(benchmark::State& state) {
    PairTests(state, 0.8f, false);
}
void BoxBoxSeparated(benchmark::State& state) {
    PairTests(state, 1.9f, false);
}
void BoxBoxWarmStarted(benchmark::State& state) {
    PairTests(state, 1.9f, true);
}
BENCHMARK(BoxBoxOverlapping);
BENCHMARK(BoxBoxSeparated);
BENCHMARK(BoxBoxWarmStarted);

void FrustumCreatures(benchmark::State& state) {
    constexpr int kCreatures = 150;
    Camera camera;
    camera.SetProjection(0.785398f, 16.0f / 9.0f, 1.0f, 400.0f);
    camera.LookAt({0.0f, -50.0f, 0.0f}, {0.0f, -50.0f, 100.0f}, {0.0f, 1.0f, 0.0f});
    ViewFrustum frustum(&camera);
    frustum.Update();
    // Bodies on a spiral from behind the eye to past the far plane, about one in five out of view.
    std::vector<Matrix4> placements;
    for (int i = 0; i < kCreatures; ++i) {
        const float t = static_cast<float>(i) / kCreatures;
        Matrix4 m =
            Turned(t * 7.0f, {std::sin(t * 40.0f) * 200.0f * t,
                              -50.0f + std::cos(t * 40.0f) * 80.0f * t, -20.0f + 480.0f * t});
        m.PreScale(3.0f, 1.0f, 1.5f);
        placements.push_back(m);
    }
    std::vector<std::unique_ptr<ShapeInstance>> bodies;
    for (const Matrix4& m : placements) {
        bodies.push_back(std::make_unique<ShapeInstance>(&kUnitBox, &m));
    }
    std::vector<Vector3> directions(kCreatures);
    int64_t inView = 0;
    for (auto _ : state) {
        inView = 0;
        for (int i = 0; i < kCreatures; ++i) {
            inView += bodies[i]->Intersects(frustum.Instance(), &directions[i]) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(inView);
    state.SetItemsProcessed(state.iterations() * kCreatures);
    state.counters["in_view"] = static_cast<double>(inView);
}
BENCHMARK(FrustumCreatures);

// A fish-like body: rings along z whose radius swells and narrows, flattened sideways, closed
// at neither end (the tail and the mouth are open rings).
std::string FishText() {
    constexpr int kRings = 24;
    constexpr int kSides = 16;
    tools::MeshBuilder builder;
    for (int r = 0; r < kRings; ++r) {
        const float t = static_cast<float>(r) / (kRings - 1);
        const float radius = 0.05f + 0.6f * std::sin(3.14159f * std::pow(t, 0.7f));
        for (int s = 0; s < kSides; ++s) {
            const float a = 6.28318f * static_cast<float>(s) / kSides;
            builder.AddVertex(
                {0.45f * radius * std::cos(a), radius * std::sin(a), 4.0f * t - 2.0f});
        }
    }
    for (int r = 0; r + 1 < kRings; ++r) {
        for (int s = 0; s < kSides; ++s) {
            const auto a = static_cast<uint32_t>(r * kSides + s);
            const auto b = static_cast<uint32_t>(r * kSides + (s + 1) % kSides);
            builder.AddFace({a, b, b + kSides});
            builder.AddFace({a, b + kSides, a + kSides});
        }
    }
    tools::XWriter writer;
    builder.WriteTo(writer, "Fish");
    std::string text;
    writer.Text(&text);
    return text;
}

struct FishMesh {
    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
    xf::Mesh* mesh = nullptr;

    bool Make() {
        d3d = gfx::Direct3DCreate(gfx::Backend::Null);
        gfx::PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 64;
        if (d3d == nullptr ||
            platform::Failed(d3d->CreateDevice(
                0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing, &pp, &device))) {
            return false;
        }
        const std::string text = FishText();
        return platform::Succeeded(xf::LoadMeshFromXInMemory(
            text.data(), text.size(), xf::MeshManaged, device, nullptr, nullptr, nullptr, &mesh));
    }
    ~FishMesh() {
        if (mesh != nullptr) {
            mesh->Release();
        }
        if (device != nullptr) {
            device->Release();
        }
        if (d3d != nullptr) {
            d3d->Release();
        }
    }
};

void FishMeshAgainstBox(benchmark::State& state) {
    FishMesh fish;
    if (!fish.Make()) {
        state.SkipWithError("the fish mesh could not be made");
        return;
    }
    const MeshCollisionShape shape(fish.mesh);
    const Matrix4 fishPlacement = Turned(0.4f, {10.0f, 0.0f, 0.0f});
    const ShapeInstance fishInstance(&shape, &fishPlacement);
    Matrix4 boxPlacement;
    const ShapeInstance box(&kUnitBox, &boxPlacement);
    Vector3 direction;
    int64_t hits = 0;
    float t = 0.0f;
    for (auto _ : state) {
        // The box circles the fish at a distance that swings from inside it to well clear.
        t += 0.01f;
        const float reach = 0.2f + 1.2f * (0.5f + 0.5f * std::sin(t * 0.37f));
        boxPlacement = Turned(
            t, {10.0f + reach * std::cos(t), reach * std::sin(t), 1.8f * std::sin(t * 0.23f)});
        hits += box.Intersects(fishInstance, &direction) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = static_cast<double>(shape.TriangleCount());
    state.counters["overlaps"] =
        static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(FishMeshAgainstBox);

void FishMeshShapeBuild(benchmark::State& state) {
    FishMesh fish;
    if (!fish.Make()) {
        state.SkipWithError("the fish mesh could not be made");
        return;
    }
    for (auto _ : state) {
        MeshCollisionShape shape(fish.mesh);
        benchmark::DoNotOptimize(shape.Root());
    }
}
BENCHMARK(FishMeshShapeBuild);

} // namespace

BENCHMARK_MAIN();
