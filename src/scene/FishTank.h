#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Types.h"

// The application's fish catalogue, which forwards the application's device lifecycle, update
// and render to the World with the application's device. This class holds so far only the
// forwarding and the start-up scan's entry point; the catalogue of installed fish kinds is not
// built yet, so Scan finds nothing.
class FishTank {
public:
    FishTank() = default;
    FishTank(const FishTank&) = delete;
    FishTank& operator=(const FishTank&) = delete;

    // Fills the catalogue from the fish packages and marks the user's selection.
    void Scan();

    // The World's operations of the same names, with g_device where they take a device and the
    // preload kind 2 at creation; results are passed back.
    platform::HResult CreateDeviceObjects(const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult ResetDeviceObjects(const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();
    platform::HResult UpdateFrame(float elapsed);
    platform::HResult RenderFrame();
};
