#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::fx {

// What one effect file declares: the parsed form of an ".fxo" file (and of its source).
// Numbers written here (render states, sampler states and their values) are the device's
// own numbers, so a pass applies them without translation.

enum class ParamType : uint8_t { Float = 0, Int = 1, Bool = 2, Texture = 3, String = 4 };
constexpr uint8_t kParamTypeCount = 5;

// A value attached to a parameter, technique or pass. Numbers hold the float values of a
// float, int or bool annotation (one or more); text holds a string annotation.
struct Annotation {
    std::string name;
    ParamType type = ParamType::Float;
    std::vector<float> numbers;
    std::string text;
};

// One parameter. Float, int and bool values are rows x columns (a scalar is 1 x 1, a float4
// is 1 x 4, a float4x4 is 4 x 4), repeated elements times when elements is above 0 (an
// array). Defaults are 4 bytes per value in element, row, column order; a parameter without a
// default starts at zero. Shared parameters live in the pool and are seen by every effect of
// that pool.
struct ParamDesc {
    std::string name;
    std::string semantic;
    ParamType type = ParamType::Float;
    uint8_t rows = 1;
    uint8_t columns = 1;
    bool shared = false;
    uint32_t elements = 0;
    std::vector<Annotation> annotations;
    std::vector<uint8_t> defaultData;
    std::string defaultText;

    // Number of 4-byte values the parameter holds (0 for textures and strings).
    uint32_t ValueCount() const;
};

using StateAssignment = std::pair<uint32_t, uint32_t>;

// A sampler reads the texture parameter it names with the sampler states it lists. The
// GLSL of a pass reads it through a "uniform sampler2D" of the sampler's name.
struct SamplerDesc {
    std::string name;
    std::string texture;
    std::vector<StateAssignment> states;
};

// A pass: render states applied at BeginPass, and its programs. Vertex and fragment GLSL:
// a full program. Fragment only: the device's own pre-transformed vertex stage feeds it.
// Neither: a fixed-function pass that only sets states.
struct PassDesc {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<StateAssignment> renderStates;
    std::string vertexGlsl;
    std::string fragmentGlsl;
};

struct TechniqueDesc {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<PassDesc> passes;
};

struct EffectDesc {
    std::vector<ParamDesc> parameters;
    std::vector<SamplerDesc> samplers;
    std::vector<TechniqueDesc> techniques;
};

// Finds by exact name; null when absent.
const ParamDesc* FindParam(const EffectDesc& effect, const std::string& name);
const Annotation* FindAnnotation(const std::vector<Annotation>& annotations,
                                 const std::string& name);

} // namespace platform::fx
