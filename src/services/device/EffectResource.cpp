/*
 * Holds one counted reference to an effect from device creation to destruction. It is separate
 * from the cache's own reference, so both must be released before the effect can go.
 */
#include "services/device/EffectResource.h"

#include "services/device/EffectErrorBox.h"
#include "services/device/ShaderSettings.h"

EffectResource::EffectResource(std::string fileName) : fileName_(std::move(fileName)) {}

EffectResource::~EffectResource() {
    OnDestroyDevice();
}

platform::HResult EffectResource::OnCreateDevice(platform::gfx::Device* device) {
    platform::fx::Effect* effect = ShaderSettings::Instance().LoadSharedEffect(device, fileName_);
    // The old reference goes even when loading failed, leaving null rather than an earlier effect.
    if (effect_ != nullptr) {
        effect_->Release();
    }
    effect_ = effect;
    if (effect_ == nullptr) {
        // LoadEffect has already shown its own box with the compiled name, so a failed load shows
        // two.
        ShowEffectErrorBox("Failed Effect");
        return platform::kFail;
    }
    return platform::kOk;
}

platform::HResult EffectResource::OnDestroyDevice() {
    if (effect_ != nullptr) {
        effect_->Release();
        effect_ = nullptr;
    }
    return platform::kOk;
}

platform::HResult EffectResource::OnResetDevice(platform::gfx::Device*,
                                                const platform::gfx::SurfaceDesc*) {
    return platform::kOk;
}

platform::HResult EffectResource::OnLostDevice() {
    return platform::kOk;
}
