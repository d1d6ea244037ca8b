// Lock and draw of a 2 000-vertex mesh (a 50 x 40 grid of XYZ | NORMAL | TEX1 vertices, 3 822
// triangles) on the OpenGL device, one frame per iteration: Clear, N times the case's write and
// DrawSubset, Present (N = 1 and 30; the difference over 29 is the cost of one lock and draw):
// - MeshDrawOnly: nothing written, the draw alone;
// - MeshLockDiscardDraw: a dynamic mesh (options 0x880, as the grid tiles make theirs) whose
//   whole vertex buffer is locked with discard and every vertex rewritten, as the water does
//   each frame;
// - MeshLockRangeDraw: a managed mesh of which one band of 200 vertices is locked through the
//   vertex buffer the mesh hands out and rewritten.
//
// Counters: frame_time (seconds per frame, real time, since the GL driver works on its own
// threads), draws (per second) and uploaded (bytes the device sent per frame).
//
// Needs a display; without one it reports the skip. Headless:
//   cmake --preset run && cmake --build build/run --target bench_MeshBench
//   xvfb-run -a build/run/bench_MeshBench
// (under Xvfb this measures Mesa's software renderer, llvmpipe).

#include "BenchDevice.h"
#include "platform/gfx/CoreObjects.h"
#include "platform/gfx/Direct3D.h"
#include "platform/xfile/Mesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
namespace xf = platform::xfile;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kColumns = 50;
constexpr uint32_t kRows = 40;
constexpr uint32_t kVertices = kColumns * kRows;
constexpr uint32_t kFaces = (kColumns - 1) * (kRows - 1) * 2;
constexpr uint32_t kBand = 200; // Vertices the partial lock rewrites.
constexpr uint32_t kClearColor = 0xFF102040;

struct GridVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// The grid at wave phase t: rows along +z in front of the eye, heights by a travelling wave.
// It covers a small part of the frame, so that filling pixels does not hide the cost of the
// lock and the draw.
void FillVertices(GridVertex* out, uint32_t first, uint32_t count, float t) {
    for (uint32_t i = first; i < first + count; ++i) {
        const float c = static_cast<float>(i % kColumns);
        const float r = static_cast<float>(i / kColumns);
        GridVertex& v = out[i - first];
        v.x = -1.0f + 2.0f * c / (kColumns - 1);
        v.z = 8.0f + 2.0f * r / (kRows - 1);
        v.y = -1.0f + 0.1f * std::sin(v.x * 5.0f + t) * std::cos(v.z * 4.0f + t);
        v.nx = 0.0f;
        v.ny = 1.0f;
        v.nz = 0.0f;
        v.u = c / (kColumns - 1);
        v.v = r / (kRows - 1);
    }
}

struct Scene {
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    const char* error = nullptr;

    bool Make() {
        d3d = Direct3DCreate(Backend::OpenGl);
        if (d3d == nullptr) {
            error = "no display with OpenGL (run under xvfb-run -a)";
            return false;
        }
        if (!bench_device::CreateWindowedDevice(d3d, kWidth, kHeight, &device)) {
            error = "the OpenGL device could not be created";
            return false;
        }
        const float ys = 1.0f / std::tan(0.5f);
        const float projection[16] = {
            ys / (4.0f / 3.0f),     0, 0, 0, 0, ys, 0, 0, 0, 0, 100.0f / 99.9f, 1, 0, 0,
            -0.1f * 100.0f / 99.9f, 0};
        device->SetTransform(TsProjection, projection);
        device->SetRenderState(RsLighting, 0);
        device->SetRenderState(RsCullMode, CullNone);
        device->SetRenderState(RsZEnable, 1);
        return true;
    }
    void Release() {
        if (device != nullptr) {
            device->Release();
            device = nullptr;
        }
        if (d3d != nullptr) {
            d3d->Release();
            d3d = nullptr;
        }
    }
};

Scene g_scene;
bool g_sceneTried = false;

Scene* GetScene(benchmark::State& state) {
    if (!g_sceneTried) {
        g_sceneTried = true;
        g_scene.Make();
    }
    if (g_scene.device == nullptr) {
        state.SkipWithError(g_scene.error != nullptr ? g_scene.error : "no device");
        return nullptr;
    }
    return &g_scene;
}

