// Frames of N textured, lit meshes on the OpenGL device: one Clear, N indexed draws (each with
// its own world matrix) and one Present per iteration, through the fixed-function stage
// (a directional light, a material, texture stage 0 MODULATE of texture and lit colour) and
// through a GLSL vertex and pixel shader pair doing the same.
//
// Counters: frame_time (seconds per frame) and draws (draws per second), both over real time,
// since the GL driver works on its own threads. The back buffer is 640 x 480 and presents
// without waiting for the vertical retrace.
//
// Needs a display; without one it reports the skip. Headless:
//   cmake --preset run && cmake --build build/run --target bench_DeviceDraw
//   xvfb-run -a build/run/bench_DeviceDraw
// (under Xvfb this measures Mesa's software renderer, llvmpipe).

#include "platform/gfx/Direct3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kClearColor = 0xFF102040;
constexpr uint32_t kRings = 24;    // Latitude bands of the sphere.
constexpr uint32_t kSegments = 32; // Longitude segments of the sphere.
constexpr uint32_t kTextureSide = 256;
constexpr float kLightDirection[3] = {-0.4f, -0.7f, 0.6f}; // Where the light shines.

struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr uint32_t kMeshFvf = FvfXyz | FvfNormal | FvfTex1;

using Matrix = float[16];

void Identity(Matrix& m) {
    std::memset(m, 0, sizeof(Matrix));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Rotation about y by the angle (radians), uniform scale, then translation: row vectors.
void World(Matrix& m, float angle, float scale, float x, float y, float z) {
    Identity(m);
    float c = std::cos(angle) * scale;
    float s = std::sin(angle) * scale;
    m[0] = c;
    m[2] = -s;
    m[5] = scale;
    m[8] = s;
    m[10] = c;
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Left-handed perspective with depth 0..1.
void Perspective(Matrix& m, float fovY, float aspect, float zNear, float zFar) {
    std::memset(m, 0, sizeof(Matrix));
    float ys = 1.0f / std::tan(fovY * 0.5f);
    m[0] = ys / aspect;
    m[5] = ys;
    m[10] = zFar / (zFar - zNear);
    m[11] = 1.0f;
    m[14] = -zNear * zFar / (zFar - zNear);
}

// A unit sphere with outward normals and wrapped texture coordinates, its triangles wound
// clockwise as seen from outside (the faces Direct3D's default culling keeps).
void Sphere(std::vector<MeshVertex>* vertices, std::vector<uint16_t>* indices) {
    const float pi = 3.14159265f;
    for (uint32_t ring = 0; ring <= kRings; ++ring) {
        float theta = pi * static_cast<float>(ring) / kRings;
        for (uint32_t seg = 0; seg <= kSegments; ++seg) {
            float phi = 2.0f * pi * static_cast<float>(seg) / kSegments;
            float x = std::sin(theta) * std::cos(phi);
            float y = std::cos(theta);
            float z = std::sin(theta) * std::sin(phi);
            vertices->push_back({x, y, z, x, y, z, static_cast<float>(seg) / kSegments,
                                 static_cast<float>(ring) / kRings});
        }
    }
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        const MeshVertex& va = (*vertices)[a];
        const MeshVertex& vb = (*vertices)[b];
        const MeshVertex& vc = (*vertices)[c];
        float ex = vb.x - va.x, ey = vb.y - va.y, ez = vb.z - va.z;
        float fx = vc.x - va.x, fy = vc.y - va.y, fz = vc.z - va.z;
        float nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        // With y up and x right, clockwise on screen means this cross product faces the viewer.
        if (nx * (va.x + vb.x + vc.x) + ny * (va.y + vb.y + vc.y) + nz * (va.z + vb.z + vc.z) <
            0.0f) {
            std::swap(b, c);
        }
        indices->push_back(static_cast<uint16_t>(a));
        indices->push_back(static_cast<uint16_t>(b));
        indices->push_back(static_cast<uint16_t>(c));
    };
    const uint32_t row = kSegments + 1;
    for (uint32_t ring = 0; ring < kRings; ++ring) {
        for (uint32_t seg = 0; seg < kSegments; ++seg) {
            uint32_t i = ring * row + seg;
            if (ring > 0) {
                add(i, i + 1, i + row);
            }
            if (ring + 1 < kRings) {
                add(i + 1, i + row + 1, i + row);
            }
        }
    }
}

const char* const kVertexSource = "#version 330\n"
                                  "uniform mat4 u_world;\n"
                                  "uniform mat4 u_viewProjection;\n"
                                  "uniform vec3 u_lightDirection;\n" // Towards the light.
                                  "uniform vec4 u_diffuse;\n"
                                  "uniform vec4 u_ambient;\n"
                                  "in vec4 a_position;\n"
                                  "in vec3 a_normal;\n"
                                  "in vec4 a_texcoord0;\n"
                                  "out vec4 v_color0;\n"
                                  "out vec4 v_texcoord0;\n"
                                  "void main() {\n"
                                  "    gl_Position = u_viewProjection * (u_world * a_position);\n"
                                  "    vec3 n = normalize(mat3(u_world) * a_normal);\n"
                                  "    float ndl = max(dot(n, u_lightDirection), 0.0);\n"
                                  "    v_color0 = vec4(u_ambient.rgb + ndl * u_diffuse.rgb,\n"
                                  "                    u_diffuse.a);\n"
                                  "    v_texcoord0 = a_texcoord0;\n"
                                  "}\n";

const char* const kPixelSource = "#version 330\n"
                                 "uniform sampler2D u_texture;\n"
                                 "in vec4 v_color0;\n"
                                 "in vec4 v_texcoord0;\n"
                                 "out vec4 o_color0;\n"
                                 "void main() {\n"
                                 "    o_color0 = texture(u_texture, v_texcoord0.xy) * v_color0;\n"
                                 "}\n";

// The device, one sphere mesh, its texture and the shader pair, made once for every benchmark
// and released by main after the runs.
struct Scene {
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
    d3d = Direct3DCreate(Backend::OpenGl);
    if (!d3d) {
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

    // A checker of two sea colours.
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
            row[x] = ((x / 32 + y / 32) & 1) ? ColorArgb(0xFF, 0xF0, 0xC0, 0x60)
                                             : ColorArgb(0xFF, 0x30, 0x90, 0xC0);
        }
    }
    texture->UnlockRect(0);

    if (Failed(device->CreateVertexShader(kVertexSource, &vertexShader)) ||
        Failed(device->CreatePixelShader(kPixelSource, &pixelShader))) {
        error = "the GLSL stages did not compile";
        return false;
    }

    // The camera sits at the origin looking along +z, so the view is the identity.
    Identity(view);
    Perspective(projection, 0.9f, static_cast<float>(kWidth) / kHeight, 1.0f, 100.0f);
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
}

