#include "platform/gfx/GlDevice.h"

#include "platform/gfx/GlLibraries.h"
#include "platform/gfx/GlWindowSeam.h"
#include "platform/gfx/PixelFormats.h"
#include "platform/gfx/ShaderInterface.h"
#include "platform/gfx/VertexBlend.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform::gfx {

namespace {

// ---- Translation tables ----

struct GlFormat {
    Format format;
    GLenum internalFormat;
    GLenum dataFormat;
    GLenum dataType;
    bool compressed;
    // Swizzle of the sampled green, blue and alpha channels (0: as stored).
    GLenum swizzleG, swizzleB, swizzleA;
};

const GlFormat kGlFormats[] = {
    {FmtA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, 0, 0, 0},
    {FmtX8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, 0, 0, GL_ONE},
    {FmtR5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, 0, 0, 0},
    {FmtX1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, 0, 0, GL_ONE},
    {FmtA1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, 0, 0, 0},
    {FmtA4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, 0, 0, 0},
    {FmtR32F, GL_R32F, GL_RED, GL_FLOAT, false, GL_ONE, GL_ONE, GL_ONE},
    {FmtDxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, 0, 0, 0},
    {FmtDxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, 0, 0, 0},
    {FmtDxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, 0, 0, 0},
};

const GlFormat* FindGlFormat(Format format) {
    for (const GlFormat& f : kGlFormats) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

struct GlDepthFormat {
    Format format;
    GLenum internalFormat;
    bool stencil;
};

const GlDepthFormat kGlDepthFormats[] = {
    {FmtD16, GL_DEPTH_COMPONENT16, false},
    {FmtD24X8, GL_DEPTH_COMPONENT24, false},
    {FmtD24S8, GL_DEPTH24_STENCIL8, true},
    {FmtD32, GL_DEPTH_COMPONENT32, false},
};

const GlDepthFormat* FindDepthFormat(Format format) {
    for (const GlDepthFormat& f : kGlDepthFormats) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

// Indexed by the Direct3D value.
const GLenum kCompare[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                           GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kBlend[] = {GL_ONE,
                         GL_ZERO,
                         GL_ONE,
                         GL_SRC_COLOR,
                         GL_ONE_MINUS_SRC_COLOR,
                         GL_SRC_ALPHA,
                         GL_ONE_MINUS_SRC_ALPHA,
                         GL_DST_ALPHA,
                         GL_ONE_MINUS_DST_ALPHA,
                         GL_DST_COLOR,
                         GL_ONE_MINUS_DST_COLOR,
                         GL_SRC_ALPHA_SATURATE,
                         GL_SRC_ALPHA,
                         GL_ONE_MINUS_SRC_ALPHA,
                         GL_CONSTANT_COLOR,
                         GL_ONE_MINUS_CONSTANT_COLOR};
const GLenum kBlendOp[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                           GL_MIN,      GL_MAX};
const GLenum kStencilOp[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kAddress[] = {GL_REPEAT,        GL_REPEAT,          GL_MIRRORED_REPEAT,
                           GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
const GLenum kPrimitive[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                             GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

template <size_t N> GLenum Lookup(const GLenum (&table)[N], uint32_t value) {
    return value < N ? table[value] : table[0];
}

struct GlAttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Indexed by the declaration type.
const GlAttribFormat kAttribFormats[] = {
    {1, GL_FLOAT, GL_FALSE},
    {2, GL_FLOAT, GL_FALSE},
    {3, GL_FLOAT, GL_FALSE},
    {4, GL_FLOAT, GL_FALSE},
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},
    {4, GL_UNSIGNED_BYTE, GL_FALSE},
    {2, GL_SHORT, GL_FALSE},
    {4, GL_SHORT, GL_FALSE},
    {4, GL_UNSIGNED_BYTE, GL_TRUE},
    {2, GL_SHORT, GL_TRUE},
    {4, GL_SHORT, GL_TRUE},
    {2, GL_UNSIGNED_SHORT, GL_TRUE},
    {4, GL_UNSIGNED_SHORT, GL_TRUE},
    {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},
    {4, GL_INT_2_10_10_10_REV, GL_TRUE},
    {2, GL_HALF_FLOAT, GL_FALSE},
    {4, GL_HALF_FLOAT, GL_FALSE},
};

int AttributeFor(const VertexElement& e) {
    switch (e.usage) {
    case DeclUsagePosition:
    case DeclUsagePositionT:
        return e.usageIndex == 0 ? static_cast<int>(AttribPosition) : -1;
    case DeclUsageBlendWeight:
        return e.usageIndex == 0 ? static_cast<int>(AttribBlendWeight) : -1;
    case DeclUsageBlendIndices:
        return e.usageIndex == 0 ? static_cast<int>(AttribBlendIndices) : -1;
    case DeclUsageNormal:
        return e.usageIndex == 0 ? static_cast<int>(AttribNormal) : -1;
    case DeclUsageColor:
        return e.usageIndex < 2 ? static_cast<int>(AttribColor0 + e.usageIndex) : -1;
    case DeclUsageTangent:
        return e.usageIndex == 0 ? static_cast<int>(AttribTangent) : -1;
    case DeclUsageBinormal:
        return e.usageIndex == 0 ? static_cast<int>(AttribBinormal) : -1;
    case DeclUsageTexCoord:
        return e.usageIndex < 8 ? static_cast<int>(AttribTexCoord0 + e.usageIndex) : -1;
    default:
        return -1;
    }
}

const char* kAttributeNames[AttribCount] = {
    "a_position",  "a_blendWeight", "a_blendIndices", "a_normal",    "a_color0",    "a_color1",
    "a_tangent",   "a_binormal",    "a_texcoord0",    "a_texcoord1", "a_texcoord2", "a_texcoord3",
    "a_texcoord4", "a_texcoord5",   "a_texcoord6",    "a_texcoord7"};

void ColorToFloats(uint32_t argb, float* out) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

// ---- Back-end objects ----

struct GlTexture : BackendObject {
    GlDevice* device = nullptr;
    GLuint name = 0;
    std::vector<uint64_t> uploaded; // Store version per level.
    ~GlTexture() override {
        device->MakeCurrent();
        glDeleteTextures(1, &name);
    }
};

struct GlBuffer : BackendObject {
    GlDevice* device = nullptr;
    GLuint name = 0;
    ~GlBuffer() override {
        device->MakeCurrent();
        glDeleteBuffers(1, &name);
    }
};

// Pixels of a standalone or implicit target: a texture for colour, a renderbuffer for depth.
struct GlTarget : BackendObject {
    GlDevice* device = nullptr;
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    bool stencil = false;
    ~GlTarget() override {
        device->MakeCurrent();
        glDeleteTextures(1, &texture);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
};

struct GlShaderStage : BackendObject {
    GlDevice* device = nullptr;
    GLuint name = 0;
    ~GlShaderStage() override {
        device->MakeCurrent();
        glDeleteShader(name);
    }
};

struct Program {
    GLuint name = 0;
    // Locations of the fixed-function uniforms (-1 when unused).
    GLint worldView = -1, projection = -1, normalMatrix = -1, viewport = -1, ambient = -1,
          material = -1, lights = -1, fog = -1, fogColor = -1, alphaRef = -1, textureFactor = -1;
    // Per user stage: location and sent version per uniform handle.
    struct UserUniforms {
        uint64_t shaderId = 0;
        std::vector<GLint> locations;
        std::vector<GLenum> types;
        std::vector<uint64_t> sent;
    };
    UserUniforms vertex;
    UserUniforms pixel;
};

struct ProgramKey {
    FixedFunctionKey key;
    uint64_t vertexShader = 0;
    uint64_t pixelShader = 0;
    bool operator<(const ProgramKey& o) const {
        if (vertexShader != o.vertexShader) {
            return vertexShader < o.vertexShader;
        }
        if (pixelShader != o.pixelShader) {
            return pixelShader < o.pixelShader;
        }
        return key < o.key;
    }
};

GLuint CompileStage(GLenum type, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 1 && log) {
        std::string text2(static_cast<size_t>(length), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text2.data());
        *log = text2.c_str();
    }
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

struct GlDevice::Impl {
    SDL_Window* window = nullptr;
    bool ownWindow = false;
    SDL_GLContext context = nullptr;
    GLuint vao = 0;
    GLuint drawFbo = 0;
    GLuint readFbo = 0;
    GLuint streamVertices = 0; // For draws from user memory.
    GLuint streamIndices = 0;
    GLuint samplers[kSamplerCount] = {};
    std::map<ProgramKey, Program> programs;
    std::map<FixedFunctionKey, GLuint> fixedVertex;
    std::map<FixedFunctionKey, GLuint> fixedFragment;
    SDL_Cursor* cursor = nullptr;
    bool clipControl = false;
};

namespace {

GlTexture* TextureObject(GlDevice* device, CoreTexture* texture) {
    auto* gl = static_cast<GlTexture*>(texture->backend.get());
    if (gl) {
        return gl;
    }
    auto made = std::make_unique<GlTexture>();
    made->device = device;
    glGenTextures(1, &made->name);
    const GlFormat* f = FindGlFormat(texture->GetFormat());
    glBindTexture(GL_TEXTURE_2D, made->name);
    uint32_t levels = texture->GetLevelCount();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (f && f->swizzleA) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, static_cast<GLint>(f->swizzleA));
    }
    if (f && f->swizzleG) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, static_cast<GLint>(f->swizzleG));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, static_cast<GLint>(f->swizzleB));
    }
    for (uint32_t i = 0; i < levels && f; ++i) {
        const SurfaceDesc& d = texture->LevelSurface(i)->Desc();
        if (f->compressed) {
            PixelStore* store = texture->LevelSurface(i)->Store();
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f->internalFormat,
                                   static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                                   static_cast<GLsizei>(store->bytes.size()), store->bytes.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i),
                         static_cast<GLint>(f->internalFormat), static_cast<GLsizei>(d.width),
                         static_cast<GLsizei>(d.height), 0, f->dataFormat, f->dataType, nullptr);
        }
    }
    made->uploaded.assign(levels, 0);
    gl = made.get();
    texture->backend = std::move(made);
    return gl;
}

// Brings the GL copy of a texture up to date with its CPU levels and returns its name.
GLuint UploadTexture(GlDevice* device, CoreTexture* texture) {
    GlTexture* gl = TextureObject(device, texture);
    const GlFormat* f = FindGlFormat(texture->GetFormat());
    if (!f) {
        return gl->name;
    }
    bool bound = false;
    for (uint32_t i = 0; i < texture->GetLevelCount(); ++i) {
        PixelStore* store = texture->LevelSurface(i)->Store();
        if (!store || store->version == gl->uploaded[i]) {
            continue;
        }
        if (!bound) {
            glBindTexture(GL_TEXTURE_2D, gl->name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            bound = true;
        }
        if (f->compressed) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glCompressedTexSubImage2D(
                GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(store->width),
                static_cast<GLsizei>(store->height), f->internalFormat,
                static_cast<GLsizei>(store->bytes.size()), store->bytes.data());
        } else {
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          static_cast<GLint>(store->pitch / BytesPerPixel(store->format)));
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0,
                            static_cast<GLsizei>(store->width), static_cast<GLsizei>(store->height),
                            f->dataFormat, f->dataType, store->bytes.data());
        }
        gl->uploaded[i] = store->version;
    }
    if (bound) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    return gl->name;
}

