#pragma once

#include "services/device/DeviceListener.h"

#include <memory>
#include <vector>

class EffectCache;

// Listener pointers in registration order: the creation/destruction sides and the reset/loss
// sides of the same objects.
class DeviceListenerLists {
public:
    // Appends the listener; false (nothing changes) when it is in the lists already.
    bool Add(DeviceEventListener* listener);
    // Takes the listener out of both lists; false when it was not in them.
    bool Remove(DeviceEventListener* listener);
    // Each calls every listener whatever the others return and gives 0 when none failed, else
    // the last failure in list order.
    platform::HResult NotifyCreate(platform::gfx::Device* device);
    platform::HResult NotifyDestroy();
    platform::HResult NotifyReset(platform::gfx::Device* device,
                                  const platform::gfx::SurfaceDesc* backBuffer);
    platform::HResult NotifyLost();
    bool Contains(DeviceEventListener* listener) const;
    size_t Count() const { return createDestroy_.size(); }

private:
    std::vector<DeviceListener*> createDestroy_;
    std::vector<DeviceResetListener*> resetLost_;
};

// Forwards the device's life to every registered owner of device memory. A listener
// registered while a device exists is brought up to date at once (created, then reset); a
// listener already registered is not added again. Listeners are not owned: most live until
// exit, and one destroyed before that takes itself out (Unregister, or Withdraw from the
// program's registry). The device is not reference-counted by the registry. Main thread only.
class DeviceListenerRegistry : public DeviceEventListener {
public:
    static DeviceListenerRegistry& Instance();

    DeviceListenerRegistry();
    ~DeviceListenerRegistry() override;
    DeviceListenerRegistry(const DeviceListenerRegistry&) = delete;
    DeviceListenerRegistry& operator=(const DeviceListenerRegistry&) = delete;

    void Register(DeviceEventListener* listener);
    // Takes a listener out without calling it; nothing happens for one not registered.
    void Unregister(DeviceEventListener* listener);
    // Unregister from the program's registry (Instance) while it exists; after it was
    // destroyed at exit this does nothing, so destructors of late statics may call it.
    static void Withdraw(DeviceEventListener* listener);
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
