#include "platform/fx/StateNames.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform::fx {

namespace {

using K = StateValueKind;

const StateName kRenderStates[] = {
    {"ZEnable", 7, K::Bool},
    {"FillMode", 8, K::Fill},
    {"ShadeMode", 9, K::Shade},
    {"ZWriteEnable", 14, K::Bool},
    {"AlphaTestEnable", 15, K::Bool},
    {"LastPixel", 16, K::Bool},
    {"SrcBlend", 19, K::Blend},
    {"DestBlend", 20, K::Blend},
    {"CullMode", 22, K::Cull},
    {"ZFunc", 23, K::Compare},
    {"AlphaRef", 24, K::Number},
    {"AlphaFunc", 25, K::Compare},
    {"DitherEnable", 26, K::Bool},
    {"AlphaBlendEnable", 27, K::Bool},
    {"FogEnable", 28, K::Bool},
    {"SpecularEnable", 29, K::Bool},
    {"FogColor", 34, K::Number},
    {"FogTableMode", 35, K::Fog},
    {"FogStart", 36, K::Float},
    {"FogEnd", 37, K::Float},
    {"FogDensity", 38, K::Float},
    {"RangeFogEnable", 48, K::Bool},
    {"StencilEnable", 52, K::Bool},
    {"StencilFail", 53, K::StencilOp},
    {"StencilZFail", 54, K::StencilOp},
    {"StencilPass", 55, K::StencilOp},
    {"StencilFunc", 56, K::Compare},
    {"StencilRef", 57, K::Number},
    {"StencilMask", 58, K::Number},
    {"StencilWriteMask", 59, K::Number},
    {"TextureFactor", 60, K::Number},
    {"Lighting", 137, K::Bool},
    {"Ambient", 139, K::Number},
    {"FogVertexMode", 140, K::Fog},
    {"ColorVertex", 141, K::Bool},
    {"NormalizeNormals", 143, K::Bool},
    {"ColorWriteEnable", 168, K::Number},
    {"BlendOp", 171, K::BlendOp},
    {"ScissorTestEnable", 174, K::Bool},
    {"SlopeScaleDepthBias", 175, K::Float},
    {"DepthBias", 195, K::Float},
    {"SeparateAlphaBlendEnable", 206, K::Bool},
    {"SrcBlendAlpha", 207, K::Blend},
    {"DestBlendAlpha", 208, K::Blend},
    {"BlendOpAlpha", 209, K::BlendOp},
};

const StateName kSamplerStates[] = {
    {"AddressU", 1, K::Address},      {"AddressV", 2, K::Address},
    {"AddressW", 3, K::Address},      {"BorderColor", 4, K::Number},
    {"MagFilter", 5, K::Filter},      {"MinFilter", 6, K::Filter},
    {"MipFilter", 7, K::Filter},      {"MipMapLodBias", 8, K::Float},
    {"MaxMipLevel", 9, K::Number},    {"MaxAnisotropy", 10, K::Number},
};

struct ValueName {
    K kind;
    const char* name;
    uint32_t value;
};

const ValueName kValues[] = {
    {K::Bool, "FALSE", 0},         {K::Bool, "TRUE", 1},
    {K::Blend, "ZERO", 1},         {K::Blend, "ONE", 2},
    {K::Blend, "SRCCOLOR", 3},     {K::Blend, "INVSRCCOLOR", 4},
    {K::Blend, "SRCALPHA", 5},     {K::Blend, "INVSRCALPHA", 6},
    {K::Blend, "DESTALPHA", 7},    {K::Blend, "INVDESTALPHA", 8},
    {K::Blend, "DESTCOLOR", 9},    {K::Blend, "INVDESTCOLOR", 10},
    {K::Blend, "SRCALPHASAT", 11}, {K::BlendOp, "ADD", 1},
    {K::BlendOp, "SUBTRACT", 2},   {K::BlendOp, "REVSUBTRACT", 3},
    {K::BlendOp, "MIN", 4},        {K::BlendOp, "MAX", 5},
    {K::Compare, "NEVER", 1},      {K::Compare, "LESS", 2},
    {K::Compare, "EQUAL", 3},      {K::Compare, "LESSEQUAL", 4},
    {K::Compare, "GREATER", 5},    {K::Compare, "NOTEQUAL", 6},
    {K::Compare, "GREATEREQUAL", 7}, {K::Compare, "ALWAYS", 8},
    {K::Cull, "NONE", 1},          {K::Cull, "CW", 2},
    {K::Cull, "CCW", 3},           {K::Fill, "POINT", 1},
    {K::Fill, "WIREFRAME", 2},     {K::Fill, "SOLID", 3},
    {K::Shade, "FLAT", 1},         {K::Shade, "GOURAUD", 2},
    {K::Fog, "NONE", 0},           {K::Fog, "EXP", 1},
    {K::Fog, "EXP2", 2},           {K::Fog, "LINEAR", 3},
    {K::StencilOp, "KEEP", 1},     {K::StencilOp, "ZERO", 2},
    {K::StencilOp, "REPLACE", 3},  {K::StencilOp, "INCRSAT", 4},
    {K::StencilOp, "DECRSAT", 5},  {K::StencilOp, "INVERT", 6},
    {K::StencilOp, "INCR", 7},     {K::StencilOp, "DECR", 8},
    {K::Address, "WRAP", 1},       {K::Address, "MIRROR", 2},
    {K::Address, "CLAMP", 3},      {K::Address, "BORDER", 4},
    {K::Address, "MIRRORONCE", 5}, {K::Filter, "NONE", 0},
    {K::Filter, "POINT", 1},       {K::Filter, "LINEAR", 2},
    {K::Filter, "ANISOTROPIC", 3},
};

template <size_t N>
const StateName* Find(const StateName (&table)[N], const std::string& name) {
    for (const StateName& entry : table) {
        if (strcasecmp(entry.name, name.c_str()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool ParseUnsigned(const std::string& text, uint32_t& value) {
    if (text.empty() || text[0] == '-') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end != text.c_str() + text.size() || parsed > 0xFFFFFFFFull) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

} // namespace

const StateName* FindRenderState(const std::string& name) { return Find(kRenderStates, name); }

const StateName* FindSamplerState(const std::string& name) { return Find(kSamplerStates, name); }

bool ParseStateValue(StateValueKind kind, const std::string& text, uint32_t& value) {
    if (kind == K::Float) {
        char* end = nullptr;
        const float parsed = std::strtof(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size()) {
            return false;
        }
        std::memcpy(&value, &parsed, 4);
        return true;
    }
    for (const ValueName& entry : kValues) {
        if (entry.kind == kind && strcasecmp(entry.name, text.c_str()) == 0) {
            value = entry.value;
            return true;
        }
    }
    return ParseUnsigned(text, value);
}

} // namespace platform::fx
