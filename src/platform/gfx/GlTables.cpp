#include "platform/gfx/GlTables.h"

#include "platform/gfx/ShaderInterface.h"

#include <iterator>

namespace platform::gfx {

namespace {

// The colour formats of the adapter's texture list (CoreDirect3D), in its order.
const GlFormat kGlFormats[] = {
    {FmtA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, 0, 0, 0},      // D3DFMT_A8R8G8B8
    {FmtX8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, 0, 0, GL_ONE}, // D3DFMT_X8R8G8B8
    {FmtR5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, 0, 0, 0}, // D3DFMT_R5G6B5
    {FmtX1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, 0, 0,
     GL_ONE}, // D3DFMT_X1R5G5B5
    {FmtA1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, 0, 0, 0}, // A1R5G5B5
    {FmtA4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, 0, 0, 0},   // A4R4G4B4
    {FmtR32F, GL_R32F, GL_RED, GL_FLOAT, false, GL_ONE, GL_ONE, GL_ONE}, // D3DFMT_R32F
    {FmtDxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, 0, 0, 0},    // D3DFMT_DXT1
    {FmtDxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, 0, 0, 0},    // D3DFMT_DXT3
    {FmtDxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, 0, 0, 0},    // D3DFMT_DXT5
};
static_assert(std::size(kGlFormats) == 10, "one row per texture format the adapter offers");

// The depth formats of the adapter's depth list, in its order.
const GlDepthFormat kGlDepthFormats[] = {
    {FmtD16, GL_DEPTH_COMPONENT16, 16, 0},   // D3DFMT_D16
    {FmtD24X8, GL_DEPTH_COMPONENT24, 24, 0}, // D3DFMT_D24X8
    {FmtD24S8, GL_DEPTH24_STENCIL8, 24, 8},  // D3DFMT_D24S8
    {FmtD32, GL_DEPTH_COMPONENT32, 32, 0},   // D3DFMT_D32
};
static_assert(std::size(kGlDepthFormats) == 4, "one row per depth format the adapter offers");

// The tables below are indexed by the Direct3D value; row 0 stands for no value.

const GLenum kCompare[] = {
    GL_ALWAYS,   // (none)
    GL_NEVER,    // D3DCMP_NEVER
    GL_LESS,     // D3DCMP_LESS
    GL_EQUAL,    // D3DCMP_EQUAL
    GL_LEQUAL,   // D3DCMP_LESSEQUAL
    GL_GREATER,  // D3DCMP_GREATER
    GL_NOTEQUAL, // D3DCMP_NOTEQUAL
    GL_GEQUAL,   // D3DCMP_GREATEREQUAL
    GL_ALWAYS,   // D3DCMP_ALWAYS
};
static_assert(std::size(kCompare) == CmpAlways + 1, "one row per comparison");

const GLenum kBlendFactor[] = {
    GL_ONE,                      // (none)
    GL_ZERO,                     // D3DBLEND_ZERO
    GL_ONE,                      // D3DBLEND_ONE
    GL_SRC_COLOR,                // D3DBLEND_SRCCOLOR
    GL_ONE_MINUS_SRC_COLOR,      // D3DBLEND_INVSRCCOLOR
    GL_SRC_ALPHA,                // D3DBLEND_SRCALPHA
    GL_ONE_MINUS_SRC_ALPHA,      // D3DBLEND_INVSRCALPHA
    GL_DST_ALPHA,                // D3DBLEND_DESTALPHA
    GL_ONE_MINUS_DST_ALPHA,      // D3DBLEND_INVDESTALPHA
    GL_DST_COLOR,                // D3DBLEND_DESTCOLOR
    GL_ONE_MINUS_DST_COLOR,      // D3DBLEND_INVDESTCOLOR
    GL_SRC_ALPHA_SATURATE,       // D3DBLEND_SRCALPHASAT
    GL_SRC_ALPHA,                // D3DBLEND_BOTHSRCALPHA (the destination factor is set apart)
    GL_ONE_MINUS_SRC_ALPHA,      // D3DBLEND_BOTHINVSRCALPHA (likewise)
    GL_CONSTANT_COLOR,           // D3DBLEND_BLENDFACTOR
    GL_ONE_MINUS_CONSTANT_COLOR, // D3DBLEND_INVBLENDFACTOR
};
static_assert(std::size(kBlendFactor) == BlendInvBlendFactor + 1, "one row per blend factor");

const GLenum kBlendEquation[] = {
    GL_FUNC_ADD,              // (none)
    GL_FUNC_ADD,              // D3DBLENDOP_ADD
    GL_FUNC_SUBTRACT,         // D3DBLENDOP_SUBTRACT
    GL_FUNC_REVERSE_SUBTRACT, // D3DBLENDOP_REVSUBTRACT
    GL_MIN,                   // D3DBLENDOP_MIN
    GL_MAX,                   // D3DBLENDOP_MAX
};
static_assert(std::size(kBlendEquation) == BlendOpMax + 1, "one row per blend operation");

const GLenum kStencilOp[] = {
    GL_KEEP,      // (none)
    GL_KEEP,      // D3DSTENCILOP_KEEP
    GL_ZERO,      // D3DSTENCILOP_ZERO
    GL_REPLACE,   // D3DSTENCILOP_REPLACE
    GL_INCR,      // D3DSTENCILOP_INCRSAT
    GL_DECR,      // D3DSTENCILOP_DECRSAT
    GL_INVERT,    // D3DSTENCILOP_INVERT
    GL_INCR_WRAP, // D3DSTENCILOP_INCR
    GL_DECR_WRAP, // D3DSTENCILOP_DECR
};
static_assert(std::size(kStencilOp) == StencilOpDecr + 1, "one row per stencil operation");

const GLenum kAddress[] = {
    GL_REPEAT,               // (none)
    GL_REPEAT,               // D3DTADDRESS_WRAP
    GL_MIRRORED_REPEAT,      // D3DTADDRESS_MIRROR
    GL_CLAMP_TO_EDGE,        // D3DTADDRESS_CLAMP
    GL_CLAMP_TO_BORDER,      // D3DTADDRESS_BORDER
    GL_MIRROR_CLAMP_TO_EDGE, // D3DTADDRESS_MIRRORONCE
};
static_assert(std::size(kAddress) == TaddressMirrorOnce + 1, "one row per address mode");

const GLenum kPrimitive[] = {
    GL_POINTS,         // (none)
    GL_POINTS,         // D3DPT_POINTLIST
    GL_LINES,          // D3DPT_LINELIST
    GL_LINE_STRIP,     // D3DPT_LINESTRIP
    GL_TRIANGLES,      // D3DPT_TRIANGLELIST
    GL_TRIANGLE_STRIP, // D3DPT_TRIANGLESTRIP
    GL_TRIANGLE_FAN,   // D3DPT_TRIANGLEFAN
};
static_assert(std::size(kPrimitive) == PtTriangleFan + 1, "one row per primitive type");

const GLenum kPolygonMode[] = {
    GL_FILL,  // (none)
    GL_POINT, // D3DFILL_POINT
    GL_LINE,  // D3DFILL_WIREFRAME
    GL_FILL,  // D3DFILL_SOLID
};
static_assert(std::size(kPolygonMode) == FillSolid + 1, "one row per fill mode");

// Indexed by the declaration type, from 0.
const GlAttribFormat kAttribFormats[] = {
    {1, GL_FLOAT, GL_FALSE},                       // D3DDECLTYPE_FLOAT1
    {2, GL_FLOAT, GL_FALSE},                       // D3DDECLTYPE_FLOAT2
    {3, GL_FLOAT, GL_FALSE},                       // D3DDECLTYPE_FLOAT3
    {4, GL_FLOAT, GL_FALSE},                       // D3DDECLTYPE_FLOAT4
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},          // D3DDECLTYPE_D3DCOLOR
    {4, GL_UNSIGNED_BYTE, GL_FALSE},               // D3DDECLTYPE_UBYTE4
    {2, GL_SHORT, GL_FALSE},                       // D3DDECLTYPE_SHORT2
    {4, GL_SHORT, GL_FALSE},                       // D3DDECLTYPE_SHORT4
    {4, GL_UNSIGNED_BYTE, GL_TRUE},                // D3DDECLTYPE_UBYTE4N
    {2, GL_SHORT, GL_TRUE},                        // D3DDECLTYPE_SHORT2N
    {4, GL_SHORT, GL_TRUE},                        // D3DDECLTYPE_SHORT4N
    {2, GL_UNSIGNED_SHORT, GL_TRUE},               // D3DDECLTYPE_USHORT2N
    {4, GL_UNSIGNED_SHORT, GL_TRUE},               // D3DDECLTYPE_USHORT4N
    {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE}, // D3DDECLTYPE_UDEC3
    {4, GL_INT_2_10_10_10_REV, GL_TRUE},           // D3DDECLTYPE_DEC3N
    {2, GL_HALF_FLOAT, GL_FALSE},                  // D3DDECLTYPE_FLOAT16_2
    {4, GL_HALF_FLOAT, GL_FALSE},                  // D3DDECLTYPE_FLOAT16_4
};
static_assert(std::size(kAttribFormats) == DeclUnused, "one row per declaration type");

// The attribute locations of a declaration usage: the first and how many usage indices have
// one (0: the usage feeds no attribute).
struct UsageAttributes {
    int first;
    uint8_t indices;
};
const UsageAttributes kUsageAttributes[] = {
    {AttribPosition, 1},     // D3DDECLUSAGE_POSITION
    {AttribBlendWeight, 1},  // D3DDECLUSAGE_BLENDWEIGHT
    {AttribBlendIndices, 1}, // D3DDECLUSAGE_BLENDINDICES
    {AttribNormal, 1},       // D3DDECLUSAGE_NORMAL
    {0, 0},                  // D3DDECLUSAGE_PSIZE
    {AttribTexCoord0, 8},    // D3DDECLUSAGE_TEXCOORD
    {AttribTangent, 1},      // D3DDECLUSAGE_TANGENT
    {AttribBinormal, 1},     // D3DDECLUSAGE_BINORMAL
    {0, 0},                  // D3DDECLUSAGE_TESSFACTOR
    {AttribPosition, 1},     // D3DDECLUSAGE_POSITIONT
    {AttribColor0, 2},       // D3DDECLUSAGE_COLOR
    {0, 0},                  // D3DDECLUSAGE_FOG
    {0, 0},                  // D3DDECLUSAGE_DEPTH
    {0, 0},                  // D3DDECLUSAGE_SAMPLE
};
static_assert(std::size(kUsageAttributes) == DeclUsageSample + 1, "one row per usage");

// Indexed by the attribute location.
const char* const kAttributeNames[] = {
    "a_position",     // AttribPosition
    "a_blendWeight",  // AttribBlendWeight
    "a_blendIndices", // AttribBlendIndices
    "a_normal",       // AttribNormal
    "a_color0",       // AttribColor0
    "a_color1",       // AttribColor0 + 1
    "a_tangent",      // AttribTangent
    "a_binormal",     // AttribBinormal
    "a_texcoord0",    // AttribTexCoord0
    "a_texcoord1",    // AttribTexCoord0 + 1 ...
    "a_texcoord2",    "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7",
};
static_assert(std::size(kAttributeNames) == AttribCount, "one name per attribute location");

template <size_t N> GLenum Lookup(const GLenum (&table)[N], uint32_t value) {
    return value < N ? table[value] : table[0];
}

} // namespace

