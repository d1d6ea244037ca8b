#pragma once

#include "platform/base/Result.h"
#include "platform/fx/Effect.h"

#include <string>

// One effect file's effect while a device exists, loaded through the shared cache and pool.
// Driven by the EffectManager; the effect is null without a device or when loading failed.
class EffectResource {
public:
    explicit EffectResource(std::string fileName);
    EffectResource(const EffectResource&) = delete;
    EffectResource& operator=(const EffectResource&) = delete;
    ~EffectResource();

    // Loads the effect (LoadSharedEffect), releasing any earlier one. Without an effect the
    // "Failed Effect" box is shown and the result is kFail.
    platform::HResult OnCreateDevice(platform::gfx::Device* device);
    // Releases the effect.
    platform::HResult OnDestroyDevice();
    // The cache resets and loses the effect objects: these do nothing.
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer);
    platform::HResult OnLostDevice();

    // The effect (not referenced for the caller), or null.
    platform::fx::Effect* GetEffect() const { return effect_; }
    const std::string& GetFileName() const { return fileName_; }

private:
    platform::fx::Effect* effect_ = nullptr;
    std::string fileName_;
};
