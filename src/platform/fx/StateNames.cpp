/*
 * Turns the names and values of render and sampler states, as written in text, into the numbers
 * the device uses. A caller first finds a state by name, then the kind in the entry found tells
 * ParseStateValue how to read the text assigned to it. Both steps scan constant tables from the
 * start, so nothing has to be set up and no call affects a later one.
 */
#include "platform/fx/StateNames.h"

#include "platform/gfx/Constants.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform::fx {

namespace {

using K = StateValueKind;

// The kind in each row decides which texts the state accepts: FogColor, a Number, takes 0xFF but
// no word, while DepthBias, a Float, gets the bits of a float. A wrong kind would still parse
// plain integers but store them in the wrong form.
const StateName kRenderStates[] = {
    {"ZEnable", gfx::RsZEnable, K::Bool},
    {"FillMode", gfx::RsFillMode, K::Fill},
    {"ShadeMode", gfx::RsShadeMode, K::Shade},
    {"ZWriteEnable", gfx::RsZWriteEnable, K::Bool},
    {"AlphaTestEnable", gfx::RsAlphaTestEnable, K::Bool},
    {"LastPixel", gfx::RsLastPixel, K::Bool},
    {"SrcBlend", gfx::RsSrcBlend, K::Blend},
    {"DestBlend", gfx::RsDestBlend, K::Blend},
    {"CullMode", gfx::RsCullMode, K::Cull},
    {"ZFunc", gfx::RsZFunc, K::Compare},
    {"AlphaRef", gfx::RsAlphaRef, K::Number},
    {"AlphaFunc", gfx::RsAlphaFunc, K::Compare},
    {"DitherEnable", gfx::RsDitherEnable, K::Bool},
    {"AlphaBlendEnable", gfx::RsAlphaBlendEnable, K::Bool},
    {"FogEnable", gfx::RsFogEnable, K::Bool},
    {"SpecularEnable", gfx::RsSpecularEnable, K::Bool},
    {"FogColor", gfx::RsFogColor, K::Number},
    {"FogTableMode", gfx::RsFogTableMode, K::Fog},
    {"FogStart", gfx::RsFogStart, K::Float},
    {"FogEnd", gfx::RsFogEnd, K::Float},
    {"FogDensity", gfx::RsFogDensity, K::Float},
    {"RangeFogEnable", gfx::RsRangeFogEnable, K::Bool},
    {"StencilEnable", gfx::RsStencilEnable, K::Bool},
    {"StencilFail", gfx::RsStencilFail, K::StencilOp},
    {"StencilZFail", gfx::RsStencilZFail, K::StencilOp},
    {"StencilPass", gfx::RsStencilPass, K::StencilOp},
    {"StencilFunc", gfx::RsStencilFunc, K::Compare},
    {"StencilRef", gfx::RsStencilRef, K::Number},
    {"StencilMask", gfx::RsStencilMask, K::Number},
    {"StencilWriteMask", gfx::RsStencilWriteMask, K::Number},
    {"TextureFactor", gfx::RsTextureFactor, K::Number},
    {"Lighting", gfx::RsLighting, K::Bool},
    {"Ambient", gfx::RsAmbient, K::Number},
    {"FogVertexMode", gfx::RsFogVertexMode, K::Fog},
    {"ColorVertex", gfx::RsColorVertex, K::Bool},
    {"NormalizeNormals", gfx::RsNormalizeNormals, K::Bool},
    {"ColorWriteEnable", gfx::RsColorWriteEnable, K::Number},
    {"BlendOp", gfx::RsBlendOp, K::BlendOp},
    {"ScissorTestEnable", gfx::RsScissorTestEnable, K::Bool},
    {"SlopeScaleDepthBias", gfx::RsSlopeScaleDepthBias, K::Float},
    {"DepthBias", gfx::RsDepthBias, K::Float},
    {"SeparateAlphaBlendEnable", gfx::RsSeparateAlphaBlendEnable, K::Bool},
    {"SrcBlendAlpha", gfx::RsSrcBlendAlpha, K::Blend},
    {"DestBlendAlpha", gfx::RsDestBlendAlpha, K::Blend},
    {"BlendOpAlpha", gfx::RsBlendOpAlpha, K::BlendOp},
};

const StateName kSamplerStates[] = {
    {"AddressU", gfx::SampAddressU, K::Address},
    {"AddressV", gfx::SampAddressV, K::Address},
    {"AddressW", gfx::SampAddressW, K::Address},
    {"BorderColor", gfx::SampBorderColor, K::Number},
    {"MagFilter", gfx::SampMagFilter, K::Filter},
    {"MinFilter", gfx::SampMinFilter, K::Filter},
    {"MipFilter", gfx::SampMipFilter, K::Filter},
    {"MipMapLodBias", gfx::SampMipMapLodBias, K::Float},
    {"MaxMipLevel", gfx::SampMaxMipLevel, K::Number},
    {"MaxAnisotropy", gfx::SampMaxAnisotropy, K::Number},
};

struct ValueName {
    K kind;
    const char* name;
    uint32_t value;
};

// A word means something only together with its kind: ZERO is 1 as a Blend but 2 as a StencilOp,
// and NONE is 1 as a Cull but 0 as a Fog or Filter. Number and Float have no rows here because
// their texts are parsed as numbers.
const ValueName kValues[] = {
    {K::Bool, "FALSE", 0},
    {K::Bool, "TRUE", 1},
    {K::Blend, "ZERO", 1},
    {K::Blend, "ONE", 2},
    {K::Blend, "SRCCOLOR", 3},
    {K::Blend, "INVSRCCOLOR", 4},
    {K::Blend, "SRCALPHA", 5},
    {K::Blend, "INVSRCALPHA", 6},
    {K::Blend, "DESTALPHA", 7},
    {K::Blend, "INVDESTALPHA", 8},
    {K::Blend, "DESTCOLOR", 9},
    {K::Blend, "INVDESTCOLOR", 10},
    {K::Blend, "SRCALPHASAT", 11},
    {K::BlendOp, "ADD", 1},
    {K::BlendOp, "SUBTRACT", 2},
    {K::BlendOp, "REVSUBTRACT", 3},
    {K::BlendOp, "MIN", 4},
    {K::BlendOp, "MAX", 5},
    {K::Compare, "NEVER", 1},
    {K::Compare, "LESS", 2},
    {K::Compare, "EQUAL", 3},
    {K::Compare, "LESSEQUAL", 4},
    {K::Compare, "GREATER", 5},
    {K::Compare, "NOTEQUAL", 6},
    {K::Compare, "GREATEREQUAL", 7},
    {K::Compare, "ALWAYS", 8},
    {K::Cull, "NONE", 1},
    {K::Cull, "CW", 2},
    {K::Cull, "CCW", 3},
    {K::Fill, "POINT", 1},
    {K::Fill, "WIREFRAME", 2},
    {K::Fill, "SOLID", 3},
    {K::Shade, "FLAT", 1},
    {K::Shade, "GOURAUD", 2},
    {K::Fog, "NONE", 0},
    {K::Fog, "EXP", 1},
    {K::Fog, "EXP2", 2},
    {K::Fog, "LINEAR", 3},
    {K::StencilOp, "KEEP", 1},
    {K::StencilOp, "ZERO", 2},
    {K::StencilOp, "REPLACE", 3},
    {K::StencilOp, "INCRSAT", 4},
    {K::StencilOp, "DECRSAT", 5},
    {K::StencilOp, "INVERT", 6},
    {K::StencilOp, "INCR", 7},
    {K::StencilOp, "DECR", 8},
    {K::Address, "WRAP", 1},
    {K::Address, "MIRROR", 2},
    {K::Address, "CLAMP", 3},
    {K::Address, "BORDER", 4},
    {K::Address, "MIRRORONCE", 5},
    {K::Filter, "NONE", 0},
    {K::Filter, "POINT", 1},
    {K::Filter, "LINEAR", 2},
    {K::Filter, "ANISOTROPIC", 3},
};

// Taking the array by reference lets the compiler deduce its length, so rows can be added without
// keeping a count. The result points into the constant table, so it stays valid and must not be
// freed.
template <size_t N> const StateName* Find(const StateName (&table)[N], const std::string& name) {
    for (const StateName& entry : table) {
        if (strcasecmp(entry.name, name.c_str()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// Accepts the text only when all of it is one number that fits in 32 bits; on failure value is
// left as it was.
bool ParseUnsigned(const std::string& text, uint32_t& value) {
    // strtoull would take a minus sign and wrap the result, and for empty text it would return 0
    // with end at the end of the text, which passes the check below.
    if (text.empty() || text[0] == '-') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it, so an older error would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the radix: 0x10 gives 16 and 10 gives 10.
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // Text such as 12abc stops end at the a and is refused. The range is tested before narrowing,
    // so 4294967296 fails instead of becoming 0.
    if (errno != 0 || end != text.c_str() + text.size() || parsed > 0xFFFFFFFFull) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

} // namespace

const StateName* FindRenderState(const std::string& name) {
    return Find(kRenderStates, name);
}

const StateName* FindSamplerState(const std::string& name) {
    return Find(kSamplerStates, name);
}

bool ParseStateValue(StateValueKind kind, const std::string& text, uint32_t& value) {
    if (kind == K::Float) {
        char* end = nullptr;
        const float parsed = std::strtof(text.c_str(), &end);
        // Empty text needs its own test, since strtof then leaves end at the start, which is also
        // the end.
        if (text.empty() || end != text.c_str() + text.size()) {
            return false;
        }
        // Copies the bits instead of converting the number: 1.0 is stored as 0x3F800000, not as 1.
        std::memcpy(&value, &parsed, 4);
        return true;
    }
    for (const ValueName& entry : kValues) {
        if (entry.kind == kind && strcasecmp(entry.name, text.c_str()) == 0) {
            value = entry.value;
            return true;
        }
    }
    // Reached by Number and by words not listed for the kind. An integer given for a named kind is
    // not compared with the table, so 6 works for a Blend just as INVSRCALPHA does.
    return ParseUnsigned(text, value);
}

} // namespace platform::fx