const GlFormat* FindGlFormat(Format format) {
    for (const GlFormat& f : kGlFormats) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

const GlDepthFormat* FindDepthFormat(Format format) {
    for (const GlDepthFormat& f : kGlDepthFormats) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

GLenum GlCompare(uint32_t cmp) {
    return Lookup(kCompare, cmp);
}

GLenum GlBlendFactor(uint32_t blend) {
    return Lookup(kBlendFactor, blend);
}

GLenum GlBlendEquation(uint32_t op) {
    return Lookup(kBlendEquation, op);
}

GLenum GlStencilOp(uint32_t op) {
    return Lookup(kStencilOp, op);
}

GLenum GlAddress(uint32_t address) {
    return Lookup(kAddress, address);
}

GLenum GlPrimitive(uint32_t primitive) {
    return Lookup(kPrimitive, primitive);
}

GLenum GlPolygonMode(uint32_t fillMode) {
    return Lookup(kPolygonMode, fillMode);
}

GLenum GlMinFilter(uint32_t minFilter, uint32_t mipFilter, uint32_t levels) {
    const bool linear = minFilter >= TexfLinear;
    if (mipFilter == TexfNone || levels <= 1) {
        return linear ? GL_LINEAR : GL_NEAREST;
    }
    const bool linearMip = mipFilter >= TexfLinear;
    if (linear) {
        return linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    }
    return linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

GLenum GlMagFilter(uint32_t magFilter) {
    return magFilter >= TexfLinear ? GL_LINEAR : GL_NEAREST;
}

const GlAttribFormat* FindAttribFormat(uint8_t declType) {
    return declType < std::size(kAttribFormats) ? &kAttribFormats[declType] : nullptr;
}

int AttributeFor(const VertexElement& element) {
    if (element.usage >= std::size(kUsageAttributes)) {
        return -1;
    }
    const UsageAttributes& u = kUsageAttributes[element.usage];
    return element.usageIndex < u.indices ? u.first + element.usageIndex : -1;
}

const char* AttributeName(uint32_t location) {
    return location < std::size(kAttributeNames) ? kAttributeNames[location] : "";
}

} // namespace platform::gfx
