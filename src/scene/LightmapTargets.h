#pragma once

#include "scene/RenderTarget.h"
#include "services/device/DeviceListener.h"

#include <cstdint>

// Two A8R8G8B8 targets of half the back buffer's width and height (each shifted right by one),
// shared by every quad light-map material. A set is a device listener registered with the
// DeviceListenerRegistry by its constructor until exit: each reset swaps two new targets into
// the slots (the old ones are let go), a loss empties both; creation and destruction do nothing.
// Main thread only.
class HalfSizeTargets : public DeviceEventListener {
public:
    static constexpr int kCount = 2;

    HalfSizeTargets();
    ~HalfSizeTargets() override;
    HalfSizeTargets(const HalfSizeTargets&) = delete;
    HalfSizeTargets& operator=(const HalfSizeTargets&) = delete;

    // Target i (0 or 1), null outside a reset or for an index out of range; a target the device
    // refused is an empty pair.
    RenderTarget* Target(int i) const;
    // Its texture, null as above.
    platform::gfx::Texture* TargetTexture(int i) const;

    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

private:
    RenderTargetHandle slots_[kCount];
};

// The light maps a dispatch pass draws: target 0 takes light map 2, target 1 light maps 1 and 3.
class DispatchTargets : public HalfSizeTargets {
public:
    static DispatchTargets& Instance();
};

// The blurred copies of the dispatch targets, index for index.
class BlurredTargets : public HalfSizeTargets {
public:
    static BlurredTargets& Instance();
};
