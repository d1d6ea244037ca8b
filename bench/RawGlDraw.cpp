// Frames of N lit, textured spheres in raw OpenGL: the yardstick of the device's DeviceDraw.
// The same window size, mesh, texture, shaders and states as DeviceDraw's frames, with the least
// OpenGL that draws them: one program, one vertex array, the uniforms that do not change set
// once, and per draw the world's uniforms and glDrawElementsBaseVertex. The cases:
//   EmptyFrame            the clear and the present alone: the frame floor.
//   GlslFrame/N           DeviceDraw's GLSL pair; glUniformMatrix4fv of the world matrix.
//   FixedFunctionFrame/N  the device's own generated fixed-function GLSL for DeviceDraw's
//                         fixed-function states; the world-view matrix times the view and its
//                         normal matrix made on the CPU and sent (glUniformMatrix4fv and 3fv).
// drawn into the window's framebuffer and swapped; the Offscreen* cases draw into a framebuffer
// object (colour texture, depth-stencil renderbuffer, upper-left origin) that is blitted to the
// window before the swap, as the device's offscreen back buffer is.
//
// The figure to read is CPU: the main thread's CPU time per frame. Every case runs in a fresh
// process. Headless:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/run/bench_RawGlDraw

#include "FrameBench.h"
#include "SphereScene.h"
#include "platform/gfx/FixedFunction.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using namespace sphere_scene;
namespace gfx = platform::gfx;

// Attribute locations as the device binds them.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kNormalLocation = 3;
constexpr GLuint kTexCoordLocation = 8;

enum class Pipeline { FixedFunction, Glsl };
enum class Present { Direct, Offscreen };

struct Scene {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint glslProgram = 0;
    GLint worldUniform = -1;
    GLuint fixedProgram = 0;
    GLint worldViewUniform = -1;
    GLint normalUniform = -1;
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLuint texture = 0;
    GLuint fbo = 0;
    GLuint colorTexture = 0;
    GLuint depthStencil = 0;
    GLsizei indexCount = 0;
    Matrix view = {};
    const char* error = nullptr; // Why the scene could not be made; null when it was.

    bool Make();
    bool MakeGlslProgram();
    bool MakeFixedProgram();
    void MakeMesh();
    void MakeTexture();
    void MakeTarget();
    void Release();
};

Scene g_scene;
bool g_sceneTried = false;

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A program of the two stages with the device's attribute and output locations; 0 when it
// does not compile or link.
GLuint Link(const char* vertexSource, const char* pixelSource) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, pixelSource);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, kPositionLocation, "a_position");
        glBindAttribLocation(program, kNormalLocation, "a_normal");
        glBindAttribLocation(program, kTexCoordLocation, "a_texcoord0");
        glBindFragDataLocation(program, 0, "o_color0");
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

std::array<float, 4> ColorFloats(uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f,
            static_cast<float>((argb >> 24) & 0xFF) / 255.0f};
}

bool Scene::Make() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = "no display (run under xvfb-run -a)";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("RawGlDraw", 0, 0, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        error = "no OpenGL context";
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        error = "no clip control";
        return false;
    }
    // The camera sits at the origin looking along +z, so the view is the identity.
    Identity(view);
    if (!MakeGlslProgram() || !MakeFixedProgram()) {
        return false;
    }
    MakeMesh();
    MakeTexture();
    MakeTarget();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Direct3D's front faces, clockwise on screen, whichever the clip origin.
    glFrontFace(GL_CW);
    glViewport(0, 0, kWidth, kHeight);
    const std::array<float, 4> clear = ColorFloats(kClearColor);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClearDepth(1.0);
    return true;
}

bool Scene::MakeGlslProgram() {
    glslProgram = Link(kVertexSource, kPixelSource);
    if (!glslProgram) {
        error = "the GLSL pair did not link";
        return false;
    }
    glUseProgram(glslProgram);
    Matrix projection;
    Projection(projection);
    // The view is the identity: view times projection is the projection.
    glUniformMatrix4fv(glGetUniformLocation(glslProgram, "u_viewProjection"), 1, GL_FALSE,
                       projection);
    float toLight[3] = {};
    TowardsLight(toLight);
    glUniform3fv(glGetUniformLocation(glslProgram, "u_lightDirection"), 1, toLight);
    glUniform4fv(glGetUniformLocation(glslProgram, "u_diffuse"), 1, kLitDiffuse);
    glUniform4fv(glGetUniformLocation(glslProgram, "u_ambient"), 1, kLitAmbient);
    glUniform1i(glGetUniformLocation(glslProgram, "u_texture"), 0);
    worldUniform = glGetUniformLocation(glslProgram, "u_world");
    return true;
}