GlTarget* TargetObject(GlDevice* device, CoreSurface* surface) {
    auto* gl = static_cast<GlTarget*>(surface->backend.get());
    if (gl) {
        return gl;
    }
    auto made = std::make_unique<GlTarget>();
    made->device = device;
    const SurfaceDesc& d = surface->Desc();
    if ((d.usage & UsageDepthStencil) != 0) {
        const GlDepthFormat* f = FindDepthFormat(d.format);
        glGenRenderbuffers(1, &made->renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, made->renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, f ? f->internalFormat : GL_DEPTH24_STENCIL8,
                              static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
        made->stencil = f ? f->stencil : true;
    } else {
        const GlFormat* f = FindGlFormat(d.format);
        if (!f) {
            f = FindGlFormat(FmtA8R8G8B8);
        }
        glGenTextures(1, &made->texture);
        glBindTexture(GL_TEXTURE_2D, made->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f->internalFormat),
                     static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                     f->dataFormat, f->dataType, nullptr);
    }
    gl = made.get();
    surface->backend = std::move(made);
    return gl;
}

// The GL texture and level holding a colour target's pixels.
void ColorAttachment(GlDevice* device, CoreSurface* surface, GLuint* texture, GLint* level) {
    if (surface->GetKind() == CoreSurface::Kind::TextureLevel) {
        *texture = TextureObject(device, surface->Container())->name;
        *level = static_cast<GLint>(surface->Level());
        return;
    }
    *texture = TargetObject(device, surface)->texture;
    *level = 0;
}

