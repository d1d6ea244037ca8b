#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"

// The two sides of an owner of device memory: creation and destruction of the device, and its
// reset and loss. Results are result codes (negative is failure).
class DeviceListener {
public:
    virtual platform::HResult OnCreateDevice(platform::gfx::Device* device) = 0;
    virtual platform::HResult OnDestroyDevice() = 0;
    virtual ~DeviceListener() = default;
};

class DeviceResetListener {
public:
    // backBuffer: the description of the device's back buffer, valid for the call only.
    virtual platform::HResult OnResetDevice(platform::gfx::Device* device,
                                            const platform::gfx::SurfaceDesc* backBuffer) = 0;
    virtual platform::HResult OnLostDevice() = 0;
    virtual ~DeviceResetListener() = default;
};

// The common base of every device-resource owner: both sides in one object.
class DeviceEventListener : public DeviceListener, public DeviceResetListener {
public:
    ~DeviceEventListener() override = default;

protected:
    // The do-nothing side of a listener that cares about one side only.
    static platform::HResult ReturnZero() { return platform::kOk; }
};
