// Frames of N lit, textured spheres in raw OpenGL: the yardstick of the device's DeviceDraw.
// The same window size, mesh, texture, GLSL pair and states as DeviceDraw's GlslFrame, with the
// least OpenGL that draws them: one program, one vertex array, the uniforms set once, and per
// draw glUniformMatrix4fv of the world matrix and glDrawElementsBaseVertex. Two ways to present:
//   Direct*     the frame is drawn into the window's framebuffer and swapped.
//   Offscreen*  the frame is drawn into a framebuffer object (colour texture, depth-stencil
//               renderbuffer, upper-left origin) that is blitted to the window before the swap.
// *EmptyFrame is the clear and the present alone: the frame floor.
//
// The figure to read is CPU: the main thread's CPU time per frame. Every case runs in a fresh
// process. Headless:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/run/bench_RawGlDraw

#include "FrameBench.h"
#include "SphereScene.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

using namespace sphere_scene;

// Attribute locations as the device binds them.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kNormalLocation = 3;
constexpr GLuint kTexCoordLocation = 8;

struct Scene {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0;
    GLint worldUniform = -1;
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLuint texture = 0;
    GLuint fbo = 0;
    GLuint colorTexture = 0;
    GLuint depthStencil = 0;
    GLsizei indexCount = 0;
    const char* error = nullptr; // Why the scene could not be made; null when it was.

    bool Make();
    bool MakeProgram();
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

bool Scene::Make() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = "no display (run under xvfb-run -a)";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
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
    if (!MakeProgram()) {
        return false;
    }
    MakeMesh();
    MakeTexture();
    MakeTarget();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glViewport(0, 0, kWidth, kHeight);
    float c[4] = {static_cast<float>((kClearColor >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((kClearColor >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(kClearColor & 0xFF) / 255.0f, 1.0f};
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(1.0);
    return true;
}

bool Scene::MakeProgram() {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kPixelSource);
    if (!vs || !fs) {
        error = "the GLSL stages did not compile";
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, kPositionLocation, "a_position");
    glBindAttribLocation(program, kNormalLocation, "a_normal");
    glBindAttribLocation(program, kTexCoordLocation, "a_texcoord0");
    glBindFragDataLocation(program, 0, "o_color0");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "the GLSL program did not link";
        return false;
    }
    glUseProgram(program);
    Matrix projection;
    Projection(projection);
    // The view is the identity: view times projection is the projection.
    glUniformMatrix4fv(glGetUniformLocation(program, "u_viewProjection"), 1, GL_FALSE, projection);
    float toLight[3] = {};
    TowardsLight(toLight);
    glUniform3fv(glGetUniformLocation(program, "u_lightDirection"), 1, toLight);
    glUniform4fv(glGetUniformLocation(program, "u_diffuse"), 1, kLitDiffuse);
    glUniform4fv(glGetUniformLocation(program, "u_ambient"), 1, kLitAmbient);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    worldUniform = glGetUniformLocation(program, "u_world");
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
        glDeleteProgram(program);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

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

enum class Present { Direct, Offscreen };

// Binds the frame's framebuffer with Direct3D's orientation: the window's with the lower-left
// origin (its first row is the bottom) or the offscreen one with the upper-left origin.
void BindTarget(Present present) {
    if (present == Present::Direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        glFrontFace(GL_CCW);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, g_scene.fbo);
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glFrontFace(GL_CW);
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

void DrawFrame(Scene& scene, Present present, const std::vector<float>& worlds, uint32_t count,
               double* covered = nullptr) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (uint32_t i = 0; i < count; ++i) {
        glUniformMatrix4fv(scene.worldUniform, 1, GL_FALSE, &worlds[static_cast<size_t>(i) * 16]);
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

void RunFrames(benchmark::State& state, Present present, uint32_t count) {
    Scene* scene = GetScene(state);
    if (!scene) {
        return;
    }
    const std::vector<float> worlds = Worlds(count);
    BindTarget(present);
    double covered = 0.0;
    DrawFrame(*scene, present, worlds, count, &covered);
    if (glGetError() != GL_NO_ERROR) {
        state.SkipWithError("OpenGL reported an error");
        return;
    }
    if (count > 0 ? covered <= 0.0 : covered > 0.0) {
        state.SkipWithError(count > 0 ? "the frame drew nothing" : "the clear left pixels");
        return;
    }
    state.counters["covered"] = covered;
    const frame_bench::AllThreadsCpu allThreads;
    for (auto _ : state) {
        DrawFrame(*scene, present, worlds, count);
    }
    allThreads.Report(state);
    state.counters["draws"] = static_cast<double>(count);
}

void DirectEmptyFrame(benchmark::State& state) {
    RunFrames(state, Present::Direct, 0);
}
BENCHMARK(DirectEmptyFrame)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

void DirectFrame(benchmark::State& state) {
    RunFrames(state, Present::Direct, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(DirectFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void OffscreenEmptyFrame(benchmark::State& state) {
    RunFrames(state, Present::Offscreen, 0);
}
BENCHMARK(OffscreenEmptyFrame)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

void OffscreenFrame(benchmark::State& state) {
    RunFrames(state, Present::Offscreen, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(OffscreenFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<std::string> cases = {
        "DirectEmptyFrame",    "DirectFrame/10",    "DirectFrame/100",    "DirectFrame/500",
        "OffscreenEmptyFrame", "OffscreenFrame/10", "OffscreenFrame/100", "OffscreenFrame/500"};
    return frame_bench::RunEach(argc, argv, cases, [] { g_scene.Release(); });
}
