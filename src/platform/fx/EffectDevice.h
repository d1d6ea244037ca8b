#pragma once

#include <cstdint>
#include <string>

namespace platform::fx {

// The device's texture object as effects pass it on (not owned by the effect).
using TextureRef = const void*;

// A linked GPU program made by the device; 0 is none (the device's own stages draw).
using ProgramId = uint32_t;

// One parameter's values handed to a program uniform: rows x columns 4-byte values
// (floats, or ints for int and bool parameters), count elements, row-major per element.
struct UniformValue {
    bool integer = false;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t count = 1;
    const void* data = nullptr;
};

// What an effect needs from the device it draws on: render and sampler states with their
// device numbers, textures per sampler stage, and GLSL programs with their uniforms. The
// graphics device implements it; tests may record it.
class EffectDevice {
public:
    virtual ~EffectDevice() = default;

    virtual uint32_t GetRenderState(uint32_t state) const = 0;
    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual uint32_t GetSamplerState(uint32_t stage, uint32_t state) const = 0;
    virtual void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual TextureRef GetTexture(uint32_t stage) const = 0;
    virtual void SetTexture(uint32_t stage, TextureRef texture) = 0;

    // Compiles and links a program from stage bodies (see ShaderInterface.h). An empty vertex
    // body links the fragment stage over the device's pre-transformed vertex stage. Returns 0
    // with the compiler's messages in log on failure.
    virtual ProgramId CreateProgram(const std::string& vertexGlsl,
                                    const std::string& fragmentGlsl, std::string& log) = 0;
    virtual void DestroyProgram(ProgramId program) = 0;
    // Location of a uniform the program uses; -1 when it has none of that name.
    virtual int GetUniformLocation(ProgramId program, const std::string& name) = 0;
    // Makes the program current for the following draws; 0 returns to the device's own stages.
    virtual void UseProgram(ProgramId program) = 0;
    // Sets a uniform of the current program.
    virtual void SetUniform(int location, const UniformValue& value) = 0;
    // Points a sampler uniform of the current program at a sampler stage.
    virtual void SetSamplerUniform(int location, uint32_t stage) = 0;
};

} // namespace platform::fx
