/*
 * Passes each device, update and render call on to the shared g_world, supplying g_device where
 * one is needed, and refills the world with fish after a creation that succeeds.
 */
#include "scene/FishTank.h"

#include "scene/World.h"
#include "services/device/GlobalDevice.h"

FishTank::FishTank() {
    prefix = "KV";
}

platform::HResult FishTank::CreateDeviceObjects(const platform::gfx::SurfaceDesc& backBuffer) {
    const platform::HResult hr = g_world.CreateDeviceObjects(g_device, backBuffer, 2);
    if (platform::Succeeded(hr)) {
        // Runs only once the world has its device objects; the caller gets the world's result.
        FillWorldFromSlots();
    }
    return hr;
}

platform::HResult FishTank::ResetDeviceObjects(const platform::gfx::SurfaceDesc& backBuffer) {
    return g_world.ResetDeviceObjects(g_device, backBuffer);
}

platform::HResult FishTank::LoseDeviceObjects() {
    return g_world.LoseDeviceObjects();
}

platform::HResult FishTank::DestroyDeviceObjects() {
    return g_world.DestroyDeviceObjects();
}

platform::HResult FishTank::UpdateFrame(float elapsed) {
    return g_world.UpdateFrame(elapsed);
}

platform::HResult FishTank::RenderFrame() {
    return g_world.RenderFrame(g_device);
}
