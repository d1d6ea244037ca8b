/*
 * Loads an effect from its file bytes, keeps its parameter values in memory and draws its
 * techniques on a device. Create parses the bytes into desc_ and fills two lists that run parallel
 * to it: params_ by parameter index and programs_ by technique and pass. Parameter setters change
 * the values in params_ alone; Upload carries them to the device, from BeginPass or CommitChanges.
 * Drawing goes Begin, then BeginPass and EndPass for each pass, then End, with begun_ and inPass_
 * refusing calls out of order. Shaders are built the first time a pass is needed and kept until
 * the effect is destroyed.
 */
#include "platform/fx/Effect.h"

#include "platform/files/Files.h"
#include "platform/fx/FxoFormat.h"
#include "platform/fx/GlslUniforms.h"
#include "platform/fx/ShaderInterface.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <set>

namespace platform::fx {

namespace {

// These types keep their values in data, one 32-bit word per component. Textures and strings use
// other members of ParamValue, so code that touches data tests this first.
bool IsNumeric(const ParamDesc& desc) {
    return desc.type == ParamType::Float || desc.type == ParamType::Int ||
           desc.type == ParamType::Bool;
}

// A parameter that is no array has elements 0 but still holds one value, so a count of 1 fits it
// and a count of 2 does not.
uint32_t ElementCount(const ParamDesc& desc) {
    return desc.elements == 0 ? 1u : desc.elements;
}

// Turns one component into the word stored for the parameter's type. For 2.7, a Float keeps the
// float's own bits, an Int stores 2 and a Bool stores 1.
uint32_t FromFloat(const ParamDesc& desc, float value) {
    uint32_t bits = 0;
    if (desc.type == ParamType::Float) {
        std::memcpy(&bits, &value, 4);
    } else if (desc.type == ParamType::Bool) {
        // Tested against zero before any truncation, so 0.5 becomes 1; going through an integer
        // would make it 0.
        bits = value != 0.0f ? 1u : 0u;
    } else {
        const int32_t whole = static_cast<int32_t>(value);
        std::memcpy(&bits, &whole, 4);
    }
    return bits;
}

// Reverse of FromFloat. An Int or Bool word is read as a signed integer and converted, so an Int
// beyond 24 bits can be rounded: 16777217 comes back as 16777216.
float ToFloat(const ParamDesc& desc, uint32_t bits) {
    if (desc.type == ParamType::Float) {
        float value = 0.0f;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    int32_t whole = 0;
    std::memcpy(&whole, &bits, 4);
    return static_cast<float>(whole);
}

} // namespace

// Does all the work that can fail before the Effect is allocated, so an error return has no device
// or pool reference to undo. Shared values already obtained are let go by their shared_ptr.
HResult Effect::Create(gfx::Device* device, const uint8_t* data, size_t size, EffectPool* pool,
                       Effect** out, std::string* errors) {
    if (out != nullptr) {
        *out = nullptr;
    }
    // Null data is accepted with size 0, which an empty file can produce; ReadFxo then judges the
    // empty input.
    if (device == nullptr || out == nullptr || (data == nullptr && size > 0)) {
        return kInvalidArg;
    }
    std::string error;
    EffectDesc desc;
    if (!ReadFxo(data, size, desc, error)) {
        if (errors != nullptr) {
            *errors = error;
        }
        return kFail;
    }
    // Filled in file order, so params_[i] is the value of desc_.parameters[i]. Lookups and uploads
    // use one index for both lists and depend on this.
    std::vector<std::shared_ptr<ParamValue>> params;
    for (const ParamDesc& param : desc.parameters) {
        // A shared parameter takes the pool's value object, so a value set through one effect is
        // seen by the others holding that object. Without a pool it gets a value of its own like
        // any other parameter.
        std::shared_ptr<ParamValue> value =
            param.shared && pool != nullptr ? pool->Share(param) : MakeParamValue(param);
        if (value == nullptr) {
            if (errors != nullptr) {
                *errors =
                    "shared parameter \"" + param.name + "\" is held by the pool with another type";
            }
            return kFail;
        }
        params.push_back(value);
    }
    // No step below returns an error. The references taken on the device and the pool are given
    // back by the destructor.
    Effect* effect = new Effect();
    effect->device_ = device;
    device->AddRef();
    effect->pool_ = pool;
    if (pool != nullptr) {
        pool->AddRef();
    }
    effect->desc_ = std::move(desc);
    effect->params_ = std::move(params);
    // Walks effect->desc_ because the local desc has been moved from. Each technique gets one
    // unbuilt PassProgram per pass, and the lists are not resized later, so the pointers Program
    // returns stay valid for the effect's life.
    for (const TechniqueDesc& technique : effect->desc_.techniques) {
        effect->programs_.emplace_back(technique.passes.size());
    }
    *out = effect;
    return kOk;
}

// Gives back what the effect holds, with the device last because the shaders and textures belong
// to it. Destroying an effect between Begin and End releases the saved objects but does not
// restore the device's states.
Effect::~Effect() {
    for (std::vector<PassProgram>& technique : programs_) {
        for (PassProgram& pass : technique) {
            for (Stage* stage : {&pass.vertex, &pass.pixel}) {
                // Null for a stage that was never built, has no GLSL or failed to build.
                if (stage->shader != nullptr) {
                    stage->shader->Release();
                }
            }
        }
    }
    // Holds entries here only when the effect goes away between Begin and End, since End empties
    // the list.
    for (SavedStage& stage : savedStages_) {
        if (stage.texture != nullptr) {
            stage.texture->Release();
        }
    }
    ReleaseSavedShaders();
    // Parameter values may hold textures of the device: they go before the device reference.
    params_.clear();
    if (pool_ != nullptr) {
        pool_->Release();
    }
    device_->Release();
}

// Parameters --------------------------------------------------------------------------------

const ParamDesc* Effect::GetParameterDesc(uint32_t index) const {
    return index < params_.size() ? &desc_.parameters[index] : nullptr;
}

const ParamDesc* Effect::GetParameterDesc(const std::string& name) const {
    return FindParam(desc_, name);
}

// Compares names exactly and returns the first match. The method is const but the value it returns
// is not, which lets the getters and setters share it.
ParamValue* Effect::Find(const std::string& name) const {
    for (size_t i = 0; i < desc_.parameters.size(); ++i) {
        if (desc_.parameters[i].name == name) {
            return params_[i].get();
        }
    }
    return nullptr;
}

// Common check of the typed getters and setters: the name exists, count fits the array and the
// kind is right. Scalar calls pass null and 0, which skips the checks on values and count and
// leaves those on name and kind. With elements 4, a count of 5 gives null.
ParamValue* Effect::FindArray(const std::string& name, bool matrices, const void* values,
                              uint32_t count) const {
    ParamValue* param = Find(name);
    if (param == nullptr || count > ElementCount(param->desc) || (values == nullptr && count > 0)) {
        return nullptr;
    }
    // More than one row makes a Float parameter a matrix; one row makes a numeric parameter a
    // scalar or vector. An Int or Bool parameter with several rows fits neither and is reached
    // through SetValue and GetValue.
    const bool fits = matrices ? param->desc.type == ParamType::Float && param->desc.rows > 1
                               : IsNumeric(param->desc) && param->desc.rows == 1;
    return fits ? param : nullptr;
}

// Writes the first component of the first element; the rest of a vector or array keeps its values.
HResult Effect::SetFloat(const std::string& name, float value) {
    ParamValue* param = FindArray(name, false, nullptr, 0);
    if (param == nullptr) {
        return kInvalidCall;
    }
    param->data[0] = FromFloat(param->desc, value);
    return kOk;
}

HResult Effect::GetFloat(const std::string& name, float& value) const {
    ParamValue* param = FindArray(name, false, nullptr, 0);
    if (param == nullptr) {
        return kInvalidCall;
    }
    value = ToFloat(param->desc, param->data[0]);
    return kOk;
}

// Stores an Int without passing through float, so large values such as 16777217 stay exact.
HResult Effect::SetInt(const std::string& name, int32_t value) {
    ParamValue* param = FindArray(name, false, nullptr, 0);
    if (param == nullptr) {
        return kInvalidCall;
    }
    if (param->desc.type == ParamType::Float) {
        param->data[0] = FromFloat(param->desc, static_cast<float>(value));
    } else {
        // A Bool is reduced to 0 or 1. An Int keeps its bit pattern, so -1 is stored as 0xFFFFFFFF
        // and GetInt casts it back to -1.
        param->data[0] = param->desc.type == ParamType::Bool ? (value != 0 ? 1u : 0u)
                                                             : static_cast<uint32_t>(value);
    }
    return kOk;
}

// A Float is truncated toward zero, so 2.9 reads as 2; other types return the stored word. On
// failure value is left as it was.
HResult Effect::GetInt(const std::string& name, int32_t& value) const {
    ParamValue* param = FindArray(name, false, nullptr, 0);
    if (param == nullptr) {
        return kInvalidCall;
    }
    value = param->desc.type == ParamType::Float
                ? static_cast<int32_t>(ToFloat(param->desc, param->data[0]))
                : static_cast<int32_t>(param->data[0]);
    return kOk;
}

// The conversion is left to SetInt, so true on a Float parameter is stored as 1.0f.
HResult Effect::SetBool(const std::string& name, bool value) {
    return SetInt(name, value ? 1 : 0);
}

// Unlike GetInt, this writes value on failure too: whole stays 0 and value becomes false. A Float
// of 0.5 also reads as false, because GetInt truncates it first.
HResult Effect::GetBool(const std::string& name, bool& value) const {
    int32_t whole = 0;
    const HResult result = GetInt(name, whole);
    value = whole != 0;
    return result;
}

// A count of 1 makes a null value fail and limits an array parameter to its first element.
HResult Effect::SetVector(const std::string& name, const float value[4]) {
    return SetVectorArray(name, value, 1);
}

HResult Effect::GetVector(const std::string& name, float value[4]) const {
    return GetVectorArray(name, value, 1);
}

// Input vectors are always four floats apart, while the stored ones are packed by column count.
// Elements from count onward keep their values.
HResult Effect::SetVectorArray(const std::string& name, const float* values, uint32_t count) {
    ParamValue* param = FindArray(name, false, values, count);
    if (param == nullptr) {
        return kInvalidCall;
    }
    const uint32_t columns = param->desc.columns;
    for (uint32_t e = 0; e < count; ++e) {
        for (uint32_t c = 0; c < columns; ++c) {
            // With 3 columns, component 2 of element 1 goes from values[6] to data[5]; values[7]
            // is skipped.
            param->data[e * columns + c] = FromFloat(param->desc, values[e * 4 + c]);
        }
    }
    return kOk;
}

// Unpacks to four floats per element and fills the missing components with 0, so a stored pair 5,
// 6 reads as 5, 6, 0, 0.
HResult Effect::GetVectorArray(const std::string& name, float* values, uint32_t count) const {
    ParamValue* param = FindArray(name, false, values, count);
    if (param == nullptr) {
        return kInvalidCall;
    }
    const uint32_t columns = param->desc.columns;
    for (uint32_t e = 0; e < count; ++e) {
        for (uint32_t c = 0; c < 4; ++c) {
            values[e * 4 + c] =
                c < columns ? ToFloat(param->desc, param->data[e * columns + c]) : 0.0f;
        }
    }
    return kOk;
}

HResult Effect::SetMatrix(const std::string& name, const float value[16]) {
    return SetMatrixArray(name, value, 1);
}

HResult Effect::GetMatrix(const std::string& name, float value[16]) const {
    return GetMatrixArray(name, value, 1);
}

// Input matrices are 16 floats apart with 4 per row; stored ones are packed to rows times columns.
// Input outside the parameter's size is dropped.
HResult Effect::SetMatrixArray(const std::string& name, const float* values, uint32_t count) {
    ParamValue* param = FindArray(name, true, values, count);
    if (param == nullptr) {
        return kInvalidCall;
    }
    const uint32_t rows = param->desc.rows;
    const uint32_t columns = param->desc.columns;
    for (uint32_t e = 0; e < count; ++e) {
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) {
                // For a 3 x 3 array, element 1, row 2, column 1 goes from values[25] to data[16].
                param->data[(e * rows + r) * columns + c] =
                    FromFloat(param->desc, values[e * 16 + r * 4 + c]);
            }
        }
    }
    return kOk;
}

