/*
 * Passes the events of one device on to a changing set of listeners. Registration puts two base
 * pointers of the same object into parallel vectors, one walked for creation and destruction, the
 * other for reset and loss. The registry keeps the device and back buffer description between
 * events, so a late listener can be given the calls it missed. Callbacks run by the notify loops
 * must not register or unregister listeners, because the loops walk the vectors directly.
 */
#include "services/device/DeviceListenerRegistry.h"

#include "services/device/EffectCache.h"

#include <algorithm>

using platform::HResult;
using platform::gfx::Device;
using platform::gfx::SurfaceDesc;

namespace {

// Accumulates forwarded results: 0 unless a listener failed, then the last failure.
class Outcome {
public:
    // A success does not clear an earlier failure: the results ok, fail A, ok, fail B end as fail
    // B.
    void Add(HResult hr) {
        if (platform::Failed(hr)) {
            result_ = hr;
        }
    }
    HResult Result() const { return result_; }

private:
    HResult result_ = platform::kOk;
};

} // namespace

bool DeviceListenerLists::Contains(DeviceEventListener* listener) const {
    const DeviceListener* created = listener;
    return std::find(createDestroy_.begin(), createDestroy_.end(), created) != createDestroy_.end();
}

bool DeviceListenerLists::Add(DeviceEventListener* listener) {
    if (Contains(listener)) {
        return false;
    }
    createDestroy_.push_back(listener);
    resetLost_.push_back(listener);
    return true;
}

bool DeviceListenerLists::Remove(DeviceEventListener* listener) {
    // The two bases sit at different addresses within the object, so each vector is searched with
    // its own converted pointer.
    DeviceListener* created = listener;
    DeviceResetListener* reset = listener;
    const auto first = std::find(createDestroy_.begin(), createDestroy_.end(), created);
    if (first == createDestroy_.end()) {
        return false;
    }
    createDestroy_.erase(first);
    // Add and Remove change both vectors together, so a hit in the first guarantees one here and
    // the erase needs no check.
    resetLost_.erase(std::find(resetLost_.begin(), resetLost_.end(), reset));
    return true;
}

HResult DeviceListenerLists::NotifyCreate(Device* device) {
    Outcome outcome;
    for (DeviceListener* listener : createDestroy_) {
        outcome.Add(listener->OnCreateDevice(device));
    }
    return outcome.Result();
}

HResult DeviceListenerLists::NotifyDestroy() {
    Outcome outcome;
    for (DeviceListener* listener : createDestroy_) {
        outcome.Add(listener->OnDestroyDevice());
    }
    return outcome.Result();
}

HResult DeviceListenerLists::NotifyReset(Device* device, const SurfaceDesc* backBuffer) {
    Outcome outcome;
    for (DeviceResetListener* listener : resetLost_) {
        outcome.Add(listener->OnResetDevice(device, backBuffer));
    }
    return outcome.Result();
}

HResult DeviceListenerLists::NotifyLost() {
    Outcome outcome;
    for (DeviceResetListener* listener : resetLost_) {
        outcome.Add(listener->OnLostDevice());
    }
    return outcome.Result();
}

namespace {
// The program's registry while it exists (set by Instance, cleared by its destructor).
DeviceListenerRegistry* g_programRegistry = nullptr;
} // namespace

DeviceListenerRegistry& DeviceListenerRegistry::Instance() {
    static DeviceListenerRegistry registry;
    // Each call stores the same address. Withdraw reads this pointer instead of calling Instance,
    // which must not be used once the static is destroyed.
    g_programRegistry = &registry;
    return registry;
}

DeviceListenerRegistry::DeviceListenerRegistry()
    : lists_(std::make_unique<DeviceListenerLists>()) {}

DeviceListenerRegistry::~DeviceListenerRegistry() {
    if (g_programRegistry == this) {
        g_programRegistry = nullptr;
    }
}

void DeviceListenerRegistry::Unregister(DeviceEventListener* listener) {
    lists_->Remove(listener);
}

void DeviceListenerRegistry::Withdraw(DeviceEventListener* listener) {
    if (g_programRegistry != nullptr) {
        g_programRegistry->Unregister(listener);
    }
}

void DeviceListenerRegistry::Register(DeviceEventListener* listener) {
    if (!listener || lists_->Contains(listener)) {
        return;
    }
    // Without a device the listener simply waits in the lists for the next creation.
    if (device_) {
        // Results are ignored: a late listener is brought up to date as well as it can be.
        listener->OnCreateDevice(device_);
        listener->OnResetDevice(device_, &backBuffer_);
    }
    lists_->Add(listener);
}

void DeviceListenerRegistry::RegisterEffectCache(EffectCache* cache) {
    Register(cache);
}

HResult DeviceListenerRegistry::OnCreateDevice(Device* device) {
    device_ = device;
    // Emptied first, so a failed read does not leave the former device's description behind.
    backBuffer_ = SurfaceDesc();
    platform::gfx::Surface* target = nullptr;
    if (device && platform::Succeeded(device->GetRenderTarget(0, &target)) && target) {
        target->GetDesc(&backBuffer_);
        // GetRenderTarget handed out a reference, which would otherwise keep the surface alive.
        target->Release();
    }
    return lists_->NotifyCreate(device);
}

HResult DeviceListenerRegistry::OnDestroyDevice() {
    // Cleared before the listeners run, so a registration from now on makes no calls on the
    // departing device.
    device_ = nullptr;
    return lists_->NotifyDestroy();
}

HResult DeviceListenerRegistry::OnResetDevice(Device* device, const SurfaceDesc* backBuffer) {
    // A null description leaves the stored one as it was, but the listeners still receive the
    // null.
    if (backBuffer) {
        backBuffer_ = *backBuffer;
    }
    return lists_->NotifyReset(device, backBuffer);
}

HResult DeviceListenerRegistry::OnLostDevice() {
    return lists_->NotifyLost();
}
