// Frames of N lit, textured spheres on the OpenGL device, the device half of a pair whose other
// half (RawGlDraw) does the same work in raw OpenGL. A frame is one Clear, N indexed draws of
// the 825-vertex sphere (each with its own world matrix) and one Present, into a shown
// 1280 x 720 window that presents without waiting for the vertical retrace:
//   EmptyFrame            Clear and Present only: the device's frame floor.
//   FixedFunctionFrame/N  through the fixed-function stage: a directional light, a material,
//                         texture stage 0 MODULATE of texture and lit colour; SetTransform of
//                         the world matrix before each draw.
//   GlslFrame/N           through a GLSL pair doing the same; SetFloats of the world matrix
//                         before each draw (the work RawGlDraw's frames do).
//
// The figure to read is CPU: the main thread's CPU time per frame (Mesa's software renderer
// rasterises on threads of its own; Time is the wall clock). Every case runs in a fresh process.
// PELAGON_GL_OFFSCREEN=1 in the environment makes the device draw through its offscreen back
// buffer and blit it at Present.
//
// Needs a display; without one it reports the skip. Headless:
//   cmake --preset run && cmake --build --preset run -j 6
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/run/bench_DeviceDraw
// (under Xvfb this measures Mesa's software renderer, llvmpipe).

#include "FrameBench.h"
#include "SphereScene.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
using namespace sphere_scene;

constexpr uint32_t kMeshFvf = FvfXyz | FvfNormal | FvfTex1;
const char* const kWindowClass = "DeviceDrawBench";

// The window, the device, one sphere mesh, its texture and the shader pair, made on first use
// in the case's process and released after its run.
struct Scene {
    Hwnd window = kNoWindow;
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    Texture* texture = nullptr;
    Shader* vertexShader = nullptr;
    Shader* pixelShader = nullptr;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    Matrix view = {};
    Matrix projection = {};
    const char* error = nullptr; // Why the scene could not be made; null when it was.

    bool Make();
    bool MakeMesh();
    bool MakeTexture();
    void Release();
};

Scene g_scene;
bool g_sceneTried = false;

template <typename T> void ReleaseObject(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

bool Scene::Make() {
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    windowClass.proc = [](Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    RegisterWindowClass(windowClass);
    window = CreateWindow(kWindowClass, "DeviceDraw", kWsPopup | kWsVisible, 0, 0, kWidth, kHeight,
                          kNoWindow);
    if (window == kNoWindow) {
        error = "the window could not be made (run under xvfb-run -a)";
        return false;
    }
    d3d = Direct3DCreate(Backend::OpenGl);
    if (!d3d) {
        error = "no OpenGL on the display";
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
    pp.deviceWindow = reinterpret_cast<WindowHandle>(window);
    if (Failed(d3d->CreateDevice(0, DevTypeHal, pp.deviceWindow, CreateHardwareVertexProcessing,
                                 &pp, &device))) {
        error = "the OpenGL device could not be created";
        return false;
    }
    if (!MakeMesh() || !MakeTexture()) {
        return false;
    }
    if (Failed(device->CreateVertexShader(kVertexSource, &vertexShader)) ||
        Failed(device->CreatePixelShader(kPixelSource, &pixelShader))) {
        error = "the GLSL stages did not compile";
        return false;
    }
    // The camera sits at the origin looking along +z, so the view is the identity.
    Identity(view);
    Projection(projection);
    return true;
}

bool Scene::MakeMesh() {
    std::vector<MeshVertex> meshVertices;
    std::vector<uint16_t> meshIndices;
    Sphere(&meshVertices, &meshIndices);
    vertexCount = static_cast<uint32_t>(meshVertices.size());
    triangleCount = static_cast<uint32_t>(meshIndices.size() / 3);
    const uint32_t vertexBytes = vertexCount * sizeof(MeshVertex);
    const uint32_t indexBytes = static_cast<uint32_t>(meshIndices.size() * sizeof(uint16_t));
    void* data = nullptr;
    if (Failed(device->CreateVertexBuffer(vertexBytes, UsageWriteOnly, kMeshFvf, PoolManaged,
                                          &vertices)) ||
        Failed(vertices->Lock(0, 0, &data, 0))) {
        error = "the vertex buffer could not be made";
        return false;
    }
    std::memcpy(data, meshVertices.data(), vertexBytes);
    vertices->Unlock();
    if (Failed(device->CreateIndexBuffer(indexBytes, UsageWriteOnly, FmtIndex16, PoolManaged,
                                         &indices)) ||
        Failed(indices->Lock(0, 0, &data, 0))) {
        error = "the index buffer could not be made";
        return false;
    }
    std::memcpy(data, meshIndices.data(), indexBytes);
    indices->Unlock();
    return true;
}

bool Scene::MakeTexture() {
    LockedRect locked;
    if (Failed(device->CreateTexture(kTextureSide, kTextureSide, 1, 0, FmtA8R8G8B8, PoolManaged,
                                     &texture)) ||
        Failed(texture->LockRect(0, &locked, nullptr, 0))) {
        error = "the texture could not be made";
        return false;
    }
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                    static_cast<size_t>(y) * locked.pitch);
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            row[x] = CheckerTexel(x, y);
        }
    }
    texture->UnlockRect(0);
    return true;
}