// Cells the parameter lacks are filled from the identity matrix, so a 3 x 3 value reads back as a
// 4 x 4 matrix whose last row and column are 0, 0, 0, 1.
HResult Effect::GetMatrixArray(const std::string& name, float* values, uint32_t count) const {
    ParamValue* param = FindArray(name, true, values, count);
    if (param == nullptr) {
        return kInvalidCall;
    }
    const uint32_t rows = param->desc.rows;
    const uint32_t columns = param->desc.columns;
    for (uint32_t e = 0; e < count; ++e) {
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t c = 0; c < 4; ++c) {
                const bool inside = r < rows && c < columns;
                values[e * 16 + r * 4 + c] =
                    inside ? ToFloat(param->desc, param->data[(e * rows + r) * columns + c])
                           : (r == c ? 1.0f : 0.0f);
            }
        }
    }
    return kOk;
}

// Copies raw words with no conversion, so the caller must supply the parameter's own type in the
// packed layout: element 1 of a three-column vector array starts at byte 12. Fewer bytes than the
// parameter holds leave its tail unchanged; more make the call fail with nothing copied.
HResult Effect::SetValue(const std::string& name, const void* data, uint32_t bytes) {
    ParamValue* param = Find(name);
    if (param == nullptr || !IsNumeric(param->desc) || bytes > param->data.size() * 4 ||
        (data == nullptr && bytes > 0)) {
        return kInvalidCall;
    }
    // memcpy must not be given a null pointer even for zero bytes, and null data is allowed here
    // when bytes is 0.
    if (bytes > 0) {
        std::memcpy(param->data.data(), data, bytes);
    }
    return kOk;
}

