#pragma once

#include <cstdint>
#include <string>

namespace platform::fx {

// Names of the device states an effect pass or sampler may assign, with the device's numbers
// (the render-state and sampler-state numbers the rest of the system speaks).
enum class StateValueKind : uint8_t {
    Number,    // an unsigned integer, decimal or 0x hex
    Float,     // a float stored as its bits (fog start and end, depth bias ...)
    Bool,      // TRUE / FALSE
    Blend,     // ZERO, ONE, SRCCOLOR ... SRCALPHASAT
    BlendOp,   // ADD, SUBTRACT, REVSUBTRACT, MIN, MAX
    Compare,   // NEVER, LESS, EQUAL, LESSEQUAL, GREATER, NOTEQUAL, GREATEREQUAL, ALWAYS
    Cull,      // NONE, CW, CCW
    Fill,      // POINT, WIREFRAME, SOLID
    Shade,     // FLAT, GOURAUD
    Fog,       // NONE, EXP, EXP2, LINEAR
    StencilOp, // KEEP, ZERO, REPLACE, INCRSAT, DECRSAT, INVERT, INCR, DECR
    Address,   // WRAP, MIRROR, CLAMP, BORDER, MIRRORONCE
    Filter,    // NONE, POINT, LINEAR, ANISOTROPIC
};

struct StateName {
    const char* name;
    uint32_t id;
    StateValueKind kind;
};

// Looks a state up by name, ignoring case; null when unknown.
const StateName* FindRenderState(const std::string& name);
const StateName* FindSamplerState(const std::string& name);

// Turns a value written in a source into the device's number for that kind of state; a
// Number or Float kind also takes a plain number, every named kind also takes an integer.
// False when the text is no value of that kind.
bool ParseStateValue(StateValueKind kind, const std::string& text, uint32_t& value);

} // namespace platform::fx
