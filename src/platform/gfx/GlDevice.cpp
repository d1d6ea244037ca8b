/*
 * Runs the device's drawing hooks on OpenGL in an SDL window. BeginFrame decides for a frame
 * whether the back buffer lives in the window's framebuffer or in an offscreen texture that
 * DoPresent copies to the window. DoDraw passes through fixed steps, from binding targets to
 * submitting. They compare the device's stamps with those they last acted on and skip settled
 * work, so operations that change GL state behind them must make them forget. The window stores
 * its bottom row first and offscreen targets their top row, so rectangles are converted for where
 * they land.
 */
#include "platform/gfx/GlDevice.h"

#include "platform/gfx/GlLibraries.h"
#include "platform/gfx/GlPrograms.h"
#include "platform/gfx/GlResources.h"
#include "platform/gfx/GlStateCache.h"
#include "platform/gfx/GlTables.h"
#include "platform/gfx/ShaderInterface.h"
#include "platform/gfx/VertexBlend.h"
#include "platform/window/SdlWindowAccess.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform::gfx {

namespace {

// Takes an ARGB colour apart into the red, green, blue, alpha order GL expects: 0x80FF0000 gives
// (1, 0, 0, 0.502).
std::array<float, 4> ColorToFloats(uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f,
            static_cast<float>((argb >> 24) & 0xFF) / 255.0f};
}

// Where the pixels of the implicit back buffer, or the contents of the automatic depth-stencil
// surface, are kept.
enum class Home {
    None,      // Nowhere yet: nothing was drawn since the surface was made.
    Window,    // In the window's framebuffer.
    Offscreen, // In the surface's own texture or renderbuffer.
};

// The stamps (see StatePart) one step of drawing last acted on.
struct StepStamps {
    std::array<uint64_t, kStatePartCount> parts{};

    // True when a part of the mask moved since the step last ran; records the new stamps.
    bool Moved(const DeviceCore& core, uint32_t mask) {
        // The loop does not stop at the first part that moved: each new stamp has to be recorded,
        // or a second changed part would make the step run again at the next draw.
        bool moved = false;
        for (uint32_t i = 0; i < kStatePartCount; ++i) {
            if ((mask & (1u << i)) == 0) {
                continue;
            }
            const uint64_t stamp = core.Stamp(static_cast<StatePart>(i));
            if (parts[i] != stamp) {
                parts[i] = stamp;
                moved = true;
            }
        }
        return moved;
    }
    // The step runs in full next time.
    void Forget() { parts.fill(0); }
};

// The value a vertex attribute has when no element feeds it (white for the diffuse colour,
// black for the specular one).
std::array<float, 4> DefaultAttribute(uint32_t location) {
    if (location == AttribColor0) {
        return {1.0f, 1.0f, 1.0f, 1.0f};
    }
    if (location == AttribColor1) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

// Reverses the order of a store's rows (the window's framebuffer keeps its bottom row first).
void FlipRows(PixelStore& store) {
    // Swaps from both ends towards the middle: with 5 rows, 0 and 4, then 1 and 3, while row 2
    // stays. Bytes between a row's pixels and the pitch are left alone.
    const size_t rowBytes = static_cast<size_t>(store.width) * BytesPerPixel(store.format);
    for (uint32_t top = 0, bottom = store.height; top + 1 < bottom; ++top) {
        --bottom;
        uint8_t* a = store.bytes.data() + static_cast<size_t>(top) * store.pitch;
        uint8_t* b = store.bytes.data() + static_cast<size_t>(bottom) * store.pitch;
        std::swap_ranges(a, a + rowBytes, b);
    }
}

// Whether PELAGON_GL_OFFSCREEN asks for the offscreen back buffer on every frame.
bool OffscreenForced() {
    // Unset, empty and exactly "0" mean no; any other text turns it on.
    const char* value = std::getenv("PELAGON_GL_OFFSCREEN");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// Bits of one attachment of the window's framebuffer (0 when it has none).
GLint WindowBits(GLenum attachment, GLenum which) {
    // The type is asked first because asking an absent attachment for its size is a GL error. The
    // window's framebuffer must be bound.
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    GLint bits = 0;
    if (type != GL_NONE) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, which, &bits);
    }
    return bits;
}

} // namespace

// The GL side of the device. Its GL names are created in Start and deleted in the destructor. The
// cache shadows the context's state, so a change made past it has to leave GL as the cache
// believes it to be.
struct GlDevice::Impl {
    SDL_Window* window = nullptr;
    // True for a window made in Start, which the destructor destroys and DoReset resizes; a window
    // of the application is not destroyed here.
    bool ownWindow = false;
    SDL_GLContext context = nullptr;
    GlStateCache cache;
    GLuint vao = 0;
    GLuint drawFbo = 0;        // Render targets other than the window.
    GLuint readFbo = 0;        // Sources of read-backs, copies and the present blit.
    GLuint copyFbo = 0;        // Destinations of copies and colour fills.
    GLuint depthFbo = 0;       // The automatic depth-stencil surface when its contents move.
    GLuint streamVertices = 0; // For draws from user memory.
    GLuint streamIndices = 0;
    GLuint samplers[kSamplerCount] = {};
    ProgramCache programs;
    SDL_Cursor* cursor = nullptr;

    // ---- Present paths ----
    // The window's framebuffer: double-buffered with eight bits a colour channel.
    bool windowCapable = false;
    GLint windowDepthBits = 0;
    GLint windowStencilBits = 0;
    bool forceOffscreen = false;
    // Set when a frame had to leave the window midway, and cleared by DoReset, so that later
    // frames do not repeat the copy.
    bool offscreenUntilReset = false;
    bool frameStarted = false;
    Home backHome = Home::None;
    // May differ from backHome for a while: the contents follow when a draw or clear next uses
    // depth.
    Home depthHome = Home::None;
    bool drawingToWindow = false; // The draw framebuffer is the window's.

    // ---- Drawing ----
    StepStamps targetsStep, rasterStep, blendStep, programStep, samplersStep, vertexStep;
    bool targetsKnown = false;
    // The orientation the raster state was last set for, since the viewport and scissor rows
    // depend on it.
    bool rasterToWindow = false;
    std::array<uint64_t, kSamplerCount> samplerSeen{};
    Program* program = nullptr; // The last draw's, while the program part stays.
    bool vertexFromUser = false;
    uint32_t vertexUserStride = 0;
    std::vector<uint8_t> blended; // Vertices blended on the CPU, kept for the next draw.

    void BeginFrame(GlDevice& d);
    bool WindowHolds(const GlDevice& d) const;
    void MoveBackBufferOffscreen(GlDevice& d);
    void CopyDepth(GlDevice& d, Home from, Home to);
    void WindowSize(int* width, int* height) const;
    // The draw framebuffer for the device's targets, with the automatic depth-stencil surface's
    // contents where they are read (depthUsed) unless the operation replaces them (depthReplaced).
    void BindTargets(GlDevice& d, bool depthUsed, bool depthReplaced);
    // Forgets what non-draw operations change behind the draw steps.
    void ForgetDrawSteps();
    // The draw framebuffer of a copy or fill into a colour target: the window's for the back
    // buffer drawn there (true), else the copy framebuffer with the target attached.
    bool BindCopyDestination(GlDevice& d, CoreSurface* surface);