// Returns the leading bytes in the same packed layout SetValue takes. Asking for more than is
// stored fails instead of returning a short copy.
HResult Effect::GetValue(const std::string& name, void* data, uint32_t bytes) const {
    const ParamValue* param = Find(name);
    if (param == nullptr || !IsNumeric(param->desc) || bytes > param->data.size() * 4 ||
        (data == nullptr && bytes > 0)) {
        return kInvalidCall;
    }
    if (bytes > 0) {
        std::memcpy(data, param->data.data(), bytes);
    }
    return kOk;
}

HResult Effect::SetTexture(const std::string& name, gfx::BaseTexture* texture) {
    ParamValue* param = Find(name);
    if (param == nullptr || param->desc.type != ParamType::Texture) {
        return kInvalidCall;
    }
    // Goes through ParamValue rather than assigning the pointer, so that the reference it holds
    // follows the change.
    param->SetTexture(texture);
    return kOk;
}

HResult Effect::GetTexture(const std::string& name, gfx::BaseTexture*& texture) const {
    const ParamValue* param = Find(name);
    if (param == nullptr || param->desc.type != ParamType::Texture) {
        return kInvalidCall;
    }
    // The pointer is borrowed from the parameter. A caller that keeps it beyond the next
    // SetTexture or the effect's life must take its own reference.
    texture = param->texture;
    return kOk;
}

