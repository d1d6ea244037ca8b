#pragma once

#include "platform/fx/Effect.h"
#include "services/device/DeviceListener.h"
#include "services/device/EffectManager.h"

#include <string>

// One full-screen image filter: an effect file with the technique "PostProcess" that reads its
// source from "g_txSrcColor". A pass may scale the rectangle it draws with the float
// annotations "fScaleX" and "fScaleY". A parameter with the string annotation
// "ConvertPixelsToTexels" names another parameter that holds vectors in pixels (x, y; z and w
// as the effect likes): at each reset they are converted to texels of the back buffer and
// written into the annotated parameter.
//
// Not registered with the DeviceListenerRegistry: the owner forwards the reset. The effect is
// loaded through the EffectManager; a missing file leaves the filter without an effect.
class PostProcess : public DeviceEventListener {
public:
    explicit PostProcess(const std::string& fileName);
    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    // Creation, destruction and loss do nothing.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnLostDevice() override;
    // Takes the technique and converts the pixel parameters with the back buffer's size.
    // Nothing is converted without a back-buffer size. kOutOfMemory when the conversion's
    // buffer cannot be had; else 0, with or without an effect.
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;

    // The effect (not referenced for the caller), or null.
    platform::fx::Effect* GetEffect() const { return effect_.GetEffect(); }
    // The technique "PostProcess" as the last reset found it in the current effect; null
    // without one (or before the effect's first reset).
    const platform::fx::TechniqueDesc* GetTechnique() const;
    const std::string& GetFileName() const { return fileName_; }

private:
    std::string fileName_;
    EffectHandle effect_;
    const platform::fx::TechniqueDesc* technique_ = nullptr;
    const platform::fx::Effect* techniqueOwner_ = nullptr; // the effect technique_ belongs to
};
