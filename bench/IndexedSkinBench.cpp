// Conversion of a skinned mesh for indexed blending: a tube of 5 000 vertices (100 rings of 50,
// XYZ | NORMAL | TEX1, 9 900 triangles) along 25 bones, each ring moved by up to four of them,
// converted with a palette of 20, one conversion per iteration, on the null device.
//
// Counters: vertices (input vertices converted per second), combinations and out_vertices
// (what one conversion makes).
//
//   cmake --preset run && cmake --build build/run --target bench_IndexedSkinBench
//   build/run/bench_IndexedSkinBench

#include "platform/gfx/Direct3D.h"
#include "platform/xfile/IndexedSkin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

// Builds the tube once, then times repeated conversions of that same mesh and skin. MakeTube fills
// the vertices and triangles ring by ring, then gathers bone influences for the same vertex
// numbering, r * kSides + s, which ties the skin to the mesh. The benchmark releases what each
// conversion returns and reports the sizes from the last one.
constexpr uint32_t kRings = 100;
constexpr uint32_t kSides = 50;
constexpr uint32_t kBones = 25;
constexpr uint32_t kPalette = 20;
constexpr uint32_t kFvf = gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1;

// Copied as raw bytes into the mesh, so the order and the 32-byte size must match kFvf: position,
// normal, one pair of texture coordinates.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
};

// The tube's mesh and skin on the device; false when either cannot be made.
bool MakeTube(gfx::Device* device, xf::Mesh** mesh, xf::SkinInfo** skin) {
    const uint32_t count = kRings * kSides;
    // Two triangles per side between neighbouring rings: 99 * 50 * 2 = 9900. The loops below must
    // produce exactly this many.
    if (Failed(xf::CreateMeshFVF((kRings - 1) * kSides * 2, count, xf::MeshSystemMem, kFvf, device,
                                 mesh))) {
        return false;
    }
    std::vector<Vertex> vertices(count);
    xf::MeshArrays arrays;
    for (uint32_t r = 0; r < kRings; ++r) {
        for (uint32_t s = 0; s < kSides; ++s) {
            const float a = 6.2831853f * static_cast<float>(s) / kSides;
            const float t = static_cast<float>(r) / (kRings - 1);
            vertices[r * kSides + s] = {{4.0f * t, 0.3f * std::cos(a), 0.3f * std::sin(a)},
                                        {0, std::cos(a), std::sin(a)},
                                        {t, static_cast<float>(s) / kSides}};
            // The last ring has no ring after it to join, so it adds vertices but no triangles.
            if (r + 1 < kRings) {
                const uint32_t p = r * kSides + s;
                // The modulo closes the tube: for r = 0 and s = 49, p is 49 and q is 0, giving the
                // triangles 49, 99, 0 and 0, 99, 50.
                const uint32_t q = r * kSides + (s + 1) % kSides;
                arrays.indices.insert(arrays.indices.end(),
                                      {p, p + kSides, q, q, p + kSides, q + kSides});
                // One attribute per triangle, so two per quad; all are 0, which keeps the tube in
                // a single subset.
                arrays.attributes.insert(arrays.attributes.end(), {0, 0});
            }
        }
    }
    arrays.vertices.resize(count * sizeof(Vertex));
    std::memcpy(arrays.vertices.data(), vertices.data(), arrays.vertices.size());
    if (Failed((*mesh)->WriteArrays(arrays)) ||
        Failed(xf::CreateSkinInfoFVF(count, kFvf, kBones, skin))) {
        return false;
    }
    // Influences are collected per bone, not per vertex, because SetBoneInfluence takes the whole
    // list of one bone at a time.
    std::vector<std::vector<uint32_t>> ids(kBones);
    std::vector<std::vector<float>> weights(kBones);
    for (uint32_t r = 0; r < kRings; ++r) {
        // Spreads the rings over the bones: ring 50 gives t = 50 * 24 / 99, about 12.12, so b = 12
        // and f = 0.12.
        const float t = static_cast<float>(r) * (kBones - 1) / (kRings - 1);
        // The last ring gives t = 24; holding b at 23 keeps b + 1 a valid bone, and f becomes 1.
        const uint32_t b = std::min(static_cast<uint32_t>(t), kBones - 2);
        const float f = t - static_cast<float>(b);
        // Ring 50 takes bones 12, 13, 11 and 14; near the ends the last two choices turn inward to
        // stay within 0 to 24.
        const uint32_t bones[4] = {b, b + 1, b > 0 ? b - 1 : b + 2, b + 2 < kBones ? b + 2 : b - 1};
        // The f terms cancel, so the weights add up to 1 for every ring: 0.6 + 0.2 + 0.15 + 0.05.
        const float w[4] = {0.6f * (1.0f - f), 0.6f * f + 0.2f, 0.15f, 0.05f};
        for (uint32_t s = 0; s < kSides; ++s) {
            for (int k = 0; k < 4; ++k) {
                ids[bones[k]].push_back(r * kSides + s);
                weights[bones[k]].push_back(w[k]);
            }
        }
    }
    for (uint32_t bone = 0; bone < kBones; ++bone) {
        (*skin)->SetBoneInfluence(bone, static_cast<uint32_t>(ids[bone].size()), ids[bone].data(),
                                  weights[bone].data());
    }
    return true;
}

void BM_ConvertToIndexedBlendedMesh(benchmark::State& state) {
    gfx::Direct3D* d3d = gfx::Direct3DCreate(gfx::Backend::Null);
    gfx::PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    gfx::Device* device = nullptr;
    xf::Mesh* mesh = nullptr;
    xf::SkinInfo* skin = nullptr;
    if (d3d == nullptr ||
        Failed(d3d->CreateDevice(0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing,
                                 &pp, &device)) ||
        !MakeTube(device, &mesh, &skin)) {
        state.SkipWithError("the null device or the tube could not be made");
        return;
    }
    uint32_t combinations = 0;
    uint32_t outVertices = 0;
    for (auto _ : state) {
        xf::Mesh* converted = nullptr;
        xf::DataBuffer* table = nullptr;
        uint32_t influences = 0;
        if (Failed(skin->ConvertToIndexedBlendedMesh(mesh, 0, kPalette, nullptr, nullptr, nullptr,
                                                     nullptr, &influences, &combinations, &table,
                                                     &converted))) {
            state.SkipWithError("the conversion failed");
            break;
        }
        // Read before the Release below, after which the converted mesh must not be used.
        outVertices = converted->GetNumVertices();
        benchmark::DoNotOptimize(table->GetBufferPointer());
        // Both results belong to this pass; releasing them here stops memory growing with the
        // iteration count, and the release is part of the measured time.
        table->Release();
        converted->Release();
    }
    // The library multiplies this by the iterations and divides by the time: 1000 conversions in 2
    // seconds would show 2.5 million vertices per second.
    state.counters["vertices"] = benchmark::Counter(static_cast<double>(kRings * kSides),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["combinations"] = combinations;
    state.counters["out_vertices"] = outVertices;
    // The objects made on the device go first, then the device, then the interface that created
    // it.
    skin->Release();
    mesh->Release();
    device->Release();
    d3d->Release();
}
BENCHMARK(BM_ConvertToIndexedBlendedMesh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
