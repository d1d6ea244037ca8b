#pragma once

#include "platform/gfx/Types.h"

#include <epoxy/gl.h>

// The OpenGL back end's translations of Direct3D values: one table per kind of value (in
// GlTables.cpp), looked up through these functions. A value outside a table's range reads as
// the table's first row, Direct3D's default for that kind.
namespace platform::gfx {

// How a surface format is stored in a GL texture and moved in and out of it.
struct GlFormat {
    Format format;
    GLenum internalFormat;
    GLenum dataFormat;
    GLenum dataType;
    bool compressed;
    // Swizzle of the sampled green, blue and alpha channels (0: as stored).
    GLenum swizzleG, swizzleB, swizzleA;
};
// Null for a format no texture or colour target has.
const GlFormat* FindGlFormat(Format format);

struct GlDepthFormat {
    Format format;
    GLenum internalFormat;
    uint32_t depthBits;
    uint32_t stencilBits;
};
// Null for a format that is no depth format.
const GlDepthFormat* FindDepthFormat(Format format);

GLenum GlCompare(uint32_t cmp);          // Cmp*
GLenum GlBlendFactor(uint32_t blend);    // Blend*
GLenum GlBlendEquation(uint32_t op);     // BlendOp*
GLenum GlStencilOp(uint32_t op);         // StencilOp*
GLenum GlAddress(uint32_t address);      // Taddress*
GLenum GlPrimitive(uint32_t primitive);  // Pt*
GLenum GlPolygonMode(uint32_t fillMode); // Fill*

// The GL minification filter for the sampler's filters on a texture of this many levels.
GLenum GlMinFilter(uint32_t minFilter, uint32_t mipFilter, uint32_t levels);
GLenum GlMagFilter(uint32_t magFilter);

// How glVertexAttribPointer reads one declaration type.
struct GlAttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};
// Null for DeclUnused and unknown types.
const GlAttribFormat* FindAttribFormat(uint8_t declType);

// The attribute location an element feeds (see ShaderInterface.h), -1 for none.
int AttributeFor(const VertexElement& element);
// The GLSL name of an attribute location.
const char* AttributeName(uint32_t location);

} // namespace platform::gfx