GLuint UploadBuffer(GlDevice* device, CoreVertexBuffer* vb) {
    auto* gl = static_cast<GlBuffer*>(vb->backend.get());
    if (!gl) {
        auto made = std::make_unique<GlBuffer>();
        made->device = device;
        glGenBuffers(1, &made->name);
        glBindBuffer(GL_ARRAY_BUFFER, made->name);
        glBufferData(GL_ARRAY_BUFFER, vb->Length(), vb->Bytes().data(),
                     (vb->Usage() & UsageDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        uint32_t b = 0, e = 0;
        bool discarded = false;
        vb->TakeDirty(&b, &e, &discarded);
        gl = made.get();
        vb->backend = std::move(made);
        return gl->name;
    }
    uint32_t begin = 0, end = 0;
    bool discarded = false;
    if (vb->TakeDirty(&begin, &end, &discarded)) {
        glBindBuffer(GL_ARRAY_BUFFER, gl->name);
        if (discarded) {
            // Fresh storage, so a draw still reading the old contents does not stall us.
            glBufferData(GL_ARRAY_BUFFER, vb->Length(), vb->Bytes().data(), GL_STREAM_DRAW);
        } else if (end > begin) {
            glBufferSubData(GL_ARRAY_BUFFER, begin, end - begin, vb->Bytes().data() + begin);
        }
    }
    return gl->name;
}

GLuint UploadIndices(GlDevice* device, CoreIndexBuffer* ib) {
    auto* gl = static_cast<GlBuffer*>(ib->backend.get());
    uint32_t begin = 0, end = 0;
    bool discarded = false;
    bool dirty = ib->TakeDirty(&begin, &end, &discarded);
    if (!gl) {
        auto made = std::make_unique<GlBuffer>();
        made->device = device;
        glGenBuffers(1, &made->name);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->name);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ib->Length(), ib->Bytes().data(),
                     (ib->Usage() & UsageDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        gl = made.get();
        ib->backend = std::move(made);
        return gl->name;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl->name);
    if (dirty) {
        if (discarded) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, ib->Length(), ib->Bytes().data(), GL_STREAM_DRAW);
        } else if (end > begin) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, begin, end - begin,
                            ib->Bytes().data() + begin);
        }
    }
    return gl->name;
}

} // namespace

