#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/core/SmartPtr.h"
#include "services/device/EffectResource.h"

#include <loki/AssocVector.h>

#include <string>

// A counted handle of an effect resource, from the EffectManager by file name.
class EffectHandle : public SmartPtr<EffectResource> {
public:
    EffectHandle() = default;
    explicit EffectHandle(const std::string& fileName);
    EffectHandle(const SmartPtr<EffectResource>& other) : SmartPtr<EffectResource>(other) {}

    // The resource's effect, null without a resource, a device or a loaded effect.
    platform::fx::Effect* GetEffect() const;
};

// Every effect resource of the program by file name, kept until the program ends; forwards
// the device events to them in name order. One instance, made on first use, which registers
// itself with the DeviceListenerRegistry.
class EffectManager : public DeviceEventListener {
public:
    static EffectManager& Instance();

    EffectManager() = default;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // The resource of that name, or a new one inserted in name order, which loads its effect
    // at once when the manager holds a device.
    EffectHandle GetEffect(const std::string& fileName);

    // Results are not collected: each returns 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    size_t Count() const { return resources_.size(); }

private:
    Loki::AssocVector<std::string, SmartPtr<EffectResource>> resources_;
    platform::gfx::Device* device_ = nullptr;
};
