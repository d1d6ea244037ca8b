#pragma once

#include "platform/gfx/Device.h"

#include <array>
#include <cstdint>

namespace testing_support {

// Pre-transformed vertex with colour and one texture coordinate (FVF 0x144).
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kScreenVertexFvf =
    platform::gfx::FvfXyzRhw | platform::gfx::FvfDiffuse | platform::gfx::FvfTex1;

// A triangle strip covering pixels [x0, x1) x [y0, y1) with Direct3D's pixel centres, at depth
// z, texture coordinates 0 to 1 across it.
inline std::array<ScreenVertex, 4> ScreenQuad(float x0, float y0, float x1, float y1,
                                              uint32_t color, float z = 0.5f) {
    return {{{x0 - 0.5f, y0 - 0.5f, z, 1.0f, color, 0.0f, 0.0f},
             {x1 - 0.5f, y0 - 0.5f, z, 1.0f, color, 1.0f, 0.0f},
             {x0 - 0.5f, y1 - 0.5f, z, 1.0f, color, 0.0f, 1.0f},
             {x1 - 0.5f, y1 - 0.5f, z, 1.0f, color, 1.0f, 1.0f}}};
}

// Draws that quad with the screen-vertex format; the device's result.
inline platform::HResult DrawScreenQuad(platform::gfx::Device* device, float x0, float y0, float x1,
                                        float y1, uint32_t color, float z = 0.5f) {
    const std::array<ScreenVertex, 4> quad = ScreenQuad(x0, y0, x1, y1, color, z);
    device->SetFVF(kScreenVertexFvf);
    return device->DrawPrimitiveUP(platform::gfx::PtTriangleStrip, 2, quad.data(),
                                   sizeof(ScreenVertex));
}

} // namespace testing_support