HResult Effect::GetString(const std::string& name, std::string& text) const {
    const ParamValue* param = Find(name);
    if (param == nullptr || param->desc.type != ParamType::String) {
        return kInvalidCall;
    }
    text = param->text;
    return kOk;
}

// Annotations -------------------------------------------------------------------------------

const Annotation* Effect::GetParameterAnnotation(const std::string& parameter,
                                                 const std::string& name) const {
    // The annotation found lies inside desc_, so the pointer is good as long as the effect lives.
    const ParamDesc* desc = FindParam(desc_, parameter);
    return desc == nullptr ? nullptr : FindAnnotation(desc->annotations, name);
}

const Annotation* Effect::GetTechniqueAnnotation(const std::string& technique,
                                                 const std::string& name) const {
    const TechniqueDesc* desc = GetTechniqueByName(technique);
    return desc == nullptr ? nullptr : FindAnnotation(desc->annotations, name);
}

const Annotation* Effect::GetPassAnnotation(const std::string& technique, uint32_t pass,
                                            const std::string& name) const {
    const TechniqueDesc* desc = GetTechniqueByName(technique);
    if (desc == nullptr || pass >= desc->passes.size()) {
        return nullptr;
    }
    return FindAnnotation(desc->passes[pass].annotations, name);
}

// Techniques --------------------------------------------------------------------------------

uint32_t Effect::GetTechniqueCount() const {
    return static_cast<uint32_t>(desc_.techniques.size());
}

const TechniqueDesc* Effect::GetTechnique(uint32_t index) const {
    // The null past the end also serves GetCurrentTechnique: in an effect without techniques,
    // index 0 is already out of range, and Begin fails on it.
    return index < desc_.techniques.size() ? &desc_.techniques[index] : nullptr;
}

