/*
 * Hands out one shared resource per file name and drives them all through the device's life. A
 * handle built from a name goes through the singleton, which finds the resource or creates it.
 * Resources stay in the table when the device goes, so handles remain usable and their effects are
 * loaded again at the next creation.
 */
#include "services/device/EffectManager.h"

#include "services/core/Handles.h"
#include "services/device/DeviceListenerRegistry.h"

EffectHandle::EffectHandle(const std::string& fileName)
    : SmartPtr<EffectResource>(EffectManager::Instance().GetEffect(fileName)) {}

platform::fx::Effect* EffectHandle::GetEffect() const {
    const EffectResource* resource = GetImpl(*this);
    return resource == nullptr ? nullptr : resource->GetEffect();
}

EffectManager& EffectManager::Instance() {
    // The handles' allocator must outlive the manager, which releases handles at exit.
    static const bool prepared = (CountBlock::PrepareAllocator(), true);
    static EffectManager manager;
    // Registered once, after construction; if the registry already has a device, this call
    // delivers creation and reset to the manager at once.
    static const bool registered = (DeviceListenerRegistry::Instance().Register(&manager), true);
    (void)prepared;
    (void)registered;
    return manager;
}

EffectHandle EffectManager::GetEffect(const std::string& fileName) {
    auto found = resources_.find(fileName);
    if (found != resources_.end()) {
        return EffectHandle(found->second);
    }
    SmartPtr<EffectResource> resource(new EffectResource(fileName));
    // Stored before loading, so a file that fails is not tried again on each request; the next
    // device creation retries it.
    resources_.insert(std::make_pair(fileName, resource));
    if (device_ != nullptr) {
        resource->OnCreateDevice(device_);
    }
    return EffectHandle(resource);
}

platform::HResult EffectManager::OnCreateDevice(platform::gfx::Device* device) {
    device_ = device;
    for (auto& entry : resources_) {
        entry.second->OnCreateDevice(device);
    }
    return platform::kOk;
}

platform::HResult EffectManager::OnDestroyDevice() {
    device_ = nullptr;
    for (auto& entry : resources_) {
        entry.second->OnDestroyDevice();
    }
    return platform::kOk;
}

platform::HResult EffectManager::OnResetDevice(platform::gfx::Device* device,
                                               const platform::gfx::SurfaceDesc* backBuffer) {
    for (auto& entry : resources_) {
        entry.second->OnResetDevice(device, backBuffer);
    }
    return platform::kOk;
}

platform::HResult EffectManager::OnLostDevice() {
    for (auto& entry : resources_) {
        entry.second->OnLostDevice();
    }
    return platform::kOk;
}
