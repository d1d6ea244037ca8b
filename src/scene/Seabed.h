#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/math/Vector3.h"

#include <string>

// The endless seabed under the camera. This class holds so far only what the world and the
// cameras call: the device lifecycle, the sand and rock choices (kept, not yet drawn), the
// following of the camera and a flat ground at the base height; its tiles, noise heights and
// drawing are not built yet.
class Seabed {
public:
    // cells per tile in x and z, the tile size and the base height of the ground.
    Seabed(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth, float baseHeight);

    platform::HResult CreateDeviceObjects(platform::gfx::Device* device);
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();

    // The sand or rock package (Windows-form path); the path is kept. 0.
    platform::HResult LoadSand(const char* path, platform::gfx::Device* device);
    platform::HResult LoadRock(const char* path, platform::gfx::Device* device);

    // Moves the tiles with the camera's eye.
    void FollowCamera(const Vector3& eye);
    // The ground height at a point of the plane.
    float HeightAt(float x, float z) const;
    platform::HResult Render(platform::gfx::Device* device);

    const std::string& SandPath() const { return sandPath_; }
    const std::string& RockPath() const { return rockPath_; }

private:
    float baseHeight_ = 0.0f;
    std::string sandPath_ = "scene\\sand\\sand.rsp";
    std::string rockPath_ = "scene\\rock\\rock.rsp";
};

// The world's seabed, through which the cameras and the creatures ask the ground height; set by
// the world's constructor, null while no world exists.
extern Seabed* g_seabed;