    // The steps of a draw, in order.
    bool BlendOnCpu(const GlDevice& d, const std::vector<VertexElement>& elements, DrawCall& call);
    void ApplyRaster(const GlDevice& d);
    void ApplyBlend(const GlDevice& d);
    Program* ApplyProgram(const GlDevice& d, const std::vector<VertexElement>& elements);
    void ApplyFixedUniforms(const GlDevice& d, Program& p, bool preBlended);
    void ApplySamplers(GlDevice& d);
    void ApplyVertexInput(GlDevice& d, const std::vector<VertexElement>& elements,
                          const DrawCall& call, bool preBlended);
    HResult Submit(GlDevice& d, const DrawCall& call);
};

// ---- Creation ----

GlDevice::GlDevice(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                   uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps)
    : DeviceCore(direct3d, adapter, type, behaviorFlags, params, caps),
      impl_(std::make_unique<Impl>()) {}

HResult GlDevice::Create(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                         uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps,
                         DeviceCore** device) {
    // A failed start gives the device up through its reference count, so the destructor has to
    // cope with a missing window or context. The out pointer is written on success alone.
    auto* made = new GlDevice(direct3d, adapter, type, behaviorFlags, params, caps);
    HResult hr = made->Start();
    if (Failed(hr)) {
        made->Release();
        return hr;
    }
    *device = made;
    return kOk;
}

