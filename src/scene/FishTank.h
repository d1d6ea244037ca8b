#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Types.h"
#include "scene/FishCatalog.h"

// The application's fish catalogue (the packages "Fish\\KV<id>.rsp"), which also forwards the
// application's device lifecycle, update and render to the World with the application's device.
// At every device creation that succeeds it puts the user's fish into the new world.
class FishTank : public FishCatalog {
public:
    FishTank();

    // The World's operations of the same names, with g_device where they take a device and the
    // preload kind 2 at creation; results are passed back. A creation that succeeds is followed
    // by the start-up fill (FillWorldFromSlots), so a new device has the user's fish again.
    platform::HResult CreateDeviceObjects(const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult ResetDeviceObjects(const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();
    platform::HResult UpdateFrame(float elapsed);
    platform::HResult RenderFrame();
};