// Returns a pointer to the element inside desc_.techniques, not to a copy; SetTechnique derives
// the index from its address.
const TechniqueDesc* Effect::GetTechniqueByName(const std::string& name) const {
    for (const TechniqueDesc& technique : desc_.techniques) {
        if (technique.name == name) {
            return &technique;
        }
    }
    return nullptr;
}

HResult Effect::SetTechnique(const std::string& name) {
    const TechniqueDesc* technique = GetTechniqueByName(name);
    // Refused while begun because BeginPass and CommitChanges look passes up through technique_. A
    // change midway would pair the open pass with another technique's programs.
    if (technique == nullptr || begun_) {
        return kInvalidCall;
    }
    // The distance from the start of the vector is the index: the third technique gives 2.
    technique_ = static_cast<uint32_t>(technique - desc_.techniques.data());
    return kOk;
}

const TechniqueDesc* Effect::GetCurrentTechnique() const {
    return GetTechnique(technique_);
}

// Compiles one stage and ties each uniform its body declares to a sampler or a numeric parameter
// of the same name. Uniforms that match neither are left out and get no value from Upload. Both
// stages of a pass add to the same samplers list.
bool Effect::BuildStage(bool vertexStage, const std::string& body, Stage& stage,
                        std::vector<uint32_t>& samplers) {
    const std::string source = GlslStageSource(body, 0);
    const HResult result = vertexStage ? device_->CreateVertexShader(source.c_str(), &stage.shader)
                                       : device_->CreatePixelShader(source.c_str(), &stage.shader);
    if (Failed(result) || stage.shader == nullptr) {
        // Cleared so that the destructor does not release a shader that was not made.
        stage.shader = nullptr;
        return false;
    }
    for (const GlslUniform& uniform : ListGlslUniforms(body)) {
        StageUniform use;
        bool found = false;
        for (uint32_t i = 0; i < desc_.samplers.size() && !found; ++i) {
            if (desc_.samplers[i].name == uniform.name) {
                use.sampler = true;
                use.index = i;
                found = true;
                // The vertex and pixel stages may read the same sampler; listing it once keeps
                // Upload from setting its texture stage twice.
                if (std::find(samplers.begin(), samplers.end(), i) == samplers.end()) {
                    samplers.push_back(i);
                }
            }
        }
        // Samplers were searched first, so a sampler wins over a parameter of the same name.
        // Texture and string parameters are passed over because they have no words to upload.
        for (uint32_t i = 0; i < desc_.parameters.size() && !found; ++i) {
            if (desc_.parameters[i].name == uniform.name && IsNumeric(desc_.parameters[i])) {
                use.index = i;
                found = true;
            }
        }
        if (found) {
            // The handle is looked up once here, which spares Upload a search by name at each
            // pass.
            use.handle = stage.shader->GetUniform(uniform.name.c_str());
            stage.uniforms.push_back(use);
        }
    }
    return true;
}

// Builds the shaders of a pass on first use and returns the kept result afterwards. The caller
// must pass indices within range.
Effect::PassProgram* Effect::Program(uint32_t technique, uint32_t pass) {
    PassProgram& program = programs_[technique][pass];
    if (program.built) {
        return &program;
    }
    // Set before building, so a pass whose shaders fail is remembered as failed and not compiled
    // again at each BeginPass.
    program.built = true;
    const PassDesc& desc = desc_.techniques[technique].passes[pass];
    // Empty GLSL is no failure: the stage keeps a null shader, which BeginPass hands to the
    // device.
    if (!desc.vertexGlsl.empty() &&
        !BuildStage(true, desc.vertexGlsl, program.vertex, program.samplers)) {
        program.failed = true;
    }
    if (!desc.fragmentGlsl.empty() &&
        !BuildStage(false, desc.fragmentGlsl, program.pixel, program.samplers)) {
        program.failed = true;
    }
    return &program;
}