// ---- Creation ----

GlDevice::GlDevice(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                   uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps)
    : DeviceCore(direct3d, adapter, type, behaviorFlags, params, caps),
      impl_(std::make_unique<Impl>()) {}

HResult GlDevice::Create(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                         uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps,
                         DeviceCore** device) {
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
    m.window = ResolveSdlWindow(params_.deviceWindow);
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
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) {
        return kErrNotAvailable;
    }
    MakeCurrent();
    KeepLoadedLibrariesResident();
    if (epoxy_gl_version() < 30) {
        return kErrNotAvailable;
    }
    m.clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (!m.clipControl) {
        std::fprintf(stderr, "gfx: OpenGL without clip control is not supported\n");
        return kErrNotAvailable;
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenFramebuffers(1, &m.drawFbo);
    glGenFramebuffers(1, &m.readFbo);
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
        for (auto& entry : m.programs) {
            glDeleteProgram(entry.second.name);
        }
        for (auto& entry : m.fixedVertex) {
            glDeleteShader(entry.second);
        }
        for (auto& entry : m.fixedFragment) {
            glDeleteShader(entry.second);
        }
        glDeleteSamplers(static_cast<GLsizei>(kSamplerCount), m.samplers);
        glDeleteBuffers(1, &m.streamVertices);
        glDeleteBuffers(1, &m.streamIndices);
        glDeleteFramebuffers(1, &m.drawFbo);
        glDeleteFramebuffers(1, &m.readFbo);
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
    if (SDL_GL_GetCurrentContext() != impl_->context) {
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
    }
}

// ---- Targets ----

namespace {

struct BoundTargets {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t count = 0;
};

BoundTargets BindTargets(GlDevice* device, DeviceCore* core, GLuint fbo, CoreSurface* depth) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    BoundTargets bound;
    GLenum buffers[DeviceCore::kMaxRenderTargets] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (uint32_t i = 0; i < DeviceCore::kMaxRenderTargets; ++i) {
        CoreSurface* target = core->RenderTarget(i);
        GLuint texture = 0;
        GLint level = 0;
        if (target) {
            ColorAttachment(device, target, &texture, &level);
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
            bound.count = i + 1;
            if (i == 0) {
                bound.width = target->Desc().width;
                bound.height = target->Desc().height;
            }
        }
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                               texture, level);
    }
    glDrawBuffers(static_cast<GLsizei>(bound.count), buffers);
    GLuint rb = 0;
    bool stencil = false;
    if (depth) {
        GlTarget* gl = TargetObject(device, depth);
        rb = gl->renderbuffer;
        stencil = gl->stencil;
    }
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              stencil ? 0 : rb);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              stencil ? rb : 0);
    return bound;
}

} // namespace

HResult GlDevice::DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) {
    MakeCurrent();
    BindTargets(this, this, impl_->drawFbo, DepthStencil());
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        float c[4];
        ColorToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearZBuffer) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearStencil) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glEnable(GL_SCISSOR_TEST);
    for (const Rect& r : rects) {
        glScissor(r.left, r.top, r.Width(), r.Height());
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    return kOk;
}

// ---- Programs ----

namespace {

void BindLocations(GLuint program) {
    for (uint32_t i = 0; i < AttribCount; ++i) {
        glBindAttribLocation(program, i, kAttributeNames[i]);
    }
    glBindFragDataLocation(program, 0, "o_color0");
    glBindFragDataLocation(program, 1, "o_color1");
}

void FindUserLocations(GLuint program, CoreShader* shader, Program::UserUniforms& u) {
    u.shaderId = shader ? shader->Id() : 0;
    u.locations.clear();
    u.types.clear();
    u.sent.clear();
}

void SendUserUniforms(GLuint program, CoreShader* shader, Program::UserUniforms& u) {
    if (!shader) {
        return;
    }
    const auto& uniforms = shader->Uniforms();
    while (u.locations.size() < uniforms.size()) {
        const std::string& wanted = uniforms[u.locations.size()].name;
        GLint loc = glGetUniformLocation(program, wanted.c_str());
        // The declared type decides how the values are sent.
        GLenum type = 0;
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint k = 0; loc >= 0 && k < count; ++k) {
            char name[256];
            GLsizei len = 0;
            GLint size = 0;
            GLenum t = 0;
            glGetActiveUniform(program, static_cast<GLuint>(k), sizeof(name), &len, &size, &t,
                               name);
            std::string n(name, static_cast<size_t>(len));
            if (n == wanted || n == wanted + "[0]") {
                type = t;
                break;
            }
        }
        u.locations.push_back(loc);
        u.types.push_back(type);
        u.sent.push_back(0);
    }
    for (size_t i = 0; i < uniforms.size(); ++i) {
        const CoreShader::Uniform& value = uniforms[i];
        GLint loc = u.locations[i];
        if (loc < 0 || value.version == u.sent[i] || value.version == 0) {
            continue;
        }
        u.sent[i] = value.version;
        GLenum type = u.types[i];
        GLsizei n = 0;
        if (value.isInt) {
            n = static_cast<GLsizei>(value.ints.size());
            const GLint* d = value.ints.data();
            switch (type) {
            case GL_INT_VEC2:
            case GL_BOOL_VEC2:
                glUniform2iv(loc, n / 2, d);
                break;
            case GL_INT_VEC3:
            case GL_BOOL_VEC3:
                glUniform3iv(loc, n / 3, d);
                break;
            case GL_INT_VEC4:
            case GL_BOOL_VEC4:
                glUniform4iv(loc, n / 4, d);
                break;
            default:
                glUniform1iv(loc, n, d);
            }
        } else {
            n = static_cast<GLsizei>(value.floats.size());
            const GLfloat* d = value.floats.data();
            switch (type) {
            case GL_FLOAT_VEC2:
                glUniform2fv(loc, n / 2, d);
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(loc, n / 3, d);
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(loc, n / 4, d);
                break;
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(loc, n / 16, GL_FALSE, d);
                break;
            case GL_FLOAT_MAT3:
                glUniformMatrix3fv(loc, n / 9, GL_FALSE, d);
                break;
            case GL_INT:
            case GL_BOOL: {
                std::vector<GLint> ints(value.floats.begin(), value.floats.end());
                glUniform1iv(loc, n, ints.data());
                break;
            }
            default:
                glUniform1fv(loc, n, d);
            }
        }
    }
}

} // namespace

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
    auto stage = std::make_unique<GlShaderStage>();
    stage->device = this;
    stage->name = name;
    shader->backend = std::move(stage);
    return kOk;
}