// The scene, made on first use; null with the reason skipped when it cannot be had.
Scene* GetScene(benchmark::State& state) {
    if (!g_sceneTried) {
        g_sceneTried = true;
        g_scene.Make();
    }
    if (g_scene.error) {
        state.SkipWithError(g_scene.error);
        return nullptr;
    }
    return &g_scene;
}

// World matrices of count spheres spread over a grid of depth layers in front of the camera,
// each turned differently so the texture shows.
std::vector<float> Worlds(uint32_t count) {
    std::vector<float> worlds(static_cast<size_t>(count) * 16);
    const uint32_t perLayer = 25;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t layer = i / perLayer;
        uint32_t cell = i % perLayer;
        float z = 8.0f + 4.0f * static_cast<float>(layer % 20);
        float spread = z * 0.35f;
        float x = (static_cast<float>(cell % 5) - 2.0f) * spread;
        float y = (static_cast<float>(cell / 5) - 2.0f) * spread * 0.75f;
        Matrix m;
        World(m, 0.37f * static_cast<float>(i), 0.8f + 0.1f * static_cast<float>(layer % 5), x, y,
              z);
        std::memcpy(&worlds[static_cast<size_t>(i) * 16], m, sizeof(Matrix));
    }
    return worlds;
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

void UnbindMesh(Scene& scene) {
    Device* d = scene.device;
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
    d->SetTexture(0, nullptr);
}

