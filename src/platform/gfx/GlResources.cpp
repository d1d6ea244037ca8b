/*
 * Makes and updates the GL objects behind the Core textures, buffers and surfaces. Each object is
 * created on first request and stored in its resource's backend pointer, which owns it, so later
 * calls find it there. Textures are then refreshed level by level by comparing version numbers,
 * and buffers by the byte range written since the last upload. Bindings go through the device's
 * state cache, and destructors tell that cache which names are gone, so its record matches the
 * context.
 */
#include "platform/gfx/GlResources.h"

#include "platform/gfx/GlDevice.h"
#include "platform/gfx/GlStateCache.h"
#include "platform/gfx/GlTables.h"

#include <memory>

namespace platform::gfx {

// GL names mean something only in their own context, so it is made current first, and the device
// must outlive this object. The cache has to forget the name because GL may hand it out again, and
// a stale record would make a needed bind look redundant.
GlTexture::~GlTexture() {
    device->MakeCurrent();
    glDeleteTextures(1, &name);
    device->Cache().ForgetTexture(name);
}

GlBuffer::~GlBuffer() {
    device->MakeCurrent();
    glDeleteBuffers(1, &name);
    device->Cache().ForgetBuffer(name);
}

GlTarget::~GlTarget() {
    device->MakeCurrent();
    // A target holds either a colour texture or a depth-stencil renderbuffer; the name that was
    // not made stays 0.
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        device->Cache().ForgetTexture(texture);
    }
    if (renderbuffer != 0) {
        glDeleteRenderbuffers(1, &renderbuffer);
        device->Cache().ForgetRenderbuffer(renderbuffer);
    }
}

GlShaderStage::~GlShaderStage() {
    device->MakeCurrent();
    glDeleteShader(name);
}

namespace {

// A unit of 0 or more binds the texture on that unit, where a draw can go on to use it; a negative
// unit leaves the choice to the cache.
void BindForUpdate(GlDevice* device, GLuint texture, int unit) {
    if (unit >= 0) {
        device->Cache().BindTexture(static_cast<uint32_t>(unit), texture);
    } else {
        device->Cache().BindTextureForUpdate(texture);
    }
}

} // namespace

// Returns the existing object or creates one with storage for every level. Only compressed levels
// get their pixels here; the others stay undefined until an upload or rendering fills them. A
// format without a table entry gets a name but no storage.
GlTexture* TextureObject(GlDevice* device, CoreTexture* texture, int unit) {
    auto* gl = static_cast<GlTexture*>(texture->backend.get());
    if (gl) {
        return gl;
    }
    auto made = std::make_unique<GlTexture>();
    made->device = device;
    glGenTextures(1, &made->name);
    const GlFormat* f = FindGlFormat(texture->GetFormat());
    BindForUpdate(device, made->name, unit);
    uint32_t levels = texture->GetLevelCount();
    // GL otherwise expects a mip chain down to 1x1 and treats a shorter one as incomplete. A
    // texture with 3 levels gets 2 here; the count must be at least 1.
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
    // Version 0 stands for nothing uploaded, so UploadTexture sends every level whose store has
    // moved past 0.
    made->uploaded.assign(levels, 0);
    gl = made.get();
    texture->backend = std::move(made);
    return gl;
}

// Sends only the levels whose store version differs from the one last uploaded, and skips levels
// without a store. When an existing texture is up to date nothing is bound, so callers cannot
// count on finding it bound afterwards.
GLuint UploadTexture(GlDevice* device, CoreTexture* texture, int unit) {
    GlTexture* gl = TextureObject(device, texture, unit);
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
            BindForUpdate(device, gl->name, unit);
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
            // GL wants the row length in pixels: a pitch of 1024 bytes at 4 bytes per pixel gives
            // 256. With the alignment at 1, GL adds no padding of its own, so rows start exactly
            // one pitch apart.
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          static_cast<GLint>(store->pitch / BytesPerPixel(store->format)));
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0,
                            static_cast<GLsizei>(store->width), static_cast<GLsizei>(store->height),
                            f->dataFormat, f->dataType, store->bytes.data());
        }
        gl->uploaded[i] = store->version;
    }
    if (bound) {
        // Row length is context state, and a value left behind would skew the next upload that
        // assumes tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    return gl->name;
}