void Scene::Release() {
    ReleaseObject(vertexShader);
    ReleaseObject(pixelShader);
    ReleaseObject(texture);
    ReleaseObject(indices);
    ReleaseObject(vertices);
    ReleaseObject(device);
    ReleaseObject(d3d);
    if (window != kNoWindow) {
        DestroyWindow(window);
        window = kNoWindow;
    }
}

// States shared by both variants.
void BindMesh(Scene& scene) {
    Device* d = scene.device;
    d->SetFVF(kMeshFvf);
    d->SetStreamSource(0, scene.vertices, 0, sizeof(MeshVertex));
    d->SetIndices(scene.indices);
    d->SetTexture(0, scene.texture);
    d->SetSamplerState(0, SampMinFilter, TexfLinear);
    d->SetSamplerState(0, SampMagFilter, TexfLinear);
    d->SetSamplerState(0, SampAddressU, TaddressWrap);
    d->SetSamplerState(0, SampAddressV, TaddressWrap);
    d->SetRenderState(RsZEnable, 1);
    d->SetRenderState(RsCullMode, CullCcw);
}

void SetFixedFunction(Scene& scene) {
    Device* d = scene.device;
    d->SetTransform(TsView, scene.view);
    d->SetTransform(TsProjection, scene.projection);
    Light light;
    light.type = LightDirectional;
    light.diffuse = {kLightDiffuse[0], kLightDiffuse[1], kLightDiffuse[2], kLightDiffuse[3]};
    light.direction = {kLightDirection[0], kLightDirection[1], kLightDirection[2]};
    d->SetLight(0, &light);
    d->LightEnable(0, true);
    Material material;
    material.diffuse = {kMaterialDiffuse[0], kMaterialDiffuse[1], kMaterialDiffuse[2],
                        kMaterialDiffuse[3]};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    d->SetMaterial(&material);
    d->SetRenderState(RsLighting, 1);
    d->SetRenderState(RsAmbient, kAmbientArgb);
    d->SetTextureStageState(0, TssColorOp, TopModulate);
    d->SetTextureStageState(0, TssColorArg1, TaTexture);
    d->SetTextureStageState(0, TssColorArg2, TaDiffuse);
    d->SetTextureStageState(0, TssAlphaOp, TopSelectArg1);
    d->SetTextureStageState(0, TssAlphaArg1, TaTexture);
    d->SetTextureStageState(1, TssColorOp, TopDisable);
    d->SetTextureStageState(1, TssAlphaOp, TopDisable);
}

void SetGlsl(Scene& scene) {
    Shader* vs = scene.vertexShader;
    Shader* ps = scene.pixelShader;
    // The view is the identity: view times projection is the projection.
    vs->SetFloats(vs->GetUniform("u_viewProjection"), scene.projection, 16);
    float toLight[3] = {};
    TowardsLight(toLight);
    vs->SetFloats(vs->GetUniform("u_lightDirection"), toLight, 3);
    vs->SetFloats(vs->GetUniform("u_diffuse"), kLitDiffuse, 4);
    vs->SetFloats(vs->GetUniform("u_ambient"), kLitAmbient, 4);
    const int32_t stage = 0;
    ps->SetInts(ps->GetUniform("u_texture"), &stage, 1);
    scene.device->SetVertexShader(vs);
    scene.device->SetPixelShader(ps);
}

enum class Pipeline { FixedFunction, Glsl };

