/*
 * Looks up parameters and annotations by exact name with a linear scan, and counts the 4-byte
 * values a parameter's storage needs.
 */
#include "platform/fx/EffectDesc.h"

namespace platform::fx {

uint32_t ParamDesc::ValueCount() const {
    if (type == ParamType::Texture || type == ParamType::String) {
        return 0;
    }
    // Zero elements means a single value, so a float4x4 gives 1 * 4 * 4 = 16, and an array of 3
    // float4 gives 3 * 1 * 4 = 12.
    const uint32_t count = elements == 0 ? 1u : elements;
    return count * rows * columns;
}

const ParamDesc* FindParam(const EffectDesc& effect, const std::string& name) {
    for (const ParamDesc& param : effect.parameters) {
        if (param.name == name) {
            return &param;
        }
    }
    return nullptr;
}

const Annotation* FindAnnotation(const std::vector<Annotation>& annotations,
                                 const std::string& name) {
    for (const Annotation& annotation : annotations) {
        if (annotation.name == name) {
            return &annotation;
        }
    }
    return nullptr;
}

} // namespace platform::fx
