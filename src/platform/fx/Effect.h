#pragma once

#include "platform/base/Result.h"
#include "platform/fx/EffectDesc.h"
#include "platform/gfx/Device.h"
#include "platform/fx/EffectPool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::fx {

// The device's "invalid call" result: an operation out of order or on a name the effect lacks.
constexpr HResult kInvalidCall = gfx::kErrInvalidCall;

// Begin flag: leave the device states as the passes set them at End.
constexpr uint32_t kDoNotSaveState = 1;

// A loaded effect: its parameters (shared ones held by its pool), samplers and techniques,
// drawn on one device. Counted: made with one reference, deleted at the last Release. The
// effect holds a reference of its device and of every texture set into it.
//
// Each pass with GLSL becomes device shaders: a vertex and a pixel shader, or a pixel shader
// alone that draws over the device's own vertex stage (pre-transformed vertices among them);
// a pass without GLSL draws with the device's fixed-function stages. Sampler i of the effect
// reads texture stage i.
//
// Parameters are addressed by name. Values convert as the names of the setters say: a vector
// or float set on an int or bool parameter is truncated or tested against 0, a vector set on
// a parameter with fewer columns keeps its first components, a value set by bytes copies at
// most the parameter's size. Every setter fails with kInvalidCall for a name the effect lacks
// or a parameter of another kind (a matrix set on a vector, a texture set by value ...).
class Effect : public RefCounted {
public:
    // Makes an effect from the bytes of an ".fxo" file. Shared parameters join pool when one
    // is given (they are the effect's own without one). Fails with kInvalidArg without a
    // device or out, kFail for bytes that are no valid effect or a shared parameter the pool
    // holds with another type; errors then gets the reason when given.
    static HResult Create(gfx::Device* device, const uint8_t* data, size_t size, EffectPool* pool,
                          Effect** out, std::string* errors);

    // Parameters ----------------------------------------------------------------------------
    uint32_t GetParameterCount() const { return static_cast<uint32_t>(params_.size()); }
    // The description of parameter index (in file order), or of the named parameter; null
    // past the end or for an unknown name.
    const ParamDesc* GetParameterDesc(uint32_t index) const;
    const ParamDesc* GetParameterDesc(const std::string& name) const;

    HResult SetFloat(const std::string& name, float value);
    HResult GetFloat(const std::string& name, float& value) const;
    HResult SetInt(const std::string& name, int32_t value);
    HResult GetInt(const std::string& name, int32_t& value) const;
    HResult SetBool(const std::string& name, bool value);
    HResult GetBool(const std::string& name, bool& value) const;
    HResult SetVector(const std::string& name, const float value[4]);
    HResult GetVector(const std::string& name, float value[4]) const;
    // count vectors of four floats; at most the parameter's array size.
    HResult SetVectorArray(const std::string& name, const float* values, uint32_t count);
    HResult GetVectorArray(const std::string& name, float* values, uint32_t count) const;
    // Row-major 4 x 4 matrices (a 3 x 3 parameter takes the upper left part).
    HResult SetMatrix(const std::string& name, const float value[16]);
    HResult GetMatrix(const std::string& name, float value[16]) const;
    HResult SetMatrixArray(const std::string& name, const float* values, uint32_t count);
    HResult GetMatrixArray(const std::string& name, float* values, uint32_t count) const;
    HResult SetValue(const std::string& name, const void* data, uint32_t bytes);
    HResult GetValue(const std::string& name, void* data, uint32_t bytes) const;
    // The effect keeps a reference of the texture; GetTexture adds none for the caller.
    HResult SetTexture(const std::string& name, gfx::BaseTexture* texture);
    HResult GetTexture(const std::string& name, gfx::BaseTexture*& texture) const;
    HResult GetString(const std::string& name, std::string& text) const;

    // Annotations: null when the owner or the annotation is absent.
    const Annotation* GetParameterAnnotation(const std::string& parameter,
                                             const std::string& name) const;
    const Annotation* GetTechniqueAnnotation(const std::string& technique,
                                             const std::string& name) const;
    const Annotation* GetPassAnnotation(const std::string& technique, uint32_t pass,
                                        const std::string& name) const;