// Gives a surface its own GL storage: a renderbuffer for depth-stencil usage, otherwise a texture
// with one level. The contents start undefined.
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
        device->Cache().BindRenderbuffer(made->renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, f ? f->internalFormat : GL_DEPTH24_STENCIL8,
                              static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
        // An unknown depth format falls back to 24-bit depth with 8-bit stencil, so stencil is
        // then reported as present.
        made->stencil = f ? f->stencilBits > 0 : true;
    } else {
        const GlFormat* f = FindGlFormat(d.format);
        if (!f) {
            f = FindGlFormat(FmtA8R8G8B8);
        }
        glGenTextures(1, &made->texture);
        device->Cache().BindTextureForUpdate(made->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f->internalFormat),
                     static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                     f->dataFormat, f->dataType, nullptr);
    }
    gl = made.get();
    surface->backend = std::move(made);
    return gl;
}

// Names what a framebuffer should attach. Level 2 of a texture yields the container's texture and
// 2, so rendering lands in the texture that draws sample; any other surface yields its own texture
// at level 0.
void ColorAttachment(GlDevice* device, CoreSurface* surface, GLuint* texture, GLint* level) {
    if (surface->GetKind() == CoreSurface::Kind::TextureLevel) {
        *texture = TextureObject(device, surface->Container())->name;
        *level = static_cast<GLint>(surface->Level());
        return;
    }
    *texture = TargetObject(device, surface)->texture;
    *level = 0;
}

namespace {

// The buffer's GL object, made with the buffer's bytes, or brought up to date with what was
// written since the last call; bound to target through bind whenever it is written.
template <typename Buffer, typename Bind>
GLuint UploadBytes(GlDevice* device, Buffer* buffer, GLenum target, Bind bind) {
    auto* gl = static_cast<GlBuffer*>(buffer->backend.get());
    uint32_t begin = 0;
    uint32_t end = 0;
    bool discarded = false;
    const bool dirty = buffer->TakeDirty(&begin, &end, &discarded);
    if (!gl) {
        // A new object ignores the dirty range, since glBufferData sends the whole buffer.
        auto made = std::make_unique<GlBuffer>();
        made->device = device;
        glGenBuffers(1, &made->name);
        bind(made->name);
        glBufferData(target, buffer->Length(), buffer->Bytes().data(),
                     (buffer->Usage() & UsageDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        gl = made.get();
        buffer->backend = std::move(made);
        return gl->name;
    }
    if (!dirty) {
        return gl->name;
    }
    bind(gl->name);
    if (discarded) {
        // Fresh storage, so a draw still reading the old contents does not stall us.
        glBufferData(target, buffer->Length(), buffer->Bytes().data(), GL_STREAM_DRAW);
    } else if (end > begin) {
        // Only the written span goes out: begin 64 and end 96 send 32 bytes at offset 64. An empty
        // span sends nothing.
        glBufferSubData(target, begin, end - begin, buffer->Bytes().data() + begin);
    }
    return gl->name;
}

} // namespace

// The buffer is bound only when something is written, so the returned name still has to be bound
// for use.
GLuint UploadBuffer(GlDevice* device, CoreVertexBuffer* vb) {
    GlStateCache& cache = device->Cache();
    return UploadBytes(device, vb, GL_ARRAY_BUFFER,
                       [&cache](GLuint name) { cache.BindArrayBuffer(name); });
}

GLuint UploadIndices(GlDevice* device, CoreIndexBuffer* ib) {
    GlStateCache& cache = device->Cache();
    const GLuint name = UploadBytes(device, ib, GL_ELEMENT_ARRAY_BUFFER,
                                    [&cache](GLuint name) { cache.BindElementBuffer(name); });
    // UploadBytes returns without binding when nothing changed, but indexed draws read from the
    // element buffer binding, so it is set in either case.
    cache.BindElementBuffer(name);
    return name;
}

// Returns a shader name the caller must delete, or 0 on failure, when the shader is already
// deleted. The log is written for successful compiles too if the driver has remarks, and is
// otherwise left untouched.
GLuint CompileStage(GLenum type, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length includes the terminating null, so 1 means an empty log.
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

} // namespace platform::gfx
