#include "scene/Seabed.h"

Seabed* g_seabed = nullptr;

Seabed::Seabed(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth, float baseHeight)
    : baseHeight_(baseHeight) {}

platform::HResult Seabed::CreateDeviceObjects(platform::gfx::Device* device) {
    return platform::kOk;
}

platform::HResult Seabed::ResetDeviceObjects(platform::gfx::Device* device,
                                             const platform::gfx::SurfaceDesc& backBuffer) {
    return platform::kOk;
}

platform::HResult Seabed::LoseDeviceObjects() {
    return platform::kOk;
}

platform::HResult Seabed::DestroyDeviceObjects() {
    return platform::kOk;
}

platform::HResult Seabed::LoadSand(const char* path, platform::gfx::Device* device) {
    sandPath_ = path != nullptr ? path : "";
    return platform::kOk;
}

platform::HResult Seabed::LoadRock(const char* path, platform::gfx::Device* device) {
    rockPath_ = path != nullptr ? path : "";
    return platform::kOk;
}

void Seabed::FollowCamera(const Vector3& eye) {}

float Seabed::HeightAt(float x, float z) const {
    return baseHeight_;
}

platform::HResult Seabed::Render(platform::gfx::Device* device) {
    return platform::kOk;
}