// The device's generated stages for DeviceDraw's fixed-function states, with the uniforms
// the device would send for them.
bool Scene::MakeFixedProgram() {
    gfx::DeviceState state;
    state.SetDefaults(true, kWidth, kHeight);
    state.renderStates[gfx::RsLighting] = 1;
    state.renderStates[gfx::RsAmbient] = kAmbientArgb;
    auto& stage = state.stages[0];
    stage[gfx::TssColorOp] = gfx::TopModulate;
    stage[gfx::TssColorArg1] = gfx::TaTexture;
    stage[gfx::TssColorArg2] = gfx::TaDiffuse;
    stage[gfx::TssAlphaOp] = gfx::TopSelectArg1;
    stage[gfx::TssAlphaArg1] = gfx::TaTexture;
    state.stages[1][gfx::TssColorOp] = gfx::TopDisable;
    state.stages[1][gfx::TssAlphaOp] = gfx::TopDisable;
    gfx::LightSlot& light = state.lights[0];
    light.light.type = gfx::LightDirectional;
    light.light.diffuse = {kLightDiffuse[0], kLightDiffuse[1], kLightDiffuse[2], kLightDiffuse[3]};
    light.light.direction = {kLightDirection[0], kLightDirection[1], kLightDirection[2]};
    light.enabled = true;
    gfx::Material& material = state.material;
    material.diffuse = {kMaterialDiffuse[0], kMaterialDiffuse[1], kMaterialDiffuse[2],
                        kMaterialDiffuse[3]};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t stride = 0;
    gfx::FixedFunctionKey key = gfx::MakeFixedFunctionKey(
        state, gfx::ElementsFromFvf(gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1, &stride));
    key.stages[0].hasTexture = 1; // The device's texture on stage 0.
    fixedProgram = Link(gfx::FixedVertexSource(key).c_str(), gfx::FixedFragmentSource(key).c_str());
    if (!fixedProgram) {
        error = "the generated fixed-function stages did not link";
        return false;
    }
    glUseProgram(fixedProgram);
    const auto at = [this](const char* name) { return glGetUniformLocation(fixedProgram, name); };
    Matrix projection;
    Projection(projection);
    glUniformMatrix4fv(at(gfx::ff::kProjection), 1, GL_FALSE, projection);
    glUniform4f(at(gfx::ff::kViewport), 0.0f, 0.0f, static_cast<float>(kWidth),
                static_cast<float>(kHeight));
    glUniform4fv(at(gfx::ff::kAmbient), 1, ColorFloats(kAmbientArgb).data());
    const float materialValues[20] = {material.diffuse.r, material.diffuse.g, material.diffuse.b,
                                      material.diffuse.a, material.ambient.r, material.ambient.g,
                                      material.ambient.b, material.ambient.a};
    glUniform4fv(at(gfx::ff::kMaterial), 5, materialValues);
    float lights[gfx::kMaxFixedLights * gfx::kLightVec4s * 4] = {};
    uint32_t count = 0;
    gfx::Matrix16 viewMatrix{};
    std::copy(view, view + 16, viewMatrix.begin());
    gfx::LightUniforms(state, viewMatrix, lights, &count);
    glUniform4fv(at(gfx::ff::kLights), static_cast<GLsizei>(count * gfx::kLightVec4s), lights);
    glUniform1i(at((std::string(gfx::ff::kSamplerPrefix) + "0").c_str()), 0);
    worldViewUniform = at(gfx::ff::kWorldView);
    normalUniform = at(gfx::ff::kNormalMatrix);
    return true;
}

void Scene::MakeMesh() {
    std::vector<MeshVertex> meshVertices;
    std::vector<uint16_t> meshIndices;
    Sphere(&meshVertices, &meshIndices);
    indexCount = static_cast<GLsizei>(meshIndices.size());
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshVertices.size() * sizeof(MeshVertex)),
                 meshVertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(meshIndices.size() * sizeof(uint16_t)), meshIndices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(kNormalLocation, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glVertexAttribPointer(kTexCoordLocation, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(kPositionLocation);
    glEnableVertexAttribArray(kNormalLocation);
    glEnableVertexAttribArray(kTexCoordLocation);
}

void Scene::MakeTexture() {
    std::vector<uint32_t> texels(static_cast<size_t>(kTextureSide) * kTextureSide);
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            texels[static_cast<size_t>(y) * kTextureSide + x] = CheckerTexel(x, y);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSide, kTextureSide, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, texels.data());
}