void SetFixedFunction(Scene& scene) {
    Device* d = scene.device;
    d->SetTransform(TsView, scene.view);
    d->SetTransform(TsProjection, scene.projection);
    Light light;
    light.type = LightDirectional;
    light.diffuse = {1.0f, 0.95f, 0.85f, 1.0f};
    light.direction = {kLightDirection[0], kLightDirection[1], kLightDirection[2]};
    d->SetLight(0, &light);
    d->LightEnable(0, true);
    Material material;
    material.diffuse = {0.9f, 0.9f, 0.9f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    d->SetMaterial(&material);
    d->SetRenderState(RsLighting, 1);
    d->SetRenderState(RsAmbient, ColorArgb(0xFF, 0x30, 0x30, 0x40));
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
    // Towards the fixed-function light: its direction reversed and normalised.
    const float length = std::sqrt(kLightDirection[0] * kLightDirection[0] +
                                   kLightDirection[1] * kLightDirection[1] +
                                   kLightDirection[2] * kLightDirection[2]);
    const float toLight[3] = {-kLightDirection[0] / length, -kLightDirection[1] / length,
                              -kLightDirection[2] / length};
    vs->SetFloats(vs->GetUniform("u_lightDirection"), toLight, 3);
    // Material times light colours of the fixed-function variant.
    const float diffuse[4] = {0.9f, 0.855f, 0.765f, 1.0f};
    vs->SetFloats(vs->GetUniform("u_diffuse"), diffuse, 4);
    const float ambient[4] = {0.188f, 0.188f, 0.251f, 1.0f};
    vs->SetFloats(vs->GetUniform("u_ambient"), ambient, 4);
    const int32_t stage = 0;
    ps->SetInts(ps->GetUniform("u_texture"), &stage, 1);
    scene.device->SetVertexShader(vs);
    scene.device->SetPixelShader(ps);
}

enum class Pipeline { FixedFunction, Glsl };

// One frame of the meshes; false when the device refused a call.
bool DrawFrame(Scene& scene, Pipeline pipeline, const std::vector<float>& worlds, uint32_t count) {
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
    return Succeeded(d->Present(nullptr, nullptr, nullptr, nullptr)) && ok;
}

// Share of back-buffer pixels that differ from the clear colour, so a frame that draws
// nothing (a broken state or winding) is reported rather than timed.
double CoveredShare(Scene& scene) {
    Surface* back = nullptr;
    Surface* copy = nullptr;
    double share = 0.0;
    LockedRect locked;
    if (Succeeded(scene.device->GetRenderTarget(0, &back)) &&
        Succeeded(scene.device->CreateOffscreenPlainSurface(kWidth, kHeight, FmtA8R8G8B8,
                                                            PoolSystemMem, &copy)) &&
        Succeeded(scene.device->GetRenderTargetData(back, copy)) &&
        Succeeded(copy->LockRect(&locked, nullptr, LockReadOnly))) {
        uint64_t covered = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
            for (uint32_t x = 0; x < kWidth; ++x) {
                covered += row[x] != kClearColor ? 1 : 0;
            }
        }
        copy->UnlockRect();
        share = static_cast<double>(covered) / (kWidth * kHeight);
    }
    ReleaseObject(copy);
    ReleaseObject(back);
    return share;
}

void RunFrames(benchmark::State& state, Pipeline pipeline) {
    Scene* scene = GetScene(state);
    if (!scene) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    const std::vector<float> worlds = Worlds(count);
    BindMesh(*scene);
    if (pipeline == Pipeline::Glsl) {
        SetGlsl(*scene);
    } else {
        SetFixedFunction(*scene);
    }
    // A first frame outside the timing: compiles the generated stages and checks it drew.
    bool ok = DrawFrame(*scene, pipeline, worlds, count);
    const double share = CoveredShare(*scene);
    if (!ok || share <= 0.0) {
        state.SkipWithError(ok ? "the frame drew nothing" : "the device refused a call");
    } else {
        for (auto _ : state) {
            if (!DrawFrame(*scene, pipeline, worlds, count)) {
                state.SkipWithError("the device refused a call");
                break;
            }
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["frame_time"] =
            benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["draws"] = benchmark::Counter(frames * count, benchmark::Counter::kIsRate);
        state.counters["triangles"] =
            benchmark::Counter(frames * count * scene->triangleCount, benchmark::Counter::kIsRate);
        state.counters["covered"] = share;
    }
    scene->device->SetVertexShader(nullptr);
    scene->device->SetPixelShader(nullptr);
    UnbindMesh(*scene);
}

void FixedFunctionFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::FixedFunction);
}
BENCHMARK(FixedFunctionFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void GlslFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl);
}
BENCHMARK(GlslFrame)->Arg(10)->Arg(100)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond);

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
