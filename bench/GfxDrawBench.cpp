// Frame time and draws per second of the OpenGL device drawing N textured, lit meshes a frame,
// through the fixed-function stages and through a GLSL pass.
#include "platform/gfx/Direct3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;
using namespace platform::gfx;

namespace {

// Eight packed floats, 32 bytes, in the order that FvfXyz | FvfNormal | FvfTex1 describes. The
// struct's size is also the stream stride, so a change of fields has to go together with a change
// of that vertex format.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Has to be at least 2, since positions divide by kGrid - 1, and at most 256, since the indices
// are 16 bits wide. At 24 a mesh has 576 vertices and 23 * 23 * 2 = 1058 triangles.
constexpr uint32_t kGrid = 24; // Vertices per side of each mesh (a bent sheet).

// Holds one reference to each device object. Open comes first, then any number of Frame calls,
// then one Close, which is also due when Open returns false.
struct Scene {
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    Texture* texture = nullptr;
    Shader* vs = nullptr;
    Shader* ps = nullptr;
    uint32_t triangles = 0;

    // When it returns false, whatever was already made stays in the fields for Close to release.
    // The lights, material, samplers and view and projection transforms are set only here and stay
    // in force for each Frame.
    bool Open() {
        d3d = Direct3DCreate(Backend::OpenGl);
        if (!d3d) {
            return false;
        }
        PresentParameters pp;
        pp.backBufferWidth = 512;
        pp.backBufferHeight = 384;
        pp.backBufferFormat = FmtX8R8G8B8;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = FmtD24S8;
        // Present does not wait for the vertical retrace, which would otherwise round frame times
        // up to the display's refresh interval.
        pp.presentationInterval = PresentIntervalImmediate;
        if (Failed(d3d->CreateDevice(0, DevTypeHal, nullptr, CreateHardwareVertexProcessing, &pp,
                                     &device))) {
            return false;
        }
        std::vector<MeshVertex> vertices;
        for (uint32_t j = 0; j < kGrid; ++j) {
            for (uint32_t i = 0; i < kGrid; ++i) {
                float u = static_cast<float>(i) / (kGrid - 1);
                float v = static_cast<float>(j) / (kGrid - 1);
                // The angle runs from -1.5 to 1.5 radians, bending the sheet into part of a
                // cylinder of radius 1. The normal (sin a, 0, cos a) is therefore the radial
                // direction and already has unit length.
                float a = (u - 0.5f) * 3.0f;
                vertices.push_back(
                    {std::sin(a), v - 0.5f, std::cos(a), std::sin(a), 0.0f, std::cos(a), u, v});
            }
        }
        std::vector<uint16_t> indices;
        for (uint32_t j = 0; j + 1 < kGrid; ++j) {
            for (uint32_t i = 0; i + 1 < kGrid; ++i) {
                // a and b are neighbours in adjacent rows, and each grid cell becomes two
                // triangles sharing the diagonal from a to b + 1. The first cell gives 0, 24, 25
                // and 0, 25, 1.
                uint16_t a = static_cast<uint16_t>(j * kGrid + i);
                uint16_t b = static_cast<uint16_t>(a + kGrid);
                indices.insert(indices.end(), {a, b, static_cast<uint16_t>(b + 1), a,
                                               static_cast<uint16_t>(b + 1),
                                               static_cast<uint16_t>(a + 1)});
            }
        }
        triangles = static_cast<uint32_t>(indices.size() / 3);
        void* data = nullptr;
        device->CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex)),
                                   UsageWriteOnly, FvfXyz | FvfNormal | FvfTex1, PoolManaged, &vb);
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(MeshVertex));
        vb->Unlock();
        device->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), UsageWriteOnly,
                                  FmtIndex16, PoolManaged, &ib);
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ib->Unlock();
        // A level count of 0 asks for the full mip chain, as in Direct3D 9, so the loop takes the
        // number of levels from the texture and fills each one.
        device->CreateTexture(64, 64, 0, 0, FmtA8R8G8B8, PoolManaged, &texture);
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
            SurfaceDesc desc;
            texture->GetLevelDesc(level, &desc);
            LockedRect locked;
            texture->LockRect(level, &locked, nullptr, 0);
            for (uint32_t y = 0; y < desc.height; ++y) {
                // The pitch counts bytes and may exceed width * 4, so the step to row y is made on
                // a byte pointer before the cast to texels.
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                        y * locked.pitch);
                for (uint32_t x = 0; x < desc.width; ++x) {
                    // Bit 2 of x ^ y makes squares 4 texels wide: (3, 0) is dark, (4, 0) light,
                    // (4, 4) dark again. Levels of 4 texels or fewer a side never set that bit and
                    // come out in the dark colour alone.
                    row[x] = ((x ^ y) & 4) ? 0xFFE0C080 : 0xFF406080;
                }
            }
            texture->UnlockRect(level);
        }
        // The vertex stage normalises after applying u_world because the world matrix scales by
        // 0.4 and would shorten the normal. Its constant light vector points towards the light, so
        // it is the negative of light.direction below; change both together.
        device->CreateVertexShader(
            "#version 330\n"
            "uniform mat4 u_worldViewProj;\nuniform mat4 u_world;\n"
            "in vec4 a_position;\nin vec3 a_normal;\nin vec4 a_texcoord0;\n"
            "out vec4 v_texcoord0;\nout float v_light;\n"
            "void main() {\n"
            "    gl_Position = u_worldViewProj * vec4(a_position.xyz, 1.0);\n"
            "    vec3 n = normalize(mat3(u_world) * a_normal);\n"
            "    v_light = 0.3 + 0.7 * max(dot(n, normalize(vec3(0.3, 1.0, -0.5))), 0.0);\n"
            "    v_texcoord0 = a_texcoord0;\n}\n",
            &vs);
        device->CreatePixelShader("#version 330\n"
                                  "uniform sampler2D s_diffuse;\n"
                                  "in vec4 v_texcoord0;\nin float v_light;\n"
                                  "out vec4 o_color0;\n"
                                  "void main() { o_color0 = texture(s_diffuse, v_texcoord0.xy) * "
                                  "v_light; }\n",
                                  &ps);
        // A sampler uniform holds a texture unit number, here the stage 0 that Frame binds the
        // texture to.
        int32_t unit = 0;
        ps->SetInts(ps->GetUniform("s_diffuse"), &unit, 1);

        Light light;
        light.type = LightDirectional;
        light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.direction = {-0.3f, -1.0f, 0.5f};
        light.range = 1000.0f;
        device->SetLight(0, &light);
        device->LightEnable(0, true);
        Material material;
        material.diffuse = material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        device->SetMaterial(&material);
        device->SetRenderState(RsAmbient, 0x00303030);
        device->SetSamplerState(0, SampMinFilter, TexfLinear);
        device->SetSamplerState(0, SampMagFilter, TexfLinear);
        device->SetSamplerState(0, SampMipFilter, TexfLinear);
        // A perspective projection with the camera 12 units back.
        const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 12, 1};
        // The cotangent of half the vertical field of view, which is 0.8 radians in full. The x
        // scale is divided by the 4:3 aspect of the back buffer.
        const float f = 1.0f / std::tan(0.4f);
        const float n = 1.0f, far = 100.0f;
        // Laid out for row vectors, with w taking the view-space z. Depth maps to 0..1: z = 1
        // gives 0 and z = 100 gives 1 after the divide.
        const float projection[16] = {f / (512.0f / 384.0f), 0, 0, 0, 0, f, 0, 0, 0, 0,
                                      far / (far - n), 1, 0, 0, -n * far / (far - n), 0};
        device->SetTransform(TsView, view);
        device->SetTransform(TsProjection, projection);
        return true;
    }

    // The null checks let it follow an Open that stopped early. Resources go before the device,
    // and the device before d3d. The pointers are not cleared, so it may run only once per scene.
    void Close() {
        for (Unknown* object : std::initializer_list<Unknown*>{vb, ib, texture, vs, ps}) {
            if (object) {
                object->Release();
            }
        }
        if (device) {
            device->Release();
        }
        if (d3d) {
            d3d->Release();
        }
    }

    // World matrix of mesh i: spread over a grid, turned a little each.
    static void World(uint32_t i, float* m) {
        float angle = 0.1f * static_cast<float>(i);
        float c = std::cos(angle), s = std::sin(angle);
        // Ten columns by eight rows make a layer of 80, and i / 80 moves each further layer one
        // unit away. Mesh 123 lands at x = -1.5, y = 0.5, z = 1.
        float x = static_cast<float>(i % 10) - 4.5f;
        float y = static_cast<float>((i / 10) % 8) - 3.5f;
        const float w[16] = {c * 0.4f, 0, -s * 0.4f, 0, 0, 0.4f, 0, 0, s * 0.4f, 0, c * 0.4f, 0,
                             x, y, static_cast<float>(i / 80), 1};
        std::memcpy(m, w, sizeof(w));
    }

    void Frame(uint32_t meshes, bool glsl) {
        device->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF102040, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(FvfXyz | FvfNormal | FvfTex1);
        device->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
        device->SetIndices(ib);
        device->SetTexture(0, texture);
        // Null shaders select the fixed-function stages, so this pair of calls is what switches
        // between the two variants.
        device->SetVertexShader(glsl ? vs : nullptr);
        device->SetPixelShader(glsl ? ps : nullptr);
        float view[16];
        float projection[16];
        device->GetTransform(TsView, view);
        device->GetTransform(TsProjection, projection);
        // Looked up in both variants, so vs must exist even when glsl is false.
        int32_t wvp = vs->GetUniform("u_worldViewProj");
        int32_t worldUniform = vs->GetUniform("u_world");
        for (uint32_t i = 0; i < meshes; ++i) {
            float world[16];
            World(i, world);
            if (glsl) {
                // Both products start at zero because the loops accumulate into them. They
                // multiply world by view, then by projection, in row-vector order; for mesh 123
                // the translation's z becomes 1 + 12 = 13. This runs for every GLSL draw inside
                // the timed frame, while the other branch hands over only the world matrix.
                float wv[16] = {};
                float all[16] = {};
                for (int r = 0; r < 4; ++r) {
                    for (int col = 0; col < 4; ++col) {
                        for (int k = 0; k < 4; ++k) {
                            wv[r * 4 + col] += world[r * 4 + k] * view[k * 4 + col];
                        }
                    }
                }
                for (int r = 0; r < 4; ++r) {
                    for (int col = 0; col < 4; ++col) {
                        for (int k = 0; k < 4; ++k) {
                            all[r * 4 + col] += wv[r * 4 + k] * projection[k * 4 + col];
                        }
                    }
                }
                vs->SetFloats(wvp, all, 16);
                vs->SetFloats(worldUniform, world, 16);
            } else {
                device->SetTransform(TsWorld, world);
            }
            device->DrawIndexedPrimitive(PtTriangleList, 0, 0, kGrid * kGrid, 0, triangles);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

// The scene is opened and closed outside the timed loop, so building meshes and shaders does not
// count towards the frame time.
void DrawMeshes(benchmark::State& state, bool glsl) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL display");
        scene.Close();
        return;
    }
    const auto meshes = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        scene.Frame(meshes, glsl);
    }
    // This counter kind multiplies the value by the iterations and divides by the elapsed time:
    // 100 meshes over 50 frames in 0.5 seconds reads as 10000 draws per second.
    state.counters["draws_per_second"] =
        benchmark::Counter(static_cast<double>(meshes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles_per_draw"] = scene.triangles;
    scene.Close();
}

void FixedFunctionMeshes(benchmark::State& state) { DrawMeshes(state, false); }
void GlslMeshes(benchmark::State& state) { DrawMeshes(state, true); }

// Real time makes the wall clock the basis for the iteration count and the rate, so work on other
// threads that delays the frame is included.
BENCHMARK(FixedFunctionMeshes)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GlslMeshes)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
