#pragma once

#include <string>

namespace platform::fx {

// How the GLSL of an effect pass meets the device. Every stage is compiled as
// kGlslVersionLine followed by the pass's body; bodies declare what they use themselves.
//
// Vertex inputs, by name (the device binds each to its vertex-declaration usage):
//   in_Position (vec4, w = 1 for three-float positions), in_BlendWeight, in_BlendIndices,
//   in_Normal, in_Color0 (diffuse), in_Color1 (specular), in_Tangent, in_Binormal,
//   in_TexCoord0 .. in_TexCoord7.
// Fragment outputs: o_Color0 (render target 0), o_Color1 (render target 1).
// A fragment-only pass runs over the device's pre-transformed vertex stage, which hands it
// v_Color0, v_Color1 and v_TexCoord0 .. v_TexCoord7 (vec4 each).
// Matrices are uploaded untransposed from their row-major form, so "M * v" in GLSL is the
// row vector v times M.
constexpr const char* kGlslVersionLine = "#version 330 compatibility\n";

struct AttributeBinding {
    const char* name;
    unsigned location;
};

constexpr AttributeBinding kVertexInputs[] = {
    {"in_Position", 0},   {"in_BlendWeight", 1}, {"in_BlendIndices", 2}, {"in_Normal", 3},
    {"in_Color0", 4},     {"in_Color1", 5},      {"in_Tangent", 6},      {"in_Binormal", 7},
    {"in_TexCoord0", 8},  {"in_TexCoord1", 9},   {"in_TexCoord2", 10},   {"in_TexCoord3", 11},
    {"in_TexCoord4", 12}, {"in_TexCoord5", 13},  {"in_TexCoord6", 14},   {"in_TexCoord7", 15},
};

constexpr AttributeBinding kFragmentOutputs[] = {{"o_Color0", 0}, {"o_Color1", 1}};

// The text compiled for one stage; firstLine above 0 makes compiler messages count lines
// from that line of the effect source.
inline std::string GlslStageSource(const std::string& body, int firstLine) {
    std::string text = kGlslVersionLine;
    if (firstLine > 0) {
        text += "#line " + std::to_string(firstLine) + "\n";
    }
    return text + body;
}

} // namespace platform::fx