HResult GlDevice::Start() {
    Impl& m = *impl_;
    m.window = params_.deviceWindow ? SdlWindowOfHandle(params_.deviceWindow) : nullptr;
    // Without a window found for the handle the device makes a hidden one, as the GL context needs
    // a window.
    if (!m.window) {
        m.window = SDL_CreateWindow("Pelagon", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    static_cast<int>(params_.backBufferWidth),
                                    static_cast<int>(params_.backBufferHeight),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        m.ownWindow = true;
    }
    if (!m.window) {
        return kErrNotAvailable;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's framebuffer is asked for the back buffer's formats, so that frames can go
    // straight into it; without them it still serves the blit of the offscreen back buffer.
    const GlDepthFormat* depth =
        params_.enableAutoDepthStencil ? FindDepthFormat(params_.autoDepthStencilFormat) : nullptr;
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? static_cast<int>(depth->depthBits) : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth ? static_cast<int>(depth->stencilBits) : 0);
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) {
        // A second try with modest demands. The checks below measure the framebuffer actually
        // granted, so a lesser one merely sends frames through the offscreen texture.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        m.context = SDL_GL_CreateContext(m.window);
    }
    if (!m.context) {
        return kErrNotAvailable;
    }
    // The context must be current before epoxy can report a version or an extension.
    MakeCurrent();
    KeepLoadedLibrariesResident();
    if (epoxy_gl_version() < 30) {
        return kErrNotAvailable;
    }
    // Clip control entered core OpenGL in 4.5. ApplyRaster depends on it to draw offscreen targets
    // with the top row first.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        std::fprintf(stderr, "gfx: OpenGL without clip control is not supported\n");
        return kErrNotAvailable;
    }
    GLint doubleBuffered = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    m.windowCapable = doubleBuffered != 0 &&
                      WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                      WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                      WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
                      WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 8;
    m.windowDepthBits = WindowBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    m.windowStencilBits = WindowBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    m.forceOffscreen = OffscreenForced();
    // Empties the error queue, so that errors from the queries above are not taken for those of
    // later calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenFramebuffers(1, &m.drawFbo);
    glGenFramebuffers(1, &m.readFbo);
    glGenFramebuffers(1, &m.copyFbo);
    glGenFramebuffers(1, &m.depthFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m.depthFbo);
    // Draw and read buffers belong to the framebuffer object, so setting them once is enough. This
    // one holds depth without any colour attachment, hence GL_NONE.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, m.copyFbo);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenBuffers(1, &m.streamVertices);
    glGenBuffers(1, &m.streamIndices);
    glGenSamplers(static_cast<GLsizei>(kSamplerCount), m.samplers);
    SDL_GL_SetSwapInterval(params_.presentationInterval == PresentIntervalImmediate ? 0 : 1);
    if (!m.ownWindow && !params_.windowed) {
        // Full screen is the window over the whole desktop; the back buffer is scaled to it.
        SDL_SetWindowFullscreen(m.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return kOk;
}

GlDevice::~GlDevice() {
    // GL names can only be deleted with their context current. The order is resources, then the
    // context, then the window it was made for; after a failed start the context may be missing.
    if (impl_->context) {
        MakeCurrent();
    }
    DropBindings();
    if (BackBuffer()) {
        BackBuffer()->backend.reset();
    }
    if (AutoDepth()) {
        AutoDepth()->backend.reset();
    }
    Impl& m = *impl_;
    if (m.context) {
        m.programs.Release();
        glDeleteSamplers(static_cast<GLsizei>(kSamplerCount), m.samplers);
        glDeleteBuffers(1, &m.streamVertices);
        glDeleteBuffers(1, &m.streamIndices);
        glDeleteFramebuffers(1, &m.drawFbo);
        glDeleteFramebuffers(1, &m.readFbo);
        glDeleteFramebuffers(1, &m.copyFbo);
        glDeleteFramebuffers(1, &m.depthFbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    if (m.cursor) {
        SDL_FreeCursor(m.cursor);
    }
    if (m.context) {
        SDL_GL_DeleteContext(m.context);
    }
    if (m.ownWindow && m.window) {
        SDL_DestroyWindow(m.window);
    }
}

void GlDevice::MakeCurrent() {
    // A thread may switch between several contexts, so the hooks that issue GL commands start with
    // this call. The comparison spares a switch when the right context is already current.
    if (SDL_GL_GetCurrentContext() != impl_->context) {
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
    }
}

GlStateCache& GlDevice::Cache() {
    return impl_->cache;
}

// ---- Present paths and targets ----

void GlDevice::Impl::WindowSize(int* width, int* height) const {
    *width = 0;
    *height = 0;
    // Measured in pixels, which on high-density displays can be more than the window's size in
    // screen units.
    SDL_GL_GetDrawableSize(window, width, height);
}

void GlDevice::Impl::BeginFrame(GlDevice& d) {
    // Runs once a frame, until DoPresent or DoReset clears the flag, so the path stays the same
    // between two presents unless MoveBackBufferOffscreen changes it.
    if (frameStarted) {
        return;
    }
    frameStarted = true;
    const SurfaceDesc& back = d.BackBuffer()->Desc();
    int width = 0;
    int height = 0;
    WindowSize(&width, &height);
    // Direct drawing needs a one-to-one match, as nothing scales it afterwards. A back buffer of
    // 800x600 in a window of 1024x768 goes offscreen and is stretched by DoPresent.
    bool fits = windowCapable && !forceOffscreen && !offscreenUntilReset &&
                width == static_cast<int>(back.width) && height == static_cast<int>(back.height) &&
                (back.format == FmtA8R8G8B8 || back.format == FmtX8R8G8B8);
    // The window's depth buffer can stand in for the automatic surface when both bit counts agree;
    // otherwise precision or stencil would differ.
    if (fits && d.AutoDepth()) {
        const GlDepthFormat* f = FindDepthFormat(d.AutoDepth()->Desc().format);
        fits = f && static_cast<GLint>(f->depthBits) == windowDepthBits &&
               static_cast<GLint>(f->stencilBits) == windowStencilBits;
    }
    backHome = fits ? Home::Window : Home::Offscreen;
}

bool GlDevice::Impl::WindowHolds(const GlDevice& d) const {
    // The window's framebuffer has a single colour target here and a depth buffer of its own, and
    // other surfaces cannot be attached to it. Having no depth surface at all is fine.
    for (uint32_t i = 1; i < kMaxRenderTargets; ++i) {
        if (d.RenderTarget(i)) {
            return false;
        }
    }
    return !d.DepthStencil() || d.DepthStencil() == d.AutoDepth();
}

// Called by BindTargets when a draw or clear has targets the window cannot take. Depth contents
// are not moved here; BindTargets sees the changed home afterwards and lets CopyDepth follow if
// they are needed.
void GlDevice::Impl::MoveBackBufferOffscreen(GlDevice& d) {
    // The frame so far is copied into the offscreen back buffer, which serves until the next
    // Reset.
    CoreSurface* back = d.BackBuffer();
    const GLint w = static_cast<GLint>(back->Desc().width);
    const GLint h = static_cast<GLint>(back->Desc().height);
    cache.BindReadFramebuffer(0);
    glReadBuffer(GL_BACK);
    cache.AttachColor(GL_DRAW_FRAMEBUFFER, copyFbo, 0, TargetObject(&d, back)->texture, 0);
    // The scissor test applies to blits, so the last draw's rectangle would cut the copy.
    cache.Enable(GL_SCISSOR_TEST, false);
    cache.ColorMaskAll(0xF);
    // The destination rows run from h down to 0, which turns the picture over: window row 0 is the
    // bottom and lands in the texture's last row.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    backHome = Home::Offscreen;
    offscreenUntilReset = true;
    ForgetDrawSteps();
}

// Moves the automatic depth-stencil contents between their two homes, turning the rows over. Depth
// blits must use GL_NEAREST. The draw steps are forgotten because the scissor, the write masks and
// the bound framebuffer were changed here.
void GlDevice::Impl::CopyDepth(GlDevice& d, Home from, Home to) {
    CoreSurface* depth = d.AutoDepth();
    GlTarget* gl = TargetObject(&d, depth);
    const GLint w = static_cast<GLint>(depth->Desc().width);
    const GLint h = static_cast<GLint>(depth->Desc().height);
    int windowWidth = 0;
    int windowHeight = 0;
    WindowSize(&windowWidth, &windowHeight);
    const GLbitfield bits = GL_DEPTH_BUFFER_BIT | (gl->stencil ? GL_STENCIL_BUFFER_BIT : 0);
    cache.Enable(GL_SCISSOR_TEST, false);
    cache.DepthMask(true);
    cache.StencilMask(~0u);
    // The renderbuffer's first row is the top; the window's is the bottom.
    if (from == Home::Window && to == Home::Offscreen) {
        cache.BindReadFramebuffer(0);
        cache.AttachDepth(GL_DRAW_FRAMEBUFFER, depthFbo, gl->renderbuffer, gl->stencil);
        glBlitFramebuffer(0, 0, windowWidth, windowHeight, 0, h, w, 0, bits, GL_NEAREST);
    } else if (from == Home::Offscreen && to == Home::Window) {
        cache.AttachDepth(GL_READ_FRAMEBUFFER, depthFbo, gl->renderbuffer, gl->stencil);
        cache.BindDrawFramebuffer(0);
        glBlitFramebuffer(0, 0, w, h, 0, windowHeight, windowWidth, 0, bits, GL_NEAREST);
    }
    ForgetDrawSteps();
}

void GlDevice::Impl::ForgetDrawSteps() {
    // Copies, fills and blits alter the scissor, the write masks and the bound framebuffer, and
    // these two steps restore them. The blend, program, sampler and vertex steps are left
    // standing.
    rasterStep.Forget();
    targetsKnown = false;
}

bool GlDevice::Impl::BindCopyDestination(GlDevice& d, CoreSurface* surface) {
    // backHome may be stale until BeginFrame has run in this frame, so callers run that first when
    // the surface is the back buffer.
    if (surface == d.BackBuffer() && backHome == Home::Window) {
        cache.BindDrawFramebuffer(0);
        return true;
    }
    GLuint texture = 0;
    GLint level = 0;
    ColorAttachment(&d, surface, &texture, &level);
    cache.AttachColor(GL_DRAW_FRAMEBUFFER, copyFbo, 0, texture, level);
    return false;
}

void GlDevice::Impl::BindTargets(GlDevice& d, bool depthUsed, bool depthReplaced) {
    BeginFrame(d);
    bool toWindow = backHome == Home::Window && d.RenderTarget(0) == d.BackBuffer();
    // An extra target or another depth surface cannot join the window, so the frame moves
    // offscreen before anything is attached.
    if (toWindow && !WindowHolds(d)) {
        MoveBackBufferOffscreen(d);
        toWindow = false;
    }
    CoreSurface* depth = d.DepthStencil();
    // Depth contents move lazily, when a clear or draw uses them. A clear that replaces them all
    // merely changes the home and skips the copy; so does a surface that has no contents yet.
    if (depth && depth == d.AutoDepth() && depthUsed) {
        const Home wanted = toWindow ? Home::Window : Home::Offscreen;
        if (depthHome != wanted) {
            if (!depthReplaced && depthHome != Home::None) {
                CopyDepth(d, depthHome, wanted);
            }
            depthHome = wanted;
        }
    }
    // Moved runs before the shortcut is judged, so the stamp is recorded even when the path
    // changes. Unchanged attachments just need their framebuffer bound again.
    const bool moved = targetsStep.Moved(d, PartBit(StatePart::Targets));
    if (!moved && targetsKnown && toWindow == drawingToWindow) {
        cache.BindDrawFramebuffer(toWindow ? 0 : drawFbo);
        return;
    }
    targetsKnown = true;
    drawingToWindow = toWindow;
    if (toWindow) {
        cache.BindDrawFramebuffer(0);
        return;
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        CoreSurface* target = d.RenderTarget(i);
        GLuint texture = 0;
        GLint level = 0;
        if (target) {
            ColorAttachment(&d, target, &texture, &level);
            // One past the highest slot in use, so gaps stay inside the list: targets 0 and 2 give
            // 3. An empty slot attaches texture 0, which removes what an earlier draw left there.
            count = i + 1;
        }
        cache.AttachColor(GL_DRAW_FRAMEBUFFER, drawFbo, i, texture, level);
    }
    cache.DrawBuffers(drawFbo, count);
    GLuint renderbuffer = 0;
    bool stencil = false;
    if (depth) {
        GlTarget* gl = TargetObject(&d, depth);
        renderbuffer = gl->renderbuffer;
        stencil = gl->stencil;
    }
    cache.AttachDepth(GL_DRAW_FRAMEBUFFER, drawFbo, renderbuffer, stencil);
}

HResult GlDevice::DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) {
    MakeCurrent();
    Impl& m = *impl_;
    GlStateCache& c = m.cache;
    const bool depthUsed = (flags & (ClearZBuffer | ClearStencil)) != 0;
    // A clear of the whole automatic depth-stencil surface replaces what it held.
    bool depthReplaced = false;
    // Holds for a single rectangle that covers the whole surface. If the format has stencil bits,
    // stencil must be cleared too: a depth-only clear keeps the old stencil, which then has to be
    // copied along.
    if (depthUsed && AutoDepth() && (flags & ClearZBuffer) != 0 && rects.size() == 1) {
        const SurfaceDesc& desc = AutoDepth()->Desc();
        const bool stencilToo = (flags & ClearStencil) != 0 ||
                                FindDepthFormat(desc.format) == nullptr ||
                                FindDepthFormat(desc.format)->stencilBits == 0;
        const Rect& r = rects[0];
        depthReplaced = stencilToo && r.left == 0 && r.top == 0 &&
                        r.right == static_cast<int32_t>(desc.width) &&
                        r.bottom == static_cast<int32_t>(desc.height);
    }
    m.BindTargets(*this, depthUsed, depthReplaced);
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        // glClear obeys the write masks, so each buffer's mask is opened before the clear; a draw
        // that had switched depth writes off would otherwise block it.
        c.ClearColor(ColorToFloats(color));
        c.ColorMaskAll(0xF);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearZBuffer) {
        c.ClearDepth(z);
        c.DepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearStencil) {
        c.ClearStencil(static_cast<GLint>(stencil));
        c.StencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const GLint height = static_cast<GLint>(RenderTarget(0)->Desc().height);
    c.Enable(GL_SCISSOR_TEST, true);
    for (const Rect& r : rects) {
        // glClear ignores the viewport but honours the scissor, which confines it to each
        // rectangle. In a window 480 rows high, a rectangle from 10 to 30 starts at GL row 480 -
        // 30 = 450; offscreen it starts at row 10.
        c.Scissor(r.left, m.drawingToWindow ? height - r.bottom : r.top, r.Width(), r.Height());
        glClear(mask);
    }
    // The masks and the scissor are the draws' again.
    m.rasterStep.Forget();
    return kOk;
}

// ---- Drawing ----

bool GlDevice::Impl::BlendOnCpu(const GlDevice& d, const std::vector<VertexElement>& elements,
                                DrawCall& call) {
    const DeviceState& s = d.State();
    // With a vertex shader set nothing is blended here; this is for fixed-function draws. On false
    // the call is unchanged.
    if (s.vertexShader || !BlendingActive(s, elements)) {
        return false;
    }
    // Vertex blending runs on the CPU: the blended copy of stream 0 (in world space) draws
    // like vertices from user memory, with an identity world transform.
    const StreamBinding& b = s.streams[0];
    const uint8_t* source = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;
    // Counts from vertex 0 up to the last one the draw may read, so that indices and start
    // positions keep their meaning in the copy: minIndex 10 with 20 vertices gives 30.
    if (call.userVertices) {
        source = static_cast<const uint8_t*>(call.userVertices);
        stride = call.userStride;
        count =
            call.indexed ? call.minIndex + call.numVertices : call.startVertex + call.vertexCount;
    } else if (b.buffer && b.stride > 0) {
        // From a buffer, everything behind the stream offset is blended, whatever part the draw
        // uses, so the base vertex and indices still address the copy directly.
        source = b.buffer->Bytes().data() + b.offset;
        stride = b.stride;
        count = (b.buffer->Length() - b.offset) / b.stride;
    }
    if (!source || count == 0) {
        return false;
    }
    // The result lives in an Impl member, since the call points into it until ApplyVertexInput has
    // uploaded it.
    BlendVertices(s, elements, source, stride, count, &blended);
    call.userVertices = blended.data();
    call.userStride = stride;
    return true;
}

void GlDevice::Impl::ApplyRaster(const GlDevice& d) {
    const uint32_t parts =
        PartBit(StatePart::Raster) | PartBit(StatePart::Viewport) | PartBit(StatePart::Targets);
    // A switch between window and offscreen needs the whole step even with unmoved stamps, because
    // the rows count the other way.
    if (!rasterStep.Moved(d, parts) && rasterToWindow == drawingToWindow) {
        return;
    }
    rasterToWindow = drawingToWindow;
    const DeviceState& s = d.State();
    const auto& rs = s.renderStates;
    // The window's first row is the bottom: its rows count from there.
    const bool window = drawingToWindow;
    const GLint height = static_cast<GLint>(d.RenderTarget(0)->Desc().height);
    // The upper-left origin flips clip space, so that an offscreen texture gets its top row first.
    cache.ClipOrigin(window ? GL_LOWER_LEFT : GL_UPPER_LEFT);
    const Viewport& vp = s.viewport;
    const GLint vpY = static_cast<GLint>(vp.y);
    const GLint vpHeight = static_cast<GLint>(vp.height);
    // For a target 480 rows high, a viewport at y 100 with height 200 starts at GL row 480 - 300 =
    // 180 in the window and at row 100 offscreen.
    cache.Viewport(static_cast<GLint>(vp.x), window ? height - (vpY + vpHeight) : vpY,
                   static_cast<GLsizei>(vp.width), vpHeight);
    cache.DepthRange(vp.minZ, vp.maxZ);
    cache.Enable(GL_SCISSOR_TEST, rs[RsScissorTestEnable] != 0);
    if (rs[RsScissorTestEnable]) {
        const Rect& r = s.scissor;
        cache.Scissor(r.left, window ? height - r.bottom : r.top, r.Width(), r.Height());
    }
    // Direct3D's front faces are clockwise on screen; GL judges the winding as the picture
    // shows it, whichever the clip origin.
    cache.FrontFace(GL_CW);
    cache.Enable(GL_CULL_FACE, rs[RsCullMode] != CullNone);
    if (rs[RsCullMode] != CullNone) {
        // With clockwise fronts, counter-clockwise faces are GL's back faces, so culling those
        // means GL_BACK.
        cache.CullFace(rs[RsCullMode] == CullCcw ? GL_BACK : GL_FRONT);
    }
    cache.PolygonMode(GlPolygonMode(rs[RsFillMode]));
    const bool depth = d.DepthStencil() != nullptr && rs[RsZEnable] != ZbFalse;
    cache.Enable(GL_DEPTH_TEST, depth);
    if (depth) {
        cache.DepthFunc(GlCompare(rs[RsZFunc]));
    }
    cache.DepthMask(rs[RsZWriteEnable] != 0);
    // Float states are kept as bit patterns, hence BitsFloat. Direct3D's bias is an amount of
    // depth, GL's a count of smallest depth steps; 16777216 is 2^24, the steps of a 24-bit buffer,
    // so a bias of 0.0001 becomes about 1678.
    const bool bias = rs[RsDepthBias] != 0 || rs[RsSlopeScaleDepthBias] != 0;
    cache.Enable(GL_POLYGON_OFFSET_FILL, bias);
    if (bias) {
        cache.PolygonOffset(BitsFloat(rs[RsSlopeScaleDepthBias]),
                            BitsFloat(rs[RsDepthBias]) * 16777216.0f);
    }
    const bool stencil = rs[RsStencilEnable] != 0 && d.DepthStencil() != nullptr;
    cache.Enable(GL_STENCIL_TEST, stencil);
    if (stencil) {
        const GLint ref = static_cast<GLint>(rs[RsStencilRef]);
        const GLenum front = GlCompare(rs[RsStencilFunc]);
        const GLenum frontFail = GlStencilOp(rs[RsStencilFail]);
        const GLenum frontZFail = GlStencilOp(rs[RsStencilZFail]);
        const GLenum frontPass = GlStencilOp(rs[RsStencilPass]);
        cache.StencilFunc(GL_FRONT, front, ref, rs[RsStencilMask]);
        cache.StencilOp(GL_FRONT, frontFail, frontZFail, frontPass);
        // Counter-clockwise faces are the back faces, with states of their own in two-sided
        // mode.
        const bool twoSided = rs[RsTwoSidedStencilMode] != 0;
        // Outside two-sided mode the back faces repeat the front values, because GL keeps both
        // sides separately. Reference and masks are shared by both sides.
        cache.StencilFunc(GL_BACK, twoSided ? GlCompare(rs[RsCcwStencilFunc]) : front, ref,
                          rs[RsStencilMask]);
        cache.StencilOp(GL_BACK, twoSided ? GlStencilOp(rs[RsCcwStencilFail]) : frontFail,
                        twoSided ? GlStencilOp(rs[RsCcwStencilZFail]) : frontZFail,
                        twoSided ? GlStencilOp(rs[RsCcwStencilPass]) : frontPass);
        cache.StencilMask(rs[RsStencilWriteMask]);
    }
    static const RenderStateType kWriteMasks[] = {RsColorWriteEnable, RsColorWriteEnable1,
                                                  RsColorWriteEnable2, RsColorWriteEnable3};
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        cache.ColorMask(i, rs[kWriteMasks[i]] & 0xF);
    }
}

void GlDevice::Impl::ApplyBlend(const GlDevice& d) {
    if (!blendStep.Moved(d, PartBit(StatePart::Blend))) {
        return;
    }
    const auto& rs = d.State().renderStates;
    cache.Enable(GL_BLEND, rs[RsAlphaBlendEnable] != 0);
    if (!rs[RsAlphaBlendEnable]) {
        return;
    }
    GLenum src = GlBlendFactor(rs[RsSrcBlend]);
    GLenum dst = GlBlendFactor(rs[RsDestBlend]);
    // These two source modes settle both factors and override RsDestBlend; the inverse one swaps
    // source alpha and its complement.
    if (rs[RsSrcBlend] == BlendBothSrcAlpha) {
        dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[RsSrcBlend] == BlendBothInvSrcAlpha) {
        src = GL_ONE_MINUS_SRC_ALPHA;
        dst = GL_SRC_ALPHA;
    }
    if (rs[RsSeparateAlphaBlendEnable]) {
        cache.BlendFunc(src, dst, GlBlendFactor(rs[RsSrcBlendAlpha]),
                        GlBlendFactor(rs[RsDestBlendAlpha]));
        cache.BlendEquation(GlBlendEquation(rs[RsBlendOp]), GlBlendEquation(rs[RsBlendOpAlpha]));
    } else {
        cache.BlendFunc(src, dst, src, dst);
        cache.BlendEquation(GlBlendEquation(rs[RsBlendOp]), GlBlendEquation(rs[RsBlendOp]));
    }
    cache.BlendColor(ColorToFloats(rs[RsBlendFactor]));
}

Program* GlDevice::Impl::ApplyProgram(const GlDevice& d,
                                      const std::vector<VertexElement>& elements) {
    // The lookup is repeated when the program part of the state moves; otherwise the kept pointer
    // is used, which needs ProgramCache to leave its entries where they are.
    if (programStep.Moved(d, PartBit(StatePart::Program)) || !program) {
        const DeviceState& s = d.State();
        CoreShader* vs = s.vertexShader.Get();
        CoreShader* ps = s.pixelShader.Get();
        ProgramKey key;
        key.key = MakeFixedFunctionKey(s, elements);
        // Id 0 and stage 0 stand for no shader of that kind. The fixed-function key is filled in
        // either way.
        key.vertexShader = vs ? vs->Id() : 0;
        key.pixelShader = ps ? ps->Id() : 0;
        const GLuint vertexStage = vs ? static_cast<GlShaderStage*>(vs->backend.get())->name : 0;
        const GLuint pixelStage = ps ? static_cast<GlShaderStage*>(ps->backend.get())->name : 0;
        program = &programs.Find(cache, key, vertexStage, pixelStage);
    }
    // A program without a GL name cannot draw; DoDraw turns the null into kErrInvalidCall.
    if (program->name == 0) {
        return nullptr;
    }
    cache.UseProgram(program->name);
    return program;
}

void GlDevice::Impl::ApplyFixedUniforms(const GlDevice& d, Program& p, bool preBlended) {
    const DeviceState& s = d.State();
    const auto& rs = s.renderStates;
    // Uniform values belong to the program object, so each program remembers the stamps it was
    // last sent. Switching back to a program then sends just what changed meanwhile. A location
    // below 0 marks a uniform the program does not have.
    const auto& at = p.fixed;
    Program::Sent& sent = p.sent;
    const uint64_t world = d.Stamp(StatePart::World);
    const uint64_t view = d.Stamp(StatePart::View);
    const Matrix16& viewMatrix = s.transforms[static_cast<size_t>(TransformSlot(TsView))];
    if ((at[FuWorldView] >= 0 || at[FuNormalMatrix] >= 0) &&
        (sent.world != world || sent.view != view || sent.preBlended != preBlended)) {
        sent.world = world;
        sent.view = view;
        sent.preBlended = preBlended;
        const Matrix16& worldMatrix = s.transforms[static_cast<size_t>(TransformSlot(TsWorld))];
        // Blended vertices are already in world space, so the view matrix alone remains.
        // preBlended is among the compared values because it changes the matrix without moving the
        // world or view stamp.
        const Matrix16 worldView = preBlended ? viewMatrix : Multiply(worldMatrix, viewMatrix);
        if (at[FuWorldView] >= 0) {
            // GL_FALSE leaves the row-major floats as they are; GLSL reads them as columns, which
            // gives the transpose that matrix * vector needs.
            glUniformMatrix4fv(at[FuWorldView], 1, GL_FALSE, worldView.data());
        }
        if (at[FuNormalMatrix] >= 0) {
            const std::array<float, 9> normal = NormalMatrix(worldView);
            glUniformMatrix3fv(at[FuNormalMatrix], 1, GL_FALSE, normal.data());
        }
    }
    const uint64_t projection = d.Stamp(StatePart::Projection);
    if (at[FuProjection] >= 0 && sent.projection != projection) {
        sent.projection = projection;
        const Matrix16& m = s.transforms[static_cast<size_t>(TransformSlot(TsProjection))];
        glUniformMatrix4fv(at[FuProjection], 1, GL_FALSE, m.data());
    }
    const uint64_t viewport = d.Stamp(StatePart::Viewport);
    if (at[FuViewport] >= 0 && sent.viewport != viewport) {
        sent.viewport = viewport;
        const Viewport& vp = s.viewport;
        glUniform4f(at[FuViewport], static_cast<float>(vp.x), static_cast<float>(vp.y),
                    static_cast<float>(vp.width), static_cast<float>(vp.height));
    }
    const uint64_t uniforms = d.Stamp(StatePart::FixedUniforms);
    // One stamp covers these five uniforms, so a change in any of them sends all that the program
    // has.
    if (sent.uniforms != uniforms) {
        sent.uniforms = uniforms;
        if (at[FuAmbient] >= 0) {
            glUniform4fv(at[FuAmbient], 1, ColorToFloats(rs[RsAmbient]).data());
        }
        if (at[FuFog] >= 0) {
            glUniform4f(at[FuFog], BitsFloat(rs[RsFogStart]), BitsFloat(rs[RsFogEnd]),
                        BitsFloat(rs[RsFogDensity]), 0.0f);
        }
        if (at[FuFogColor] >= 0) {
            glUniform4fv(at[FuFogColor], 1, ColorToFloats(rs[RsFogColor]).data());
        }
        if (at[FuAlphaRef] >= 0) {
            // Sent as 0..255, since the generated alpha test scales the fragment's alpha to that
            // range.
            glUniform1f(at[FuAlphaRef], static_cast<float>(rs[RsAlphaRef] & 0xFF));
        }
        if (at[FuTextureFactor] >= 0) {
            glUniform4fv(at[FuTextureFactor], 1, ColorToFloats(rs[RsTextureFactor]).data());
        }
    }
    const uint64_t material = d.Stamp(StatePart::Material);
    if (at[FuMaterial] >= 0 && sent.material != material) {
        sent.material = material;
        const Material& mat = s.material;
        const float values[20] = {mat.diffuse.r,  mat.diffuse.g,  mat.diffuse.b,  mat.diffuse.a,
                                  mat.ambient.r,  mat.ambient.g,  mat.ambient.b,  mat.ambient.a,
                                  mat.specular.r, mat.specular.g, mat.specular.b, mat.specular.a,
                                  mat.emissive.r, mat.emissive.g, mat.emissive.b, mat.emissive.a,
                                  mat.power,      0.0f,           0.0f,           0.0f};
        glUniform4fv(at[FuMaterial], 5, values);
    }
    const uint64_t lights = d.Stamp(StatePart::Lights);
    // Lights are sent in view space, so a moved camera outdates them too. lightsView is separate
    // from sent.view, which the matrix block above may already have updated.
    if (at[FuLights] >= 0 && (sent.lights != lights || sent.lightsView != view)) {
        sent.lights = lights;
        sent.lightsView = view;
        // Only the lights that are on, which the stage reads.
        float values[kMaxFixedLights * kLightVec4s * 4] = {};
        uint32_t count = 0;
        LightUniforms(s, viewMatrix, values, &count);
        if (count > 0) {
            glUniform4fv(at[FuLights], static_cast<GLsizei>(count * kLightVec4s), values);
        }
    }
}

void GlDevice::Impl::ApplySamplers(GlDevice& d) {
    const bool moved = samplersStep.Moved(d, PartBit(StatePart::Textures));
    const DeviceState& s = d.State();
    for (uint32_t i = 0; i < kSamplerCount; ++i) {
        CoreTexture* texture = s.textures[i].Get();
        // The shared stamp says that some texture or sampler state moved; the stamp of each unit
        // then tells which one.
        const bool stageMoved = moved && samplerSeen[i] != d.SamplerStamp(i);
        if (!texture) {
            if (stageMoved && i < kTextureStageCount) {
                cache.BindTexture(i, 0);
            }
            samplerSeen[i] = d.SamplerStamp(i);
            continue;
        }
        // Every draw: the texture's levels may have been written since the last one.
        cache.BindTexture(i, UploadTexture(&d, texture, static_cast<int>(i)));
        if (!stageMoved) {
            continue;
        }
        samplerSeen[i] = d.SamplerStamp(i);
        const auto& ss = s.samplers[i];
        GlStateCache::SamplerValues v;
        v.minFilter = GlMinFilter(ss[SampMinFilter], ss[SampMipFilter], texture->GetLevelCount());
        v.magFilter = GlMagFilter(ss[SampMagFilter]);
        v.wrapS = GlAddress(ss[SampAddressU]);
        v.wrapT = GlAddress(ss[SampAddressV]);
        v.border = ColorToFloats(ss[SampBorderColor]);
        v.lodBias = BitsFloat(ss[SampMipMapLodBias]);
        // The Direct3D state names the most detailed level allowed: 2 keeps levels 0 and 1 out of
        // use.
        v.minLod = static_cast<float>(ss[SampMaxMipLevel]);
        // A sampler object overrides the texture's own filter and wrap settings, so one texture
        // can sit on two units with different settings.
        cache.SetSampler(i, samplers[i], v);
        cache.BindSampler(i, samplers[i]);
    }
}

void GlDevice::Impl::ApplyVertexInput(GlDevice& d, const std::vector<VertexElement>& elements,
                                      const DrawCall& call, bool preBlended) {
    const DeviceState& s = d.State();
    const bool fromUser = call.userVertices != nullptr;
    if (fromUser) {
        // The upload starts at vertex 0, as the start position or the indices of the draw still
        // count from there.
        const uint32_t vertices =
            call.indexed ? call.minIndex + call.numVertices : call.startVertex + call.vertexCount;
        const uint32_t bytes =
            preBlended ? static_cast<uint32_t>(blended.size()) : vertices * call.userStride;
        cache.BindArrayBuffer(streamVertices);
        // Fresh storage at each draw lets the driver keep the old data for draws still in flight.
        glBufferData(GL_ARRAY_BUFFER, bytes, call.userVertices, GL_STREAM_DRAW);
    }
    // Attribute pointers hold a buffer and a stride, so they are also set again when the source
    // switches between user memory and buffers or the user stride changes.
    const bool layoutMoved = vertexStep.Moved(d, PartBit(StatePart::VertexInput)) ||
                             fromUser != vertexFromUser ||
                             (fromUser && call.userStride != vertexUserStride);
    vertexFromUser = fromUser;
    vertexUserStride = call.userStride;
    uint32_t fed = 0; // Attribute locations an element feeds, a bit each.
    for (const VertexElement& e : elements) {
        const int location = AttributeFor(e);
        const GlAttribFormat* f = FindAttribFormat(e.type);
        // Elements with no attribute or no GL format are passed over, and of two elements for one
        // location the first wins.
        if (location < 0 || !f || (fed & (1u << location)) != 0) {
            continue;
        }
        fed |= 1u << location;
        GLuint buffer = streamVertices;
        uint32_t stride = call.userStride;
        size_t offset = e.offset;
        // User memory replaces stream 0 alone; other streams still come from their buffers.
        if (!fromUser || e.stream != 0) {
            // Every draw: what was written to the buffer since the last one goes up.
            const StreamBinding& b = s.streams[e.stream];
            buffer = UploadBuffer(&d, b.buffer.Get());
            stride = b.stride;
            offset += b.offset;
        }
        if (layoutMoved) {
            cache.AttribPointer(static_cast<GLuint>(location), buffer, f->size, f->type,
                                f->normalized, static_cast<GLsizei>(stride), offset);
        }
    }
    if (!layoutMoved) {
        return;
    }
    // An attribute without an element takes a constant, so that it does not keep reading through
    // the pointer of an earlier layout.
    for (uint32_t i = 0; i < AttribCount; ++i) {
        if ((fed & (1u << i)) == 0) {
            cache.AttribConstant(i, DefaultAttribute(i));
        }
    }
}

HResult GlDevice::Impl::Submit(GlDevice& d, const DrawCall& call) {
    const GLenum mode = GlPrimitive(call.type);
    if (!call.indexed) {
        glDrawArrays(mode, static_cast<GLint>(call.startVertex),
                     static_cast<GLsizei>(call.vertexCount));
        return kOk;
    }
    size_t indexSize = 2;
    if (call.userIndices) {
        indexSize = call.userIndexFormat == FmtIndex32 ? 4 : 2;
        cache.BindElementBuffer(streamIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, call.vertexCount * indexSize, call.userIndices,
                     GL_STREAM_DRAW);
    } else {
        CoreIndexBuffer* ib = d.State().indices.Get();
        UploadIndices(&d, ib);
        indexSize = ib->IndexSize();
    }
    // With an element buffer bound, the pointer argument is a byte offset: start index 6 with
    // 16-bit indices is 12. GL adds baseVertex to each index after reading it.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.vertexCount),
                             indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(call.startIndex * indexSize),
                             call.baseVertex);
    return kOk;
}