namespace {

GLuint FixedStage(std::map<FixedFunctionKey, GLuint>& cache, const FixedFunctionKey& key,
                  bool vertex) {
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second;
    }
    std::string log;
    std::string source = vertex ? FixedVertexSource(key) : FixedFragmentSource(key);
    GLuint name = CompileStage(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, &log);
    if (!name) {
        std::fprintf(stderr, "gfx: generated stage does not compile:\n%s\n%s\n", log.c_str(),
                     source.c_str());
    }
    cache.emplace(key, name);
    return name;
}

} // namespace

// ---- Drawing ----

HResult GlDevice::DoDraw(const DrawCall& original) {
    MakeCurrent();
    Impl& m = *impl_;
    const DeviceState& s = State();
    const auto& rs = s.renderStates;
    BoundTargets targets = BindTargets(this, this, m.drawFbo, DepthStencil());

    // Raster state.
    const Viewport& vp = s.viewport;
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
               static_cast<GLsizei>(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
    if (rs[RsScissorTestEnable]) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.scissor.left, s.scissor.top, s.scissor.Width(), s.scissor.Height());
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Direct3D's front faces are clockwise on screen; with the upper-left origin GL sees the
    // same winding.
    glFrontFace(GL_CW);
    if (rs[RsCullMode] == CullNone) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(rs[RsCullMode] == CullCcw ? GL_BACK : GL_FRONT);
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[RsFillMode] == FillWireframe
                                         ? GL_LINE
                                         : (rs[RsFillMode] == FillPoint ? GL_POINT : GL_FILL));
    bool depth = DepthStencil() != nullptr && rs[RsZEnable] != ZbFalse;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Lookup(kCompare, rs[RsZFunc]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[RsZWriteEnable] ? GL_TRUE : GL_FALSE);
    if (rs[RsDepthBias] != 0 || rs[RsSlopeScaleDepthBias] != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(BitsFloat(rs[RsSlopeScaleDepthBias]),
                        BitsFloat(rs[RsDepthBias]) * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (rs[RsStencilEnable] && DepthStencil()) {
        glEnable(GL_STENCIL_TEST);
        glStencilFuncSeparate(GL_FRONT_AND_BACK, Lookup(kCompare, rs[RsStencilFunc]),
                              static_cast<GLint>(rs[RsStencilRef]), rs[RsStencilMask]);
        glStencilOpSeparate(GL_FRONT_AND_BACK, Lookup(kStencilOp, rs[RsStencilFail]),
                            Lookup(kStencilOp, rs[RsStencilZFail]),
                            Lookup(kStencilOp, rs[RsStencilPass]));
        if (rs[RsTwoSidedStencilMode]) {
            // Counter-clockwise faces are the back faces.
            glStencilFuncSeparate(GL_BACK, Lookup(kCompare, rs[RsCcwStencilFunc]),
                                  static_cast<GLint>(rs[RsStencilRef]), rs[RsStencilMask]);
            glStencilOpSeparate(GL_BACK, Lookup(kStencilOp, rs[RsCcwStencilFail]),
                                Lookup(kStencilOp, rs[RsCcwStencilZFail]),
                                Lookup(kStencilOp, rs[RsCcwStencilPass]));
        }
        glStencilMask(rs[RsStencilWriteMask]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (rs[RsAlphaBlendEnable]) {
        glEnable(GL_BLEND);
        GLenum src = Lookup(kBlend, rs[RsSrcBlend]);
        GLenum dst = Lookup(kBlend, rs[RsDestBlend]);
        if (rs[RsSrcBlend] == BlendBothSrcAlpha) {
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[RsSrcBlend] == BlendBothInvSrcAlpha) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        if (rs[RsSeparateAlphaBlendEnable]) {
            glBlendFuncSeparate(src, dst, Lookup(kBlend, rs[RsSrcBlendAlpha]),
                                Lookup(kBlend, rs[RsDestBlendAlpha]));
            glBlendEquationSeparate(Lookup(kBlendOp, rs[RsBlendOp]),
                                    Lookup(kBlendOp, rs[RsBlendOpAlpha]));
        } else {
            glBlendFunc(src, dst);
            glBlendEquation(Lookup(kBlendOp, rs[RsBlendOp]));
        }
        float f[4];
        ColorToFloats(rs[RsBlendFactor], f);
        glBlendColor(f[0], f[1], f[2], f[3]);
    } else {
        glDisable(GL_BLEND);
    }
    static const RenderStateType kWriteMasks[] = {RsColorWriteEnable, RsColorWriteEnable1,
                                                  RsColorWriteEnable2, RsColorWriteEnable3};
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        uint32_t w = rs[kWriteMasks[i]];
        glColorMaski(i, (w & 1) != 0, (w & 2) != 0, (w & 4) != 0, (w & 8) != 0);
    }

    // Program.
    std::vector<VertexElement> elements = CurrentElements();
    CoreShader* vs = s.vertexShader.Get();
    CoreShader* ps = s.pixelShader.Get();

    // Vertex blending runs on the CPU: the blended copy of stream 0 (in world space) draws
    // like vertices from user memory, with an identity world transform.
    DrawCall call = original;
    std::vector<uint8_t> blended;
    bool preBlended = false;
    if (!vs && BlendingActive(s, elements)) {
        const StreamBinding& b = s.streams[0];
        const uint8_t* source = nullptr;
        uint32_t stride = 0;
        uint32_t count = 0;
        if (call.userVertices) {
            source = static_cast<const uint8_t*>(call.userVertices);
            stride = call.userStride;
            count = call.indexed ? call.minIndex + call.numVertices
                                 : call.startVertex + call.vertexCount;
        } else if (b.buffer && b.stride > 0) {
            source = b.buffer->Bytes().data() + b.offset;
            stride = b.stride;
            count = (b.buffer->Length() - b.offset) / b.stride;
        }
        if (source && count > 0) {
            BlendVertices(s, elements, source, stride, count, &blended);
            call.userVertices = blended.data();
            call.userStride = stride;
            preBlended = true;
        }
    }
    ProgramKey pk;
    pk.key = MakeFixedFunctionKey(s, elements);
    pk.vertexShader = vs ? vs->Id() : 0;
    pk.pixelShader = ps ? ps->Id() : 0;
    auto found = m.programs.find(pk);
    if (found == m.programs.end()) {
        Program p;
        GLuint v = vs ? static_cast<GlShaderStage*>(vs->backend.get())->name
                      : FixedStage(m.fixedVertex, pk.key, true);
        GLuint f = ps ? static_cast<GlShaderStage*>(ps->backend.get())->name
                      : FixedStage(m.fixedFragment, pk.key, false);
        p.name = glCreateProgram();
        if (v && f) {
            glAttachShader(p.name, v);
            glAttachShader(p.name, f);
            BindLocations(p.name);
            glLinkProgram(p.name);
            glDetachShader(p.name, v);
            glDetachShader(p.name, f);
        }
        GLint ok = 0;
        glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(p.name, sizeof(log), nullptr, log);
            std::fprintf(stderr, "gfx: program does not link:\n%s\n", log);
            glDeleteProgram(p.name);
            p.name = 0;
        } else {
            glUseProgram(p.name);
            p.worldView = glGetUniformLocation(p.name, ff::kWorldView);
            p.projection = glGetUniformLocation(p.name, ff::kProjection);
            p.normalMatrix = glGetUniformLocation(p.name, ff::kNormalMatrix);
            p.viewport = glGetUniformLocation(p.name, ff::kViewport);
            p.ambient = glGetUniformLocation(p.name, ff::kAmbient);
            p.material = glGetUniformLocation(p.name, ff::kMaterial);
            p.lights = glGetUniformLocation(p.name, ff::kLights);
            p.fog = glGetUniformLocation(p.name, ff::kFog);
            p.fogColor = glGetUniformLocation(p.name, ff::kFogColor);
            p.alphaRef = glGetUniformLocation(p.name, ff::kAlphaRef);
            p.textureFactor = glGetUniformLocation(p.name, ff::kTextureFactor);
            for (uint32_t i = 0; i < kSamplerCount; ++i) {
                std::string name = std::string(ff::kSamplerPrefix) + std::to_string(i);
                GLint loc = glGetUniformLocation(p.name, name.c_str());
                if (loc >= 0) {
                    glUniform1i(loc, static_cast<GLint>(i));
                }
            }
            FindUserLocations(p.name, vs, p.vertex);
            FindUserLocations(p.name, ps, p.pixel);
        }
        found = m.programs.emplace(pk, std::move(p)).first;
    }
    Program& program = found->second;
    if (program.name == 0) {
        return kErrInvalidCall;
    }
    glUseProgram(program.name);

    // Fixed-function uniforms.
    const Matrix16& world = s.transforms[static_cast<size_t>(TransformSlot(TsWorld))];
    const Matrix16& view = s.transforms[static_cast<size_t>(TransformSlot(TsView))];
    const Matrix16& proj = s.transforms[static_cast<size_t>(TransformSlot(TsProjection))];
    Matrix16 worldView = preBlended ? view : Multiply(world, view);
    if (program.worldView >= 0) {
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, worldView.data());
    }
    if (program.projection >= 0) {
        glUniformMatrix4fv(program.projection, 1, GL_FALSE, proj.data());
    }
    if (program.normalMatrix >= 0) {
        std::array<float, 9> n = NormalMatrix(worldView);
        glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, n.data());
    }
    if (program.viewport >= 0) {
        glUniform4f(program.viewport, static_cast<float>(vp.x), static_cast<float>(vp.y),
                    static_cast<float>(vp.width), static_cast<float>(vp.height));
    }
    float v4[4];
    if (program.ambient >= 0) {
        ColorToFloats(rs[RsAmbient], v4);
        glUniform4fv(program.ambient, 1, v4);
    }
    if (program.material >= 0) {
        const Material& mat = s.material;
        float values[20] = {mat.diffuse.r,  mat.diffuse.g,  mat.diffuse.b,  mat.diffuse.a,
                            mat.ambient.r,  mat.ambient.g,  mat.ambient.b,  mat.ambient.a,
                            mat.specular.r, mat.specular.g, mat.specular.b, mat.specular.a,
                            mat.emissive.r, mat.emissive.g, mat.emissive.b, mat.emissive.a,
                            mat.power,      0.0f,           0.0f,           0.0f};
        glUniform4fv(program.material, 5, values);
    }
    if (program.lights >= 0) {
        float lights[kMaxFixedLights * kLightVec4s * 4] = {};
        uint32_t count = 0;
        LightUniforms(s, view, lights, &count);
        glUniform4fv(program.lights, static_cast<GLsizei>(kMaxFixedLights * kLightVec4s), lights);
    }
    if (program.fog >= 0) {
        glUniform4f(program.fog, BitsFloat(rs[RsFogStart]), BitsFloat(rs[RsFogEnd]),
                    BitsFloat(rs[RsFogDensity]), 0.0f);
    }
    if (program.fogColor >= 0) {
        ColorToFloats(rs[RsFogColor], v4);
        glUniform4fv(program.fogColor, 1, v4);
    }
    if (program.alphaRef >= 0) {
        glUniform1f(program.alphaRef, static_cast<float>(rs[RsAlphaRef] & 0xFF));
    }
    if (program.textureFactor >= 0) {
        ColorToFloats(rs[RsTextureFactor], v4);
        glUniform4fv(program.textureFactor, 1, v4);
    }
    SendUserUniforms(program.name, vs, program.vertex);
    SendUserUniforms(program.name, ps, program.pixel);

    // Textures and samplers.
    for (uint32_t i = 0; i < kSamplerCount; ++i) {
        CoreTexture* texture = s.textures[i].Get();
        if (!texture && i >= kTextureStageCount) {
            continue;
        }
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, texture ? UploadTexture(this, texture) : 0);
        if (!texture) {
            continue;
        }
        const auto& ss = s.samplers[i];
        GLuint sampler = m.samplers[i];
        bool mip = ss[SampMipFilter] != TexfNone && texture->GetLevelCount() > 1;
        bool linearMin = ss[SampMinFilter] >= TexfLinear;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mip) {
            bool linearMip = ss[SampMipFilter] >= TexfLinear;
            minFilter = linearMin
                            ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                            : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        }
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            ss[SampMagFilter] >= TexfLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                            static_cast<GLint>(Lookup(kAddress, ss[SampAddressU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                            static_cast<GLint>(Lookup(kAddress, ss[SampAddressV])));
        ColorToFloats(ss[SampBorderColor], v4);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, v4);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(ss[SampMipMapLodBias]));
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[SampMaxMipLevel]));
        glBindSampler(i, sampler);
    }

    // Vertex input.
    bool enabled[AttribCount] = {};
    uint32_t userBytes = 0;
    if (call.userVertices) {
        uint32_t vertices =
            call.indexed ? call.minIndex + call.numVertices : call.startVertex + call.vertexCount;
        userBytes = preBlended ? static_cast<uint32_t>(blended.size()) : vertices * call.userStride;
        glBindBuffer(GL_ARRAY_BUFFER, m.streamVertices);
        glBufferData(GL_ARRAY_BUFFER, userBytes, call.userVertices, GL_STREAM_DRAW);
    }
    for (const VertexElement& e : elements) {
        int attribute = AttributeFor(e);
        if (attribute < 0 || e.type >= DeclUnused || enabled[attribute]) {
            continue;
        }
        const GlAttribFormat& f = kAttribFormats[e.type];
        uint32_t stride = 0;
        size_t offset = e.offset;
        if (call.userVertices && e.stream == 0) {
            glBindBuffer(GL_ARRAY_BUFFER, m.streamVertices);
            stride = call.userStride;
        } else {
            const StreamBinding& b = s.streams[e.stream];
            glBindBuffer(GL_ARRAY_BUFFER, UploadBuffer(this, b.buffer.Get()));
            stride = b.stride;
            offset += b.offset;
        }
        glVertexAttribPointer(static_cast<GLuint>(attribute), f.size, f.type, f.normalized,
                              static_cast<GLsizei>(stride), reinterpret_cast<const void*>(offset));
        glEnableVertexAttribArray(static_cast<GLuint>(attribute));
        enabled[attribute] = true;
    }
    for (uint32_t i = 0; i < AttribCount; ++i) {
        if (enabled[i]) {
            continue;
        }
        glDisableVertexAttribArray(i);
        if (i == AttribColor0) {
            glVertexAttrib4f(i, 1.0f, 1.0f, 1.0f, 1.0f);
        } else if (i == AttribColor1) {
            glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 0.0f);
        } else {
            glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }

    GLenum mode = Lookup(kPrimitive, call.type);
    if (!call.indexed) {
        glDrawArrays(mode, static_cast<GLint>(call.startVertex),
                     static_cast<GLsizei>(call.vertexCount));
        return kOk;
    }
    GLenum indexType = GL_UNSIGNED_SHORT;
    size_t indexSize = 2;
    if (call.userIndices) {
        indexSize = call.userIndexFormat == FmtIndex32 ? 4 : 2;
        indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.streamIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, call.vertexCount * indexSize, call.userIndices,
                     GL_STREAM_DRAW);
    } else {
        CoreIndexBuffer* ib = s.indices.Get();
        UploadIndices(this, ib);
        indexSize = ib->IndexSize();
        indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    }
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.vertexCount), indexType,
                             reinterpret_cast<const void*>(call.startIndex * indexSize),
                             call.baseVertex);
    (void)targets;
    return kOk;
}