    // Techniques ----------------------------------------------------------------------------
    uint32_t GetTechniqueCount() const;
    const TechniqueDesc* GetTechnique(uint32_t index) const;
    const TechniqueDesc* GetTechniqueByName(const std::string& name) const;
    // Chooses the technique the next Begin draws; the first technique until then. Fails with
    // kInvalidCall for an unknown name or between Begin and End.
    HResult SetTechnique(const std::string& name);
    const TechniqueDesc* GetCurrentTechnique() const;

    // Starts drawing the current technique: passes gets its pass count. Unless flags holds
    // kDoNotSaveState, the device's shaders, the render states the passes assign and the
    // textures and sampler states of the samplers' stages are saved, and End restores them
    // (with kDoNotSaveState the last pass's shaders stay set). Fails (passes 0) when
    // the effect has no technique or is already begun.
    HResult Begin(uint32_t* passes, uint32_t flags);
    // Applies pass index: its render states, its shaders (none for a fixed-function pass)
    // with the current parameter values, and its samplers. Fails for a pass out of range, a
    // pass already begun, or shaders the device could not build (then no shader is set).
    HResult BeginPass(uint32_t pass);
    // Hands parameters changed inside a pass to the device.
    HResult CommitChanges();
    HResult EndPass();
    // Ends the technique (and a pass left open) and restores what Begin saved.
    HResult End();

    HResult OnLostDevice();
    HResult OnResetDevice();

    EffectPool* GetPool() const { return pool_; }
    gfx::Device* GetDevice() const { return device_; }

private:
    // A uniform of one stage: a parameter's values, or a sampler's stage.
    struct StageUniform {
        int32_t handle = 0;
        bool sampler = false;
        uint32_t index = 0; // parameter or sampler index
    };
    struct Stage {
        gfx::Shader* shader = nullptr;
        std::vector<StageUniform> uniforms;
    };
    struct PassProgram {
        bool built = false;
        bool failed = false;
        Stage vertex;
        Stage pixel;
        std::vector<uint32_t> samplers; // sampler indices either stage reads
    };

    Effect() = default;
    ~Effect() override;

    ParamValue* Find(const std::string& name) const;
    // The parameter when it takes count matrices (else vectors or scalars) from values.
    ParamValue* FindArray(const std::string& name, bool matrices, const void* values,
                          uint32_t count) const;
    PassProgram* Program(uint32_t technique, uint32_t pass);
    bool BuildStage(bool vertexStage, const std::string& body, Stage& stage,
                    std::vector<uint32_t>& samplers);
    void Upload(const PassProgram& program);
    int SamplerTextureIndex(const SamplerDesc& sampler) const;
    void ReleaseSavedShaders();

    gfx::Device* device_ = nullptr;
    EffectPool* pool_ = nullptr;
    EffectDesc desc_;
    std::vector<std::shared_ptr<ParamValue>> params_;
    std::vector<std::vector<PassProgram>> programs_;
    uint32_t technique_ = 0;
    bool begun_ = false;
    bool inPass_ = false;
    uint32_t pass_ = 0;
    std::vector<StateAssignment> savedRenderStates_;
    struct SavedStage {
        uint32_t stage = 0;
        gfx::BaseTexture* texture = nullptr; // one reference held
        std::vector<StateAssignment> states;
    };
    std::vector<SavedStage> savedStages_;
    bool shadersSaved_ = false;
    gfx::Shader* savedVertexShader_ = nullptr; // one reference held while saved
    gfx::Shader* savedPixelShader_ = nullptr;
};

// Reads an ".fxo" file (a path in the system's form: "\\" separators) and makes the effect;
// kFail when the file cannot be read, else as Effect::Create.
HResult CreateEffectFromFile(gfx::Device* device, const std::string& path, EffectPool* pool,
                             Effect** out, std::string* errors);

} // namespace platform::fx