HResult GlDevice::DoDraw(const DrawCall& original) {
    MakeCurrent();
    Impl& m = *impl_;
    const DeviceState& s = State();
    const std::vector<VertexElement>& elements = CurrentElements();
    DrawCall call = original;
    const bool preBlended = m.BlendOnCpu(*this, elements, call);
    // Stencil shares the surface with depth, so a stencil-only draw also needs the contents in
    // place.
    const bool depthUsed =
        s.renderStates[RsZEnable] != ZbFalse || s.renderStates[RsStencilEnable] != 0;
    // The targets precede the raster step, which needs to know whether the rows count from the
    // bottom.
    m.BindTargets(*this, depthUsed, false);
    m.ApplyRaster(*this);
    m.ApplyBlend(*this);
    Program* program = m.ApplyProgram(*this, elements);
    if (!program) {
        return kErrInvalidCall;
    }
    // glUniform calls write to the program in use, so these have to follow ApplyProgram.
    m.ApplyFixedUniforms(*this, *program, preBlended);
    SendUserUniforms(program->name, s.vertexShader.Get(), program->vertex);
    SendUserUniforms(program->name, s.pixelShader.Get(), program->pixel);
    m.ApplySamplers(*this);
    m.ApplyVertexInput(*this, elements, call, preBlended);
    return m.Submit(*this, call);
}

