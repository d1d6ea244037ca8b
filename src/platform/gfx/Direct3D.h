#pragma once

#include "platform/gfx/Device.h"

// Making the Direct3D object, and the hooks tests use to steer devices.
namespace platform::gfx {

enum class Backend {
    Default, // PELAGON_GFX_BACKEND=null selects the null device, anything else OpenGL.
    OpenGl,
    Null,
};

// The Direct3D object with one reference, or null when the back end cannot start (no display).
// The capabilities it reports can be overridden by the PELAGON_DEVICE_CAPS environment
// variable (see CoreDirect3D.h for its keys), so fall-back paths can be exercised.
Direct3D* Direct3DCreate(Backend backend = Backend::Default);

enum class DeviceLoss {
    None,     // The device works.
    Lost,     // Lost and not yet resettable: presents and cooperative-level tests fail.
    NotReset, // Lost but resettable: Reset brings it back.
};

// Test hook: puts a device of this layer into a loss state. Presenting on a lost device fails
// with kErrDeviceLost; draws and clears do nothing.
void SimulateDeviceLoss(Device* device, DeviceLoss loss);

// Test hook: while set, creating a hardware device fails (the framework then retries on the
// reference device).
void SetHardwareDeviceFails(bool fails);

} // namespace platform::gfx
