#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/math/Matrix4.h"

// The water surface above the camera, seen from below. This class holds so far only what the
// world calls: the device lifecycle, the following of the camera and the render; its tiles,
// moving waves and drawing are not built yet, so it draws nothing.
class WaterSurface {
public:
    // cells per tile in x and z, the tile size and the height of the surface.
    WaterSurface(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth,
                 float baseHeight);

    platform::HResult CreateDeviceObjects(platform::gfx::Device* device);
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();

    // Moves the tiles with the camera (its camera-to-world matrix).
    void FollowCamera(const Matrix4& cameraToWorld);
    platform::HResult Render(platform::gfx::Device* device);
};
