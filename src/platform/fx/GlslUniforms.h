#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::fx {

// One "uniform <type> <name>;" or "uniform <type> <name>[<n>];" declaration of a GLSL body.
struct GlslUniform {
    std::string type;
    std::string name;
    uint32_t elements = 0;  // 0: not an array
    size_t offset = 0;      // where "uniform" starts in the body
    bool wellFormed = true; // false: not one type and one name (the builder refuses it)
};

// The uniform declarations of a body, in order. Comments are not skipped: effect bodies
// declare their uniforms in plain code.
std::vector<GlslUniform> ListGlslUniforms(const std::string& body);

} // namespace platform::fx