// A result of -1 means the sampler names no parameter, and Upload then sets a null texture on its
// stage.
int Effect::SamplerTextureIndex(const SamplerDesc& sampler) const {
    for (size_t i = 0; i < desc_.parameters.size(); ++i) {
        if (desc_.parameters[i].name == sampler.texture) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Sends the current values of everything the pass reads, whether changed or not, so no record of
// changes is needed. Called with programs that built without failure, since a stage with uniforms
// needs its shader.
void Effect::Upload(const PassProgram& program) {
    for (const Stage* stage : {&program.vertex, &program.pixel}) {
        for (const StageUniform& use : stage->uniforms) {
            if (use.sampler) {
                // A GLSL sampler uniform holds a texture unit number, so the uniform of sampler 2
                // is set to 2, the same stage its texture is set on below.
                const int32_t unit = static_cast<int32_t>(use.index);
                stage->shader->SetInts(use.handle, &unit, 1);
                continue;
            }
            const ParamValue& param = *params_[use.index];
            // Counts words, not elements: an array of three four-component vectors gives 12.
            const uint32_t count = static_cast<uint32_t>(param.data.size());
            // Float words already hold float bits, so they can be passed as floats unchanged. Int
            // and Bool words go as integers.
            if (param.desc.type == ParamType::Float) {
                stage->shader->SetFloats(use.handle,
                                         reinterpret_cast<const float*>(param.data.data()), count);
            } else {
                stage->shader->SetInts(use.handle,
                                       reinterpret_cast<const int32_t*>(param.data.data()), count);
            }
        }
    }
    for (uint32_t index : program.samplers) {
        const SamplerDesc& sampler = desc_.samplers[index];
        const int texture = SamplerTextureIndex(sampler);
        device_->SetTexture(index, texture >= 0 ? params_[texture]->texture : nullptr);
        for (const StateAssignment& state : sampler.states) {
            device_->SetSamplerState(index, static_cast<gfx::SamplerStateType>(state.first),
                                     state.second);
        }
    }
}

// Saves just the states this technique can change, reading them before any pass is applied. A
// failed call leaves an open Begin and its saved states untouched.
HResult Effect::Begin(uint32_t* passes, uint32_t flags) {
    if (passes != nullptr) {
        *passes = 0;
    }
    const TechniqueDesc* technique = GetCurrentTechnique();
    if (begun_ || technique == nullptr) {
        return kInvalidCall;
    }
    savedRenderStates_.clear();
    savedStages_.clear();
    if ((flags & kDoNotSaveState) == 0) {
        // Sets, so a state assigned by several passes is saved and restored once.
        std::set<uint32_t> states;
        std::set<uint32_t> stages;
        for (uint32_t p = 0; p < technique->passes.size(); ++p) {
            for (const StateAssignment& state : technique->passes[p].renderStates) {
                states.insert(state.first);
            }
            // Program is called for its sampler list, which means the first saving Begin compiles
            // all passes of the technique. With kDoNotSaveState a pass is compiled at its own
            // BeginPass. A failed build is reported there too, not here.
            for (uint32_t sampler : Program(technique_, p)->samplers) {
                stages.insert(sampler);
            }
        }
        device_->GetVertexShader(&savedVertexShader_);
        device_->GetPixelShader(&savedPixelShader_);
        // A separate flag is needed because null is a valid saved shader: End must then set null
        // again, not skip the restore.
        shadersSaved_ = true;
        for (uint32_t state : states) {
            uint32_t value = 0;
            device_->GetRenderState(static_cast<gfx::RenderStateType>(state), &value);
            savedRenderStates_.emplace_back(state, value);
        }
        for (uint32_t stage : stages) {
            SavedStage saved;
            saved.stage = stage;
            device_->GetTexture(stage, &saved.texture);
            // Stage numbers equal sampler indices, so stage indexes desc_.samplers directly.
            for (const StateAssignment& state : desc_.samplers[stage].states) {
                uint32_t value = 0;
                device_->GetSamplerState(stage, static_cast<gfx::SamplerStateType>(state.first),
                                         &value);
                saved.states.emplace_back(state.first, value);
            }
            // The copy in the list takes over the texture reference from the local, which has no
            // destructor to release it; End or the effect's destructor does.
            savedStages_.push_back(saved);
        }
    }
    begun_ = true;
    inPass_ = false;
    if (passes != nullptr) {
        *passes = static_cast<uint32_t>(technique->passes.size());
    }
    return kOk;
}

HResult Effect::BeginPass(uint32_t pass) {
    const TechniqueDesc* technique = GetCurrentTechnique();
    // begun_ is tested first: Begin succeeds only with a current technique, and SetTechnique is
    // refused until End, so technique is not null once begun_ holds.
    if (!begun_ || inPass_ || pass >= technique->passes.size()) {
        return kInvalidCall;
    }
    const PassDesc& desc = technique->passes[pass];
    // Applied before the shaders are checked, so a pass that fails to build has still changed
    // these states. They last until a later pass or End sets them.
    for (const StateAssignment& state : desc.renderStates) {
        device_->SetRenderState(static_cast<gfx::RenderStateType>(state.first), state.second);
    }
    const PassProgram* program = Program(technique_, pass);
    // inPass_ stays false on this path, so CommitChanges and EndPass refuse, while another
    // BeginPass or End may follow.
    if (program->failed) {
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
        return kFail;
    }
    device_->SetVertexShader(program->vertex.shader);
    device_->SetPixelShader(program->pixel.shader);
    Upload(*program);
    inPass_ = true;
    pass_ = pass;
    return kOk;
}

HResult Effect::CommitChanges() {
    if (!inPass_) {
        return kInvalidCall;
    }
    // Reads programs_ directly because BeginPass has already built this pass and found it usable.
    Upload(programs_[technique_][pass_]);
    return kOk;
}

// Touches no device state. A render state set by pass 0 therefore still holds in pass 1 unless
// pass 1 assigns it.
HResult Effect::EndPass() {
    if (!inPass_) {
        return kInvalidCall;
    }
    inPass_ = false;
    return kOk;
}

// Nulls the pointers as it releases them, so the destructor can call this again after End without
// releasing twice.
void Effect::ReleaseSavedShaders() {
    for (gfx::Shader** shader : {&savedVertexShader_, &savedPixelShader_}) {
        if (*shader != nullptr) {
            (*shader)->Release();
            *shader = nullptr;
        }
    }
    shadersSaved_ = false;
}

// Also closes a pass left open. After a Begin with kDoNotSaveState the flag is false and both
// lists are empty, so the steps below restore nothing.
HResult Effect::End() {
    if (!begun_) {
        return kInvalidCall;
    }
    inPass_ = false;
    begun_ = false;
    if (shadersSaved_) {
        // Handed back to the device before the saved references are released, so the shaders are
        // still alive at the call.
        device_->SetVertexShader(savedVertexShader_);
        device_->SetPixelShader(savedPixelShader_);
        ReleaseSavedShaders();
    }
    for (const StateAssignment& state : savedRenderStates_) {
        device_->SetRenderState(static_cast<gfx::RenderStateType>(state.first), state.second);
    }
    for (SavedStage& stage : savedStages_) {
        device_->SetTexture(stage.stage, stage.texture);
        for (const StateAssignment& state : stage.states) {
            device_->SetSamplerState(stage.stage, static_cast<gfx::SamplerStateType>(state.first),
                                     state.second);
        }
        if (stage.texture != nullptr) {
            stage.texture->Release();
        }
    }
    // The texture references were released above; entries left here would be released again by the
    // destructor.
    savedRenderStates_.clear();
    savedStages_.clear();
    return kOk;
}

// Shaders and parameter values live outside the device's default pool: nothing to give back
// at loss, nothing to rebuild at reset.
HResult Effect::OnLostDevice() {
    return kOk;
}
HResult Effect::OnResetDevice() {
    return kOk;
}

HResult CreateEffectFromFile(gfx::Device* device, const std::string& path, EffectPool* pool,
                             Effect** out, std::string* errors) {
    if (out != nullptr) {
        *out = nullptr;
    }
    std::FILE* file = path.empty() ? nullptr : files::OpenStream(path, "rb");
    if (file == nullptr) {
        if (errors != nullptr) {
            *errors = "cannot open \"" + path + "\"";
        }
        return kFail;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    // Reads in blocks of up to 64 KiB: a file of 70000 bytes arrives as 65536 and then 4464. A
    // result of 0 means either the end or an error.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // Asked before fclose, after which the stream may no longer be used. Without this test a read
    // error would pass a cut-off file on as if it were whole.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        if (errors != nullptr) {
            *errors = "cannot read \"" + path + "\"";
        }
        return kFail;
    }
    // An empty file gets this far with size 0 and is left for Create to judge.
    return Effect::Create(device, bytes.data(), bytes.size(), pool, out, errors);
}

} // namespace platform::fx
