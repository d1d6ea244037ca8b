#pragma once

#include "platform/gfx/Device.h"

#include <cstdint>

namespace testing_support {

// Clears the target to background and the depth buffer to 1, turns the depth test and lighting
// on with the global ambient colour and renormalised normals, and makes light 0 a white
// directional light along direction. The scene is not begun.
inline void ClearLitFrame(platform::gfx::Device* device, uint32_t background, uint32_t ambient,
                          const platform::gfx::Vector3f& direction) {
    namespace gfx = platform::gfx;
    device->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, background, 1.0f, 0);
    device->SetRenderState(gfx::RsZEnable, 1);
    device->SetRenderState(gfx::RsLighting, 1);
    device->SetRenderState(gfx::RsAmbient, ambient);
    device->SetRenderState(gfx::RsNormalizeNormals, 1);
    gfx::Light light;
    light.type = gfx::LightDirectional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = direction;
    device->SetLight(0, &light);
    device->LightEnable(0, true);
}

} // namespace testing_support
