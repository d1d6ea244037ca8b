/*
 * Flattens an effect description into one byte array in a single front-to-back pass. A small
 * writer appends little-endian integers, raw float bits and length-prefixed strings, and each list
 * follows its entry count, so a reader can walk the result without offsets or padding. Parameters
 * go first, then samplers, then techniques with their passes nested inside. Nothing is checked or
 * reordered here, so the order of the calls is itself the file layout.
 */
#include "lib/FxoWriter.h"

#include "platform/fx/FxoFormat.h"

#include <cstring>
#include <string>

using platform::fx::Annotation;
using platform::fx::StateAssignment;

namespace {

class ByteWriter {
public:
    void U8(uint8_t value) { bytes.push_back(value); }
    void U32(uint32_t value) {
        // Shifting out the low byte first gives little-endian output whatever the host's byte
        // order: 0x01020304 becomes 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    void F32(float value) {
        // Copying the bits keeps the exact value, and passing them through U32 gives floats the
        // same byte order as integers.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    void String(const std::string& text) {
        // The length counts bytes and no terminator follows, so "P0" becomes 02 00 00 00 50 30.
        U32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void Annotations(const std::vector<Annotation>& annotations) {
        U32(static_cast<uint32_t>(annotations.size()));
        for (const Annotation& annotation : annotations) {
            String(annotation.name);
            U8(static_cast<uint8_t>(annotation.type));
            // Numbers and text are both written whatever the type, so a record has one shape and
            // needs no branch to read.
            U32(static_cast<uint32_t>(annotation.numbers.size()));
            for (float number : annotation.numbers) {
                F32(number);
            }
            String(annotation.text);
        }
    }
    void States(const std::vector<StateAssignment>& states) {
        U32(static_cast<uint32_t>(states.size()));
        for (const StateAssignment& state : states) {
            U32(state.first);
            U32(state.second);
        }
    }

    std::vector<uint8_t> bytes;
};

} // namespace

std::vector<uint8_t> WriteFxo(const platform::fx::EffectDesc& effect) {
    ByteWriter out;
    out.bytes.insert(out.bytes.end(), platform::fx::kFxoMagic, platform::fx::kFxoMagic + 4);
    out.U32(platform::fx::kFxoVersion);
    out.U32(static_cast<uint32_t>(effect.parameters.size()));
    for (const platform::fx::ParamDesc& param : effect.parameters) {
        out.String(param.name);
        out.String(param.semantic);
        out.U8(static_cast<uint8_t>(param.type));
        out.U8(param.rows);
        out.U8(param.columns);
        out.U8(param.shared ? 1 : 0);
        out.U32(param.elements);
        out.Annotations(param.annotations);
        // The default data goes out unchanged behind its count, with no byte swapping.
        out.U32(static_cast<uint32_t>(param.defaultData.size()));
        out.bytes.insert(out.bytes.end(), param.defaultData.begin(), param.defaultData.end());
        out.String(param.defaultText);
    }
    out.U32(static_cast<uint32_t>(effect.samplers.size()));
    for (const platform::fx::SamplerDesc& sampler : effect.samplers) {
        out.String(sampler.name);
        out.String(sampler.texture);
        out.States(sampler.states);
    }
    out.U32(static_cast<uint32_t>(effect.techniques.size()));
    for (const platform::fx::TechniqueDesc& technique : effect.techniques) {
        out.String(technique.name);
        out.Annotations(technique.annotations);
        out.U32(static_cast<uint32_t>(technique.passes.size()));
        for (const platform::fx::PassDesc& pass : technique.passes) {
            out.String(pass.name);
            out.Annotations(pass.annotations);
            out.States(pass.renderStates);
            out.String(pass.vertexGlsl);
            out.String(pass.fragmentGlsl);
        }
    }
    return out.bytes;
}
