#pragma once

#include <string>

namespace platform::fx {

// How the GLSL of an effect pass meets the device: every stage is compiled as
// kGlslVersionLine followed by the pass's body. Bodies declare what they use themselves, with
// the device's names (platform/gfx/ShaderInterface.h): inputs a_position, a_normal,
// a_texcoord0 ..., outputs of the vertex stage and inputs of a fragment-only pass v_color0,
// v_texcoord0 ..., fragment outputs o_color0 and o_color1. Uniforms are the effect's
// parameters by name and samplers by sampler name ("uniform sampler2D <sampler>").
// Matrices arrive untransposed from their row-major form: "M * v" in GLSL is the row vector
// v times M.
constexpr const char* kGlslVersionLine = "#version 330 compatibility\n";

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
