#pragma once

#include "scene/RenderTarget.h"
#include "services/device/DeviceListener.h"

#include <cstdint>
#include <map>

// Scratch render targets lent by size: one shared A8R8G8B8 target per width x height, made at
// the first request after a device reset and dropped at the next loss (a target still held by a
// handle then lives until that handle lets it go). One instance, made on first use and
// registered with the DeviceListenerRegistry until exit. Main thread only.
class RenderTargetPool : public DeviceEventListener {
public:
    static RenderTargetPool& Instance();

    RenderTargetPool();
    ~RenderTargetPool() override;
    RenderTargetPool(const RenderTargetPool&) = delete;
    RenderTargetPool& operator=(const RenderTargetPool&) = delete;

    // The key of a size: (width << 16) | height, each taken as a 16-bit value.
    static uint32_t Key(uint32_t width, uint32_t height);

    // The shared target of that size, made on the device when the pool holds none. A target the
    // device refused stays in the pool as an empty pair until the next loss.
    RenderTargetHandle Acquire(uint32_t width, uint32_t height, platform::gfx::Device* device);
    size_t Count() const { return entries_.size(); }

    // Loss forgets every target; creation, destruction and reset do nothing.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

private:
    RenderTargetHandle& FindOrCreateEntry(uint32_t key);

    std::map<uint32_t, RenderTargetHandle> entries_;
};