// The offscreen back buffer of the Offscreen cases.
void Scene::MakeTarget() {
    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Scene::Release() {
    if (context) {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depthStencil);
        glDeleteTextures(1, &colorTexture);
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &indices);
        glDeleteBuffers(1, &vertices);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(glslProgram);
        glDeleteProgram(fixedProgram);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Binds the frame's framebuffer with Direct3D's orientation: the window's with the lower-left
// origin (its first row is the bottom) or the offscreen one with the upper-left origin.
void BindTarget(Present present) {
    if (present == Present::Direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, g_scene.fbo);
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    }
}

// The frame's pixels as 0x..RRGGBB (in OpenGL's row order), read before the present.
std::vector<uint32_t> ReadBack(Present present) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    glReadBuffer(present == Present::Direct ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void DrawFrame(Scene& scene, Pipeline pipeline, Present present, const std::vector<float>& worlds,
               uint32_t count, double* covered = nullptr) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gfx::Matrix16 view{};
    std::copy(scene.view, scene.view + 16, view.begin());
    for (uint32_t i = 0; i < count; ++i) {
        const float* world = &worlds[static_cast<size_t>(i) * 16];
        if (pipeline == Pipeline::Glsl) {
            glUniformMatrix4fv(scene.worldUniform, 1, GL_FALSE, world);
        } else {
            gfx::Matrix16 w{};
            std::copy(world, world + 16, w.begin());
            const gfx::Matrix16 worldView = gfx::Multiply(w, view);
            const std::array<float, 9> normal = gfx::NormalMatrix(worldView);
            glUniformMatrix4fv(scene.worldViewUniform, 1, GL_FALSE, worldView.data());
            glUniformMatrix3fv(scene.normalUniform, 1, GL_FALSE, normal.data());
        }
        glDrawElementsBaseVertex(GL_TRIANGLES, scene.indexCount, GL_UNSIGNED_SHORT, nullptr, 0);
    }
    if (covered) {
        *covered = CoveredShare(ReadBack(present));
    }
    if (present == Present::Offscreen) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The offscreen buffer's first row is the top; the window's is the bottom.
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
    }
    SDL_GL_SwapWindow(scene.window);
}

// One frame of the timed loop, a function of its own so that a profiler can count it (see
// FrameBench.h).
[[gnu::noinline]] void TimedFrame(Scene& scene, Pipeline pipeline, Present present,
                                  const std::vector<float>& worlds, uint32_t count) {
    DrawFrame(scene, pipeline, present, worlds, count);
}

void RunFrames(benchmark::State& state, Pipeline pipeline, Present present, uint32_t count) {
    Scene* scene = frame_bench::MadeScene(state, g_scene, g_sceneTried);
    if (!scene) {
        return;
    }
    const std::vector<float> worlds = Worlds(count);
    glUseProgram(pipeline == Pipeline::Glsl ? scene->glslProgram : scene->fixedProgram);
    BindTarget(present);
    // A first frame outside the timing: compiles the stages and checks what it drew.
    double covered = 0.0;
    DrawFrame(*scene, pipeline, present, worlds, count, &covered);
    if (!frame_bench::FirstFrameDrew(state, glGetError() == GL_NO_ERROR, covered, count)) {
        return;
    }
    const frame_bench::AllThreadsCpu allThreads;
    for (auto _ : state) {
        TimedFrame(*scene, pipeline, present, worlds, count);
    }
    allThreads.Report(state);
    state.counters["draws"] = static_cast<double>(count);
}

void EmptyFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl, Present::Direct, 0);
}
BENCHMARK(EmptyFrame)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

void FixedFunctionFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::FixedFunction, Present::Direct,
              static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(FixedFunctionFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void GlslFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl, Present::Direct, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(GlslFrame)->Arg(10)->Arg(100)->Arg(500)->MinTime(1.0)->UseRealTime()->Unit(
    benchmark::kMillisecond);

void OffscreenEmptyFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl, Present::Offscreen, 0);
}
BENCHMARK(OffscreenEmptyFrame)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

void OffscreenGlslFrame(benchmark::State& state) {
    RunFrames(state, Pipeline::Glsl, Present::Offscreen, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(OffscreenGlslFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> cases = {"EmptyFrame",
                                            "FixedFunctionFrame/10",
                                            "FixedFunctionFrame/100",
                                            "FixedFunctionFrame/500",
                                            "GlslFrame/10",
                                            "GlslFrame/100",
                                            "GlslFrame/500",
                                            "OffscreenEmptyFrame",
                                            "OffscreenGlslFrame/10",
                                            "OffscreenGlslFrame/100",
                                            "OffscreenGlslFrame/500"};
    return frame_bench::Main(argc, argv, cases, [] { g_scene.Release(); });
}