// The grid mesh with its indices and first vertices written; null on failure.
xf::Mesh* MakeGrid(Device* device, uint32_t options) {
    xf::Mesh* mesh = nullptr;
    if (Failed(xf::CreateMeshFVF(kFaces, kVertices, options, FvfXyz | FvfNormal | FvfTex1, device,
                                 &mesh))) {
        return nullptr;
    }
    void* data = nullptr;
    if (Succeeded(mesh->LockIndexBuffer(0, &data))) {
        auto* indices = static_cast<uint16_t*>(data);
        for (uint32_t r = 0; r + 1 < kRows; ++r) {
            for (uint32_t c = 0; c + 1 < kColumns; ++c) {
                const auto a = static_cast<uint16_t>(r * kColumns + c);
                const auto up = static_cast<uint16_t>(a + kColumns);
                const uint16_t quad[6] = {a,
                                          up,
                                          static_cast<uint16_t>(up + 1),
                                          a,
                                          static_cast<uint16_t>(up + 1),
                                          static_cast<uint16_t>(a + 1)};
                std::memcpy(indices, quad, sizeof(quad));
                indices += 6;
            }
        }
        mesh->UnlockIndexBuffer();
    }
    if (Succeeded(mesh->LockVertexBuffer(0, &data))) {
        FillVertices(static_cast<GridVertex*>(data), 0, kVertices, 0.0f);
        mesh->UnlockVertexBuffer();
    }
    return mesh;
}

enum class Write { Nothing, WholeDiscard, Band };

// Writes what the case writes, then draws the mesh.
bool LockAndDraw(xf::Mesh* mesh, Write write, float t) {
    void* data = nullptr;
    if (write == Write::WholeDiscard) {
        if (Failed(mesh->LockVertexBuffer(LockDiscard, &data))) {
            return false;
        }
        FillVertices(static_cast<GridVertex*>(data), 0, kVertices, t);
        mesh->UnlockVertexBuffer();
    } else if (write == Write::Band) {
        VertexBuffer* buffer = nullptr;
        mesh->GetVertexBuffer(&buffer);
        const uint32_t first = (kVertices - kBand) / 2;
        const HResult locked =
            buffer->Lock(first * sizeof(GridVertex), kBand * sizeof(GridVertex), &data, 0);
        if (Succeeded(locked)) {
            FillVertices(static_cast<GridVertex*>(data), first, kBand, t);
            buffer->Unlock();
        }
        buffer->Release();
        if (Failed(locked)) {
            return false;
        }
    }
    return Succeeded(mesh->DrawSubset(0));
}

// One frame of count locks and draws.
bool Frame(Device* device, xf::Mesh* mesh, Write write, uint32_t count, float t) {
    bool ok = Succeeded(device->Clear(0, nullptr, ClearTarget | ClearZBuffer, kClearColor, 1, 0));
    ok = Succeeded(device->BeginScene()) && ok;
    for (uint32_t i = 0; i < count && ok; ++i) {
        ok = LockAndDraw(mesh, write, t + 0.1f * static_cast<float>(i));
    }
    ok = Succeeded(device->EndScene()) && ok;
    return Succeeded(device->Present(nullptr, nullptr, nullptr, nullptr)) && ok;
}

uint64_t UploadedBytes(xf::Mesh* mesh) {
    VertexBuffer* buffer = nullptr;
    mesh->GetVertexBuffer(&buffer);
    const uint64_t bytes = static_cast<CoreVertexBuffer*>(buffer)->Uploads().bytes;
    buffer->Release();
    return bytes;
}

void Run(benchmark::State& state, uint32_t options, Write write) {
    Scene* scene = GetScene(state);
    if (scene == nullptr) {
        return;
    }
    const auto count = static_cast<uint32_t>(state.range(0));
    xf::Mesh* mesh = MakeGrid(scene->device, options);
    if (mesh == nullptr || !Frame(scene->device, mesh, write, count, 0.0f)) {
        state.SkipWithError("the mesh could not be made or drawn");
        if (mesh != nullptr) {
            mesh->Release();
        }
        return;
    }
    const uint64_t before = UploadedBytes(mesh);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.05f;
        if (!Frame(scene->device, mesh, write, count, t)) {
            state.SkipWithError("the device refused a call");
            break;
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_time"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["draws"] = benchmark::Counter(frames * count, benchmark::Counter::kIsRate);
    state.counters["uploaded"] =
        frames > 0 ? static_cast<double>(UploadedBytes(mesh) - before) / frames : 0.0;
    mesh->Release();
}

void MeshDrawOnly(benchmark::State& state) {
    Run(state, xf::MeshManaged, Write::Nothing);
}
BENCHMARK(MeshDrawOnly)->Arg(1)->Arg(30)->UseRealTime()->Unit(benchmark::kMicrosecond);

void MeshLockDiscardDraw(benchmark::State& state) {
    Run(state, xf::MeshDynamic, Write::WholeDiscard);
}
BENCHMARK(MeshLockDiscardDraw)->Arg(1)->Arg(30)->UseRealTime()->Unit(benchmark::kMicrosecond);

void MeshLockRangeDraw(benchmark::State& state) {
    Run(state, xf::MeshManaged, Write::Band);
}
BENCHMARK(MeshLockRangeDraw)->Arg(1)->Arg(30)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene.Release();
    return 0;
}
