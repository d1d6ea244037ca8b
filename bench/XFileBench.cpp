// Reading and writing .x text of a model the size the installation's largest creatures have:
// a skinned mesh of 4000 vertices and 8000 triangles with normals, texture coordinates and the
// weights of 20 bones.

#include "lib/XWriter.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

namespace xf = platform::xfile;

constexpr uint32_t kVertices = 4000;
constexpr uint32_t kTriangles = 8000;
constexpr uint32_t kBones = 20;

// Builds the text from loop indices alone, so repeated calls give the same model and timings stay
// comparable. The normals, texture coordinates and bone weights are added to the node that the
// mesh call returned.
std::string ModelText() {
    tools::XWriter writer;
    tools::XValues mesh;
    mesh.Dword(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i) {
        mesh.Floats({std::sin(i * 0.1f) * 10.0f, std::cos(i * 0.37f) * 5.0f, i * 0.025f});
    }
    mesh.Dword(kTriangles);
    for (uint32_t i = 0; i < kTriangles; ++i) {
        // There are twice as many triangles as vertices, so the modulo keeps indices in range:
        // triangle 3999 becomes 3999, 0, 6 and triangle 4000 repeats triangle 0.
        mesh.Dword(3).Dword(i % kVertices).Dword((i + 1) % kVertices).Dword((i + 7) % kVertices);
    }
    tools::XNode node = writer.Add(xf::kTemplateFrame, "Scene_Root").Add(xf::kTemplateMesh, mesh);
    tools::XValues normals;
    normals.Dword(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i) {
        normals.Floats({0.267261f, 0.534522f, 0.801784f});
    }
    normals.Dword(kTriangles);
    for (uint32_t i = 0; i < kTriangles; ++i) {
        normals.Dword(3).Dword(i % kVertices).Dword((i + 1) % kVertices).Dword((i + 7) % kVertices);
    }
    node.Add(xf::kTemplateMeshNormals, normals);
    tools::XValues uv;
    uv.Dword(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i) {
        // The integer division picks a row of 64 vertices; the last vertex, 3999, lies in row 62,
        // so v ends at exactly 1.
        uv.Floats({(i % 64) / 63.0f, (i / 64) / 62.0f});
    }
    node.Add(xf::kTemplateMeshTextureCoords, uv);
    for (uint32_t bone = 0; bone < kBones; ++bone) {
        tools::XValues weights;
        // Each bone takes 400 vertices and starts 200 after the one before, so every vertex has
        // two bones whose 0.5 weights add up to 1. Bone 19 starts at 3800 and wraps round to
        // vertices 0 to 199.
        const uint32_t count = kVertices / kBones * 2;
        weights.String("S" + std::to_string(bone + 1)).Dword(count);
        for (uint32_t i = 0; i < count; ++i) {
            weights.Dword((bone * kVertices / kBones + i) % kVertices);
        }
        for (uint32_t i = 0; i < count; ++i) {
            weights.Float(0.5f);
        }
        weights.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2.5f * bone, 1});
        node.Add(xf::kTemplateSkinWeights, weights);
    }
    std::string text;
    writer.Text(&text);
    return text;
}

void ReadModel(benchmark::State& state) {
    const std::string text = ModelText();
    xf::XFile file;
    file.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize);
    // Building the text and registering the templates stay outside the timed loop; releasing the
    // objects of each pass is inside it.
    for (auto _ : state) {
        std::shared_ptr<xf::XEnumObject> objects;
        benchmark::DoNotOptimize(file.EnumerateMemory(text.data(), text.size(), &objects));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadModel)->Unit(benchmark::kMillisecond);

void WriteModel(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ModelText());
    }
}
BENCHMARK(WriteModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