// The back buffer's pixels, read before the frame's Present.
std::vector<uint32_t> ReadBack(Scene& scene) {
    Surface* back = nullptr;
    Surface* copy = nullptr;
    LockedRect locked;
    std::vector<uint32_t> pixels;
    if (Succeeded(scene.device->GetRenderTarget(0, &back)) &&
        Succeeded(scene.device->CreateOffscreenPlainSurface(kWidth, kHeight, FmtA8R8G8B8,
                                                            PoolSystemMem, &copy)) &&
        Succeeded(scene.device->GetRenderTargetData(back, copy)) &&
        Succeeded(copy->LockRect(&locked, nullptr, LockReadOnly))) {
        pixels.resize(static_cast<size_t>(kWidth) * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y) {
            std::memcpy(&pixels[static_cast<size_t>(y) * kWidth],
                        static_cast<const uint8_t*>(locked.bits) +
                            static_cast<size_t>(y) * locked.pitch,
                        kWidth * 4);
        }
        copy->UnlockRect();
    }
    ReleaseObject(copy);
    ReleaseObject(back);
    return pixels;
}

// One frame of the meshes; false when the device refused a call. With covered, the share of
// the back buffer the frame drew is read back before the Present.
bool DrawFrame(Scene& scene, Pipeline pipeline, const std::vector<float>& worlds, uint32_t count,
               double* covered = nullptr) {
    Device* d = scene.device;
    bool ok = Succeeded(d->Clear(0, nullptr, ClearTarget | ClearZBuffer, kClearColor, 1.0f, 0));
    ok = Succeeded(d->BeginScene()) && ok;
    const int32_t worldUniform =
        pipeline == Pipeline::Glsl ? scene.vertexShader->GetUniform("u_world") : -1;
    for (uint32_t i = 0; i < count; ++i) {
        const float* world = &worlds[static_cast<size_t>(i) * 16];
        if (pipeline == Pipeline::Glsl) {
            scene.vertexShader->SetFloats(worldUniform, world, 16);
        } else {
            d->SetTransform(TsWorld, world);
        }
        ok = Succeeded(d->DrawIndexedPrimitive(PtTriangleList, 0, 0, scene.vertexCount, 0,
                                               scene.triangleCount)) &&
             ok;
    }
    ok = Succeeded(d->EndScene()) && ok;
    if (covered) {
        *covered = CoveredShare(ReadBack(scene));
    }
    return Succeeded(d->Present(nullptr, nullptr, nullptr, nullptr)) && ok;
}

// One frame of the timed loop, a function of its own so that a profiler can count it (see
// FrameBench.h).
[[gnu::noinline]] bool TimedFrame(Scene& scene, Pipeline pipeline, const std::vector<float>& worlds,
                                  uint32_t count) {
    return DrawFrame(scene, pipeline, worlds, count);
}

void RunFrames(benchmark::State& state, Pipeline pipeline, uint32_t count) {
    Scene* scene = frame_bench::MadeScene(state, g_scene, g_sceneTried);
    if (!scene) {
        return;
    }
    const std::vector<float> worlds = Worlds(count);
    BindMesh(*scene);
    if (pipeline == Pipeline::Glsl) {
        SetGlsl(*scene);
    } else {
        SetFixedFunction(*scene);
    }
    // A first frame outside the timing: compiles the stages and checks what it drew.
    double covered = 0.0;
    const bool ok = DrawFrame(*scene, pipeline, worlds, count, &covered);
    if (!frame_bench::FirstFrameDrew(state, ok, covered, count)) {
        return;
    }
    const frame_bench::AllThreadsCpu allThreads;
    for (auto _ : state) {
        if (!TimedFrame(*scene, pipeline, worlds, count)) {
            state.SkipWithError("the device refused a call");
            break;
        }
    }
    allThreads.Report(state);
    state.counters["draws"] = static_cast<double>(count);
}

void EmptyFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl, 0);
}
BENCHMARK(EmptyFrame)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

void FixedFunctionFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::FixedFunction, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(FixedFunctionFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void GlslFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(GlslFrame)->Arg(10)->Arg(100)->Arg(500)->MinTime(1.0)->UseRealTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> cases = {
        "EmptyFrame",   "FixedFunctionFrame/10", "FixedFunctionFrame/100", "FixedFunctionFrame/500",
        "GlslFrame/10", "GlslFrame/100",         "GlslFrame/500"};
    return frame_bench::Main(argc, argv, cases, [] { g_scene.Release(); });
}
