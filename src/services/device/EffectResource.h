#pragma once

#include "platform/base/Result.h"
#include "platform/fx/Effect.h"
#include "services/device/DeviceListener.h"

#include <string>

// One effect file's effect while a device exists, loaded through the shared cache and pool.
// Driven by the EffectManager (never registered itself); the effect is null without a device
// or when loading failed.
class EffectResource : public DeviceEventListener {
public:
    explicit EffectResource(std::string fileName);
    EffectResource(const EffectResource&) = delete;
    EffectResource& operator=(const EffectResource&) = delete;
    ~EffectResource() override;

    // Loads the effect (LoadSharedEffect), releasing any earlier one. Without an effect the
    // "Failed Effect" box is shown and the result is kFail.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    // Releases the effect.
    platform::HResult OnDestroyDevice() override;
    // The cache resets and loses the effect objects: these do nothing.
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // The effect (not referenced for the caller), or null.
    platform::fx::Effect* GetEffect() const { return effect_; }
    const std::string& GetFileName() const { return fileName_; }

private:
    platform::fx::Effect* effect_ = nullptr;
    std::string fileName_;
};
