#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "scene/ScreenRect.h"

#include <cstdint>

namespace platform::fx {
class Effect;
}

// A pre-transformed quad over a rectangle of the screen or of a render target, drawn as a
// triangle strip of two triangles from memory. Its corners sit half a pixel before pixel
// centres, so a quad from (0, 0) to (w, h) covers exactly pixels 0 .. w - 1 and 0 .. h - 1 and
// samples texel centres; z and rhw are 0 (the device takes rhw 0 as 1).

// One corner: position in pixels, z, rhw and one texture coordinate; 24 bytes.
struct ScreenQuadVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(ScreenQuadVertex) == 24, "screen quad vertices are 24 bytes");

// The vertex format a quad is drawn with (0x104); the caller sets it.
constexpr uint32_t kScreenQuadFvf = platform::gfx::FvfXyzRhw | platform::gfx::FvfTex1;
static_assert(kScreenQuadFvf == 0x104, "XYZRHW | TEX1");

struct ScreenQuad {
    // Upper left, upper right, lower left, lower right.
    ScreenQuadVertex corners[4];

    // The quad over a whole width x height target, (u, v) from (0, 0) to (1, 1).
    void Init(uint32_t width, uint32_t height);
    // The quad over the bounds in a width x height target, sampling the same place of a texture
    // of the target's layout.
    static ScreenQuad FromNormalizedBounds(uint32_t width, uint32_t height,
                                           const NormalizedBounds& bounds);
    // The quad over position rectangle p, sampling rectangle t of a texture of t's size.
    static ScreenQuad FromRects(const ScreenRect& p, const ScreenRect& t);
    // Scales the positions by k about the origin of pixel centres (x + 0.5 and y + 0.5 are
    // scaled); the texture coordinates stay.
    void ScaleAboutPixelCentres(float k);

    // DrawPrimitiveUP of the strip with a stride of 24; the device's result.
    platform::HResult Draw(platform::gfx::Device* device) const;
    // The quad drawn in every pass of the effect's current technique, the vertex format set
    // first; nothing is drawn when the effect's Begin fails (its result), a pass that does not
    // begin is skipped. The effect is ended.
    platform::HResult DrawPasses(platform::gfx::Device* device, platform::fx::Effect& effect) const;
};
