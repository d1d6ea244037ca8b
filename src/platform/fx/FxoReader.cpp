/*
 * Decodes an .fxo image into an EffectDesc in one forward pass, then checks its names and
 * references. ReadFxo calls the section readers in file order over one ByteReader, and they test
 * its ok() after a group of reads instead of after each one. ReadParam may fail without setting a
 * reason, and ReadFxo then reports a file cut short. ValidateEffect runs last because sampler
 * references need the complete parameter list.
 */
#include "platform/fx/FxoFormat.h"

#include "platform/base/LittleEndian.h"

#include <cstring>
#include <set>

namespace platform::fx {

namespace {

bool ReadAnnotations(ByteReader& in, std::vector<Annotation>& out) {
    // 13 is the size of the smallest annotation: 4 bytes of name length, 1 of type, 4 of number
    // count and 4 of text length. It must follow any change to the layout.
    const uint32_t count = in.Count(13);
    out.resize(count);
    for (Annotation& annotation : out) {
        annotation.name = in.String();
        const uint8_t type = in.U8();
        // An annotation has no field to hold a texture, so that type is refused just like a number
        // outside the enum.
        if (type >= kParamTypeCount || type == static_cast<uint8_t>(ParamType::Texture)) {
            in.Fail();
        }
        annotation.type = static_cast<ParamType>(type);
        const uint32_t numbers = in.Count(4);
        annotation.numbers.resize(numbers);
        for (float& number : annotation.numbers) {
            number = in.F32();
        }
        annotation.text = in.String();
        if (!in.ok()) {
            return false;
        }
    }
    return in.ok();
}

bool ReadStates(ByteReader& in, std::vector<StateAssignment>& out) {
    const uint32_t count = in.Count(8);
    out.resize(count);
    for (StateAssignment& state : out) {
        state.first = in.U32();
        state.second = in.U32();
    }
    return in.ok();
}

bool ReadParam(ByteReader& in, ParamDesc& param, std::string& error) {
    param.name = in.String();
    param.semantic = in.String();
    const uint8_t type = in.U8();
    param.rows = in.U8();
    param.columns = in.U8();
    const uint8_t shared = in.U8();
    param.elements = in.U32();
    // Tested before the ranges, so that a truncated file is reported as cut short and not as a
    // parameter with a bad shape.
    if (!in.ok()) {
        return false;
    }
    // These limits also keep the size computed below small: at most 4096 * 4 * 4 values, or 262144
    // bytes, which cannot overflow 32 bits.
    if (type >= kParamTypeCount || param.rows < 1 || param.rows > 4 || param.columns < 1 ||
        param.columns > 4 || shared > 1 || param.elements > kMaxArrayElements) {
        error = "parameter \"" + param.name + "\" has a bad type or shape";
        return false;
    }
    param.type = static_cast<ParamType>(type);
    param.shared = shared == 1;
    if (!ReadAnnotations(in, param.annotations)) {
        return false;
    }
    const uint32_t dataSize = in.Count(1);
    param.defaultData.resize(dataSize);
    in.Bytes(param.defaultData.data(), dataSize);
    param.defaultText = in.String();
    if (!in.ok()) {
        return false;
    }
    // A default is either absent or complete: a float4 needs exactly 16 bytes. Textures and
    // strings have a ValueCount of 0, so for them any default bytes are an error.
    if (dataSize != 0 && dataSize != param.ValueCount() * 4) {
        error = "parameter \"" + param.name + "\" has a default of the wrong size";
        return false;
    }
    return true;
}

bool ReadTechnique(ByteReader& in, TechniqueDesc& technique) {
    technique.name = in.String();
    if (!ReadAnnotations(in, technique.annotations)) {
        return false;
    }
    // The smallest pass takes 20 bytes: five 4-byte lengths or counts, for name, annotations,
    // states and the two GLSL texts.
    const uint32_t passCount = in.Count(20);
    technique.passes.resize(passCount);
    for (PassDesc& pass : technique.passes) {
        pass.name = in.String();
        if (!ReadAnnotations(in, pass.annotations) || !ReadStates(in, pass.renderStates)) {
            return false;
        }
        pass.vertexGlsl = in.String();
        pass.fragmentGlsl = in.String();
        if (!in.ok()) {
            return false;
        }
    }
    return in.ok();
}

// Records the name in seen, so the caller chooses the scope of uniqueness by which set it passes
// from call to call.
bool Unique(std::set<std::string>& seen, const std::string& name, const char* what,
            std::string& error) {
    if (name.empty()) {
        error = std::string("a ") + what + " has no name";
        return false;
    }
    if (!seen.insert(name).second) {
        error = std::string(what) + " \"" + name + "\" is declared twice";
        return false;
    }
    return true;
}

} // namespace

bool ValidateEffect(const EffectDesc& effect, std::string& error) {
    std::set<std::string> names;
    for (const ParamDesc& param : effect.parameters) {
        if (!Unique(names, param.name, "parameter", error)) {
            return false;
        }
    }
    for (const SamplerDesc& sampler : effect.samplers) {
        // Samplers go into the same set as parameters, because a pass's GLSL refers to both by
        // uniform name and a shared name would be ambiguous.
        if (!Unique(names, sampler.name, "sampler", error)) {
            return false;
        }
        const ParamDesc* texture = FindParam(effect, sampler.texture);
        if (texture == nullptr || texture->type != ParamType::Texture) {
            error = "sampler \"" + sampler.name + "\" names no texture parameter \"" +
                    sampler.texture + "\"";
            return false;
        }
    }
    std::set<std::string> techniques;
    for (const TechniqueDesc& technique : effect.techniques) {
        if (!Unique(techniques, technique.name, "technique", error)) {
            return false;
        }
        for (const PassDesc& pass : technique.passes) {
            // Fragment only and no program at all are both valid passes; only a vertex program
            // standing alone is refused.
            if (!pass.vertexGlsl.empty() && pass.fragmentGlsl.empty()) {
                error = "pass \"" + pass.name + "\" of \"" + technique.name +
                        "\" has a vertex program without a fragment program";
                return false;
            }
        }
    }
    return true;
}

bool ReadFxo(const uint8_t* data, size_t size, EffectDesc& effect, std::string& error) {
    effect = EffectDesc();
    ByteReader in(data, size);
    char magic[4] = {0, 0, 0, 0};
    in.Bytes(magic, 4);
    const uint32_t version = in.U32();
    if (!in.ok() || std::memcmp(magic, kFxoMagic, 4) != 0) {
        error = "not an effect file";
        return false;
    }
    if (version != kFxoVersion) {
        error = "unknown effect file version " + std::to_string(version);
        return false;
    }
    effect.parameters.resize(in.Count(20));
    for (ParamDesc& param : effect.parameters) {
        if (!ReadParam(in, param, error)) {
            if (error.empty()) {
                error = "effect file is cut short";
            }
            return false;
        }
    }
    effect.samplers.resize(in.Count(12));
    for (SamplerDesc& sampler : effect.samplers) {
        sampler.name = in.String();
        sampler.texture = in.String();
        // Leaving the loop is enough here: the ok() test after the techniques sets the error. This
        // relies on a failed reader staying failed.
        if (!ReadStates(in, sampler.states)) {
            break;
        }
    }
    effect.techniques.resize(in.Count(12));
    for (TechniqueDesc& technique : effect.techniques) {
        if (!ReadTechnique(in, technique)) {
            break;
        }
    }
    if (!in.ok()) {
        error = "effect file is cut short";
        return false;
    }
    if (!in.AtEnd()) {
        error = "effect file has bytes after its last technique";
        return false;
    }
    return ValidateEffect(effect, error);
}

} // namespace platform::fx