// ---- Present, readback, copies ----

HResult GlDevice::DoPresent() {
    MakeCurrent();
    Impl& m = *impl_;
    CoreSurface* back = BackBuffer();
    GLuint texture = TargetObject(this, back)->texture;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m.window, &w, &h);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The back buffer's first row is the top; the window's is the bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(back->Desc().width),
                      static_cast<GLint>(back->Desc().height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    SDL_GL_SwapWindow(m.window);
    return kOk;
}

HResult GlDevice::DoReadTarget(CoreSurface* target, CoreSurface* destination) {
    MakeCurrent();
    const GlFormat* f = FindGlFormat(target->Desc().format);
    PixelStore* store = destination->Store();
    if (!f || f->compressed || !store) {
        return kErrInvalidCall;
    }
    GLuint texture = 0;
    GLint level = 0;
    ColorAttachment(this, target, &texture, &level);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                           level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH,
                  static_cast<GLint>(store->pitch / BytesPerPixel(store->format)));
    glReadPixels(0, 0, static_cast<GLsizei>(store->width), static_cast<GLsizei>(store->height),
                 f->dataFormat, f->dataType, store->bytes.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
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
    if (!dest->IsTarget()) {
        return kErrInvalidCall;
    }
    GLuint srcTexture = 0;
    GLint srcLevel = 0;
    GLuint temp = 0;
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
        glBindTexture(GL_TEXTURE_2D, temp);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH,
                      static_cast<GLint>(store->pitch / BytesPerPixel(store->format)));
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f->internalFormat),
                     static_cast<GLsizei>(store->width), static_cast<GLsizei>(store->height), 0,
                     f->dataFormat, f->dataType, store->bytes.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        srcTexture = temp;
    }
    GLuint dstTexture = 0;
    GLint dstLevel = 0;
    ColorAttachment(this, dest, &dstTexture, &dstLevel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, srcTexture,
                           srcLevel);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dstTexture,
                           dstLevel);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom,
                      destRect.left, destRect.top, destRect.right, destRect.bottom,
                      GL_COLOR_BUFFER_BIT, filter >= TexfLinear ? GL_LINEAR : GL_NEAREST);
    glDeleteFramebuffers(1, &fbo);
    if (temp) {
        glDeleteTextures(1, &temp);
    }
    return kOk;
}

HResult GlDevice::DoColorFillTarget(CoreSurface* surface, const Rect& rect, uint32_t color) {
    MakeCurrent();
    GLuint texture = 0;
    GLint level = 0;
    ColorAttachment(this, surface, &texture, &level);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                           level);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.left, rect.top, rect.Width(), rect.Height());
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glDeleteFramebuffers(1, &fbo);
    return kOk;
}

HResult GlDevice::DoReset(const PresentParameters& params) {
    MakeCurrent();
    Impl& m = *impl_;
    // New sizes: the implicit targets get new storage on their next use.
    BackBuffer()->backend.reset();
    if (AutoDepth()) {
        AutoDepth()->backend.reset();
    }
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
    if (show && impl_->cursor) {
        SDL_SetCursor(impl_->cursor);
    }
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void GlDevice::DoCursorPosition(int32_t x, int32_t y) {
    // The device cursor is the system pointer, which already sits where the mouse is.
}

} // namespace platform::gfx