// ---- Shaders ----

HResult GlDevice::DoCompileShader(CoreShader* shader) {
    MakeCurrent();
    std::string log;
    GLuint name = CompileStage(shader->IsVertexStage() ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                               shader->Source(), &log);
    shader->SetLog(log);
    if (!name) {
        std::fprintf(stderr, "gfx: shader does not compile:\n%s\n", log.c_str());
        return kFail;
    }
    // The shader owns its stage through backend, and ApplyProgram reads the name from there. A
    // failed compile leaves backend as it was.
    auto stage = std::make_unique<GlShaderStage>();
    stage->device = this;
    stage->name = name;
    shader->backend = std::move(stage);
    return kOk;
}

// ---- Present, readback, copies ----

HResult GlDevice::DoPresent() {
    MakeCurrent();
    Impl& m = *impl_;
    GlStateCache& c = m.cache;
    // A present with nothing drawn must choose a path too. Frames drawn in the window just need
    // the swap.
    m.BeginFrame(*this);
    if (m.backHome != Home::Window) {
        CoreSurface* back = BackBuffer();
        c.AttachColor(GL_READ_FRAMEBUFFER, m.readFbo, 0, TargetObject(this, back)->texture, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        c.BindDrawFramebuffer(0);
        int w = 0;
        int h = 0;
        m.WindowSize(&w, &h);
        c.Enable(GL_SCISSOR_TEST, false);
        c.ColorMaskAll(0xF);
        // The back buffer's first row is the top; the window's is the bottom.
        glBlitFramebuffer(0, 0, static_cast<GLint>(back->Desc().width),
                          static_cast<GLint>(back->Desc().height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        m.ForgetDrawSteps();
    }
    SDL_GL_SwapWindow(m.window);
    // The next frame picks its path afresh, so a resized window is noticed there.
    m.frameStarted = false;
    return kOk;
}

HResult GlDevice::DoReadTarget(CoreSurface* target, CoreSurface* destination) {
    MakeCurrent();
    Impl& m = *impl_;
    const GlFormat* f = FindGlFormat(target->Desc().format);
    PixelStore* store = destination->Store();
    // The destination must have memory to write to, and the target a format whose pixels
    // glReadPixels can deliver uncompressed.
    if (!f || f->compressed || !store) {
        return kErrInvalidCall;
    }
    const bool fromWindow = target == BackBuffer() && m.backHome == Home::Window;
    if (fromWindow) {
        m.cache.BindReadFramebuffer(0);
        glReadBuffer(GL_BACK);
    } else {
        GLuint texture = 0;
        GLint level = 0;
        ColorAttachment(this, target, &texture, &level);
        m.cache.AttachColor(GL_READ_FRAMEBUFFER, m.readFbo, 0, texture, level);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL wants the row length in pixels: a pitch of 2560 bytes at 4 bytes a pixel gives 640. It
    // goes back to 0 afterwards, GL's default of rows as long as the image is wide.
    glPixelStorei(GL_PACK_ROW_LENGTH,
                  static_cast<GLint>(store->pitch / BytesPerPixel(store->format)));
    glReadPixels(0, 0, static_cast<GLsizei>(store->width), static_cast<GLsizei>(store->height),
                 f->dataFormat, f->dataType, store->bytes.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (fromWindow) {
        FlipRows(*store);
    }
    // The X byte has no defined content; 0xFF makes the copy opaque for code that reads it as
    // alpha.
    if (store->format == FmtX8R8G8B8) {
        for (uint32_t y = 0; y < store->height; ++y) {
            for (uint32_t x = 0; x < store->width; ++x) {
                store->bytes[static_cast<size_t>(y) * store->pitch + x * 4 + 3] = 0xFF;
            }
        }
    }
    return kOk;
}

HResult GlDevice::DoStretch(CoreSurface* source, const Rect& sourceRect, CoreSurface* dest,
                            const Rect& destRect, TextureFilter filter) {
    MakeCurrent();
    Impl& m = *impl_;
    GlStateCache& c = m.cache;
    if (!dest->IsTarget()) {
        return kErrInvalidCall;
    }
    if (dest == BackBuffer()) {
        m.BeginFrame(*this);
    }
    // Rows of a rectangle as the framebuffer it is in counts them: the window's count from the
    // bottom.
    auto rows = [this, &m](CoreSurface* surface, const Rect& r, GLint* y0, GLint* y1) {
        // For a window 480 rows high, rows 10 to 30 become y0 = 470 and y1 = 450. The reversed
        // order makes the blit turn the picture over when only one side is the window, and cancels
        // out when both are.
        const bool window = surface == BackBuffer() && m.backHome == Home::Window;
        const GLint height = static_cast<GLint>(surface->Desc().height);
        *y0 = window ? height - r.top : r.top;
        *y1 = window ? height - r.bottom : r.bottom;
        return window;
    };
    GLuint temp = 0;
    GLint srcY0 = 0;
    GLint srcY1 = 0;
    if (rows(source, sourceRect, &srcY0, &srcY1)) {
        c.BindReadFramebuffer(0);
        glReadBuffer(GL_BACK);
    } else {
        GLuint srcTexture = 0;
        GLint srcLevel = 0;
        if (source->IsTarget()) {
            ColorAttachment(this, source, &srcTexture, &srcLevel);
        } else {
            // A CPU surface goes up through a scratch texture.
            PixelStore* store = source->Store();
            const GlFormat* f = FindGlFormat(source->Desc().format);
            if (!store || !f || f->compressed) {
                return kErrInvalidCall;
            }
            glGenTextures(1, &temp);
            c.BindTextureForUpdate(temp);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          static_cast<GLint>(store->pitch / BytesPerPixel(store->format)));
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f->internalFormat),
                         static_cast<GLsizei>(store->width), static_cast<GLsizei>(store->height), 0,
                         f->dataFormat, f->dataType, store->bytes.data());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            srcTexture = temp;
        }
        c.AttachColor(GL_READ_FRAMEBUFFER, m.readFbo, 0, srcTexture, srcLevel);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    GLint dstY0 = 0;
    GLint dstY1 = 0;
    rows(dest, destRect, &dstY0, &dstY1);
    m.BindCopyDestination(*this, dest);
    c.Enable(GL_SCISSOR_TEST, false);
    c.ColorMaskAll(0xF);
    // TexfLinear and the filters above it blend neighbouring pixels; lower ones take the nearest.
    glBlitFramebuffer(sourceRect.left, srcY0, sourceRect.right, srcY1, destRect.left, dstY0,
                      destRect.right, dstY1, GL_COLOR_BUFFER_BIT,
                      filter >= TexfLinear ? GL_LINEAR : GL_NEAREST);
    if (temp) {
        glDeleteTextures(1, &temp);
        // GL may hand the same name out again, so the cache must not go on believing that it is
        // bound.
        c.ForgetTexture(temp);
    }
    m.ForgetDrawSteps();
    return kOk;
}

HResult GlDevice::DoColorFillTarget(CoreSurface* surface, const Rect& rect, uint32_t color) {
    MakeCurrent();
    Impl& m = *impl_;
    GlStateCache& c = m.cache;
    if (surface == BackBuffer()) {
        m.BeginFrame(*this);
    }
    // The framebuffer chosen decides how rows are counted for the scissor, which confines the
    // clear to the rectangle.
    const bool window = m.BindCopyDestination(*this, surface);
    const GLint height = static_cast<GLint>(surface->Desc().height);
    c.ClearColor(ColorToFloats(color));
    c.ColorMaskAll(0xF);
    c.Enable(GL_SCISSOR_TEST, true);
    c.Scissor(rect.left, window ? height - rect.bottom : rect.top, rect.Width(), rect.Height());
    glClear(GL_COLOR_BUFFER_BIT);
    m.ForgetDrawSteps();
    return kOk;
}

HResult GlDevice::DoReset(const PresentParameters& params) {
    MakeCurrent();
    Impl& m = *impl_;
    // New sizes: the implicit targets get new storage on their next use, and the next frame
    // chooses its way again.
    BackBuffer()->backend.reset();
    if (AutoDepth()) {
        AutoDepth()->backend.reset();
    }
    m.frameStarted = false;
    // Lets frames go straight into the window again if it fits the new sizes. The context and
    // programs survive a reset; what depends on sizes is renewed.
    m.offscreenUntilReset = false;
    m.backHome = Home::None;
    m.depthHome = Home::None;
    m.ForgetDrawSteps();
    // The application's window is not resized to the back buffer; it merely enters or leaves full
    // screen.
    if (m.ownWindow) {
        SDL_SetWindowSize(m.window, static_cast<int>(params.backBufferWidth),
                          static_cast<int>(params.backBufferHeight));
    } else {
        SDL_SetWindowFullscreen(m.window, params.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_GL_SetSwapInterval(params.presentationInterval == PresentIntervalImmediate ? 0 : 1);
    return kOk;
}

// ---- Cursor ----

HResult GlDevice::DoSetCursor(uint32_t hotX, uint32_t hotY, CoreSurface* bitmap) {
    PixelStore* store = bitmap->Store();
    // The SDL surface borrows the store's bytes without copying them. It can be freed as soon as
    // the cursor is made, since SDL copies the picture.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
        store->bytes.data(), static_cast<int>(store->width), static_cast<int>(store->height), 32,
        static_cast<int>(store->pitch), SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
        return kErrInvalidCall;
    }
    SDL_Cursor* cursor =
        SDL_CreateColorCursor(image, static_cast<int>(hotX), static_cast<int>(hotY));
    SDL_FreeSurface(image);
    if (!cursor) {
        return kErrInvalidCall;
    }
    // The old cursor goes only after the new one exists, so a failure above keeps the current
    // pointer.
    if (impl_->cursor) {
        SDL_FreeCursor(impl_->cursor);
    }
    impl_->cursor = cursor;
    if (CursorShown()) {
        SDL_SetCursor(cursor);
    }
    return kOk;
}

void GlDevice::DoShowCursor(bool show) {
    // Until DoSetCursor has stored a cursor, the pointer SDL already uses is shown.
    if (show && impl_->cursor) {
        SDL_SetCursor(impl_->cursor);
    }
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void GlDevice::DoCursorPosition(int32_t x, int32_t y) {
    // The device cursor is the system pointer, which already sits where the mouse is.
}

} // namespace platform::gfx
