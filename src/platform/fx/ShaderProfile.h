#pragma once

#include "platform/gfx/Device.h"

// The best shader profiles a device runs, named as the effect compiler names them ("ps_2_0",
// "vs_1_1" ...), worked out from the shader versions in the device's caps.
namespace platform::fx {

// The pixel-shader profile of a version word (0xFFFF above major and minor bytes): "ps_1_1" to
// "ps_1_4" for 1.x (a minor above 4 gives "ps_1_4"), "ps_2_0" for 2.x, "ps_3_0" for 3.0 and
// above; null for no pixel shaders (major 0).
const char* PixelShaderProfile(uint32_t pixelShaderVersion);
// The vertex-shader profile of a version word: "vs_1_1" for 1.x, "vs_2_0" for 2.x, "vs_3_0"
// for 3.0 and above; null for no vertex shaders (major 0).
const char* VertexShaderProfile(uint32_t vertexShaderVersion);

// The profiles of the device's caps; null when the device is null, its caps cannot be read or
// it has no shaders of that kind. The text is static.
const char* GetPixelShaderProfile(gfx::Device* device);
const char* GetVertexShaderProfile(gfx::Device* device);

} // namespace platform::fx
