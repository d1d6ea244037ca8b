/*
 * Readies an effect for the back buffer's size. Each reset looks up the technique and fills the
 * annotated parameters with pixel offsets converted to fractions of the buffer. GetTechnique
 * depends on that reset having run for the effect now in use.
 */
#include "scene/PostProcess.h"

#include <new>
#include <vector>

namespace {

constexpr const char* kTechnique = "PostProcess";
constexpr const char* kConvertAnnotation = "ConvertPixelsToTexels";

// Writes the pixel vectors of source into target, x divided by width and y by height. A source
// the effect lacks leaves target unchanged.
void ConvertPixelsToTexels(platform::fx::Effect& effect, const std::string& target,
                           const std::string& source, float width, float height) {
    const platform::fx::ParamDesc* pixels = effect.GetParameterDesc(source);
    if (pixels == nullptr) {
        return;
    }
    // Four bytes per value, rounded down to whole 16-byte vectors: 10 values are 40 bytes, cut to
    // 32, so 2 vectors are converted.
    const uint32_t bytes = pixels->ValueCount() * 4 / 16 * 16;
    const uint32_t count = bytes / 16;
    std::vector<float> vectors(static_cast<size_t>(count) * 4);
    // Read from the source, so with a separate target a later reset starts from pixel values again
    // instead of dividing twice.
    effect.GetVectorArray(source, vectors.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        // At a width of 800 an x of 4 becomes 0.005; z and w pass through unchanged.
        vectors[i * 4] /= width;
        vectors[i * 4 + 1] /= height;
    }
    effect.SetVectorArray(target, vectors.data(), count);
}

} // namespace

PostProcess::PostProcess(const std::string& fileName) : fileName_(fileName), effect_(fileName) {}

platform::HResult PostProcess::OnCreateDevice(platform::gfx::Device*) {
    return ReturnZero();
}

platform::HResult PostProcess::OnDestroyDevice() {
    return ReturnZero();
}

platform::HResult PostProcess::OnLostDevice() {
    return ReturnZero();
}

const platform::fx::TechniqueDesc* PostProcess::GetTechnique() const {
    // The cached pointer belongs to one effect, so it is withheld once GetEffect returns another.
    return techniqueOwner_ != nullptr && techniqueOwner_ == GetEffect() ? technique_ : nullptr;
}

platform::HResult PostProcess::OnResetDevice(platform::gfx::Device*,
                                             const platform::gfx::SurfaceDesc* backBuffer) {
    platform::fx::Effect* effect = GetEffect();
    technique_ = effect != nullptr ? effect->GetTechniqueByName(kTechnique) : nullptr;
    techniqueOwner_ = effect;
    // The technique is already stored by now; only the conversion is skipped, as a zero size would
    // divide by zero.
    if (effect == nullptr || backBuffer == nullptr || backBuffer->width == 0 ||
        backBuffer->height == 0) {
        return platform::kOk;
    }
    const float width = static_cast<float>(backBuffer->width);
    const float height = static_cast<float>(backBuffer->height);
    try {
        for (uint32_t i = 0; effect->GetParameterDesc(i) != nullptr; ++i) {
            const platform::fx::ParamDesc& param = *effect->GetParameterDesc(i);
            const platform::fx::Annotation* note =
                effect->GetParameterAnnotation(param.name, kConvertAnnotation);
            if (note != nullptr && note->type == platform::fx::ParamType::String) {
                // The annotated parameter is the target, and the annotation's text names the
                // source.
                ConvertPixelsToTexels(*effect, param.name, note->text, width, height);
            }
        }
    } catch (const std::bad_alloc&) {
        // Parameters converted before the failed allocation keep their new values.
        return platform::kOutOfMemory;
    }
    return platform::kOk;
}
