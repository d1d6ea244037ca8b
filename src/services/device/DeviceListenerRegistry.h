#pragma once

#include "services/device/DeviceListener.h"

#include <memory>
#include <vector>

class EffectCache;

// Listener pointers in registration order: the creation/destruction sides and the reset/loss
// sides of the same objects.
class DeviceListenerLists {
public:
    void Add(DeviceEventListener* listener);
    // Each calls every listener whatever the others return and gives 0 when none failed, else
    // the last failure in list order.
    platform::HResult NotifyCreate(platform::gfx::Device* device);
    platform::HResult NotifyDestroy();
    platform::HResult NotifyReset(platform::gfx::Device* device,
                                  const platform::gfx::SurfaceDesc* backBuffer);
    platform::HResult NotifyLost();
    size_t Count() const { return createDestroy_.size(); }

private:
    std::vector<DeviceListener*> createDestroy_;
    std::vector<DeviceResetListener*> resetLost_;
};

// Forwards the device's life to every registered owner of device memory. A listener
// registered while a device exists is brought up to date at once (created, then reset).
// Listeners are not owned and are never removed: they live until exit. The device is not
// reference-counted by the registry. Main thread only.
class DeviceListenerRegistry : public DeviceEventListener {
public:
    static DeviceListenerRegistry& Instance();

    DeviceListenerRegistry();
    ~DeviceListenerRegistry() override;
    DeviceListenerRegistry(const DeviceListenerRegistry&) = delete;
    DeviceListenerRegistry& operator=(const DeviceListenerRegistry&) = delete;

    void Register(DeviceEventListener* listener);
    // The effect cache is registered the same way.
    void RegisterEffectCache(EffectCache* cache);

    // Keeps the device and the description of its render target 0 (left empty when the
    // target cannot be read), then creates every listener.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    platform::gfx::Device* CurrentDevice() const { return device_; }
    const platform::gfx::SurfaceDesc& BackBufferDesc() const { return backBuffer_; }
    size_t Count() const { return lists_->Count(); }

private:
    std::unique_ptr<DeviceListenerLists> lists_;
    platform::gfx::Device* device_ = nullptr;
    platform::gfx::SurfaceDesc backBuffer_;
};
