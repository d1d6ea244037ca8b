#pragma once

#include "platform/gfx/CoreObjects.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

// The OpenGL objects behind the device's resources, made on first use and brought up to date
// with the resources' CPU copies before they are drawn with. Each deletes its GL names with
// its device's context current and makes the device's state record forget them.
namespace platform::gfx {

class GlDevice;

struct GlTexture : BackendObject {
    GlDevice* device = nullptr;
    GLuint name = 0;
    std::vector<uint64_t> uploaded; // Store version per level.
    ~GlTexture() override;
};

struct GlBuffer : BackendObject {
    GlDevice* device = nullptr;
    GLuint name = 0;
    ~GlBuffer() override;
};

// Pixels of a standalone or implicit target: a texture for colour, a renderbuffer for depth.
struct GlTarget : BackendObject {
    GlDevice* device = nullptr;
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    bool stencil = false;
    ~GlTarget() override;
};

struct GlShaderStage : BackendObject {
    GlDevice* device = nullptr;
    GLuint name = 0;
    ~GlShaderStage() override;
};

// The texture's GL object, made (with storage for every level) when it has none. Binds it on
// the unit when it is made (on the active unit for -1).
GlTexture* TextureObject(GlDevice* device, CoreTexture* texture, int unit = -1);
// Brings the GL copy of a texture up to date with its CPU levels and returns its name; binds
// it on the unit when it uploads (on the active unit for -1).
GLuint UploadTexture(GlDevice* device, CoreTexture* texture, int unit = -1);
// The GL pixels of a target surface, made when it has none.
GlTarget* TargetObject(GlDevice* device, CoreSurface* surface);
// The GL texture and level holding a colour target's pixels.
void ColorAttachment(GlDevice* device, CoreSurface* surface, GLuint* texture, GLint* level);
// The buffer's GL object with what was written to it since the last call uploaded.
GLuint UploadBuffer(GlDevice* device, CoreVertexBuffer* buffer);
// The same for indices; leaves the buffer bound as the element array.
GLuint UploadIndices(GlDevice* device, CoreIndexBuffer* buffer);

// Compiles a GLSL stage; 0 when it does not compile (the log says why).
GLuint CompileStage(GLenum type, const std::string& source, std::string* log);

} // namespace platform::gfx
