#include "scene/WaterSurface.h"

WaterSurface::WaterSurface(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth,
                           float baseHeight) {}

platform::HResult WaterSurface::CreateDeviceObjects(platform::gfx::Device* device) {
    return platform::kOk;
}

platform::HResult WaterSurface::ResetDeviceObjects(platform::gfx::Device* device,
                                                   const platform::gfx::SurfaceDesc& backBuffer) {
    return platform::kOk;
}

platform::HResult WaterSurface::LoseDeviceObjects() {
    return platform::kOk;
}

platform::HResult WaterSurface::DestroyDeviceObjects() {
    return platform::kOk;
}

void WaterSurface::FollowCamera(const Matrix4& cameraToWorld) {}

platform::HResult WaterSurface::Render(platform::gfx::Device* device) {
    return platform::kOk;
}
