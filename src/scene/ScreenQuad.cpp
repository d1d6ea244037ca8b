/*
 * Builds the four corners of a screen-aligned quad and draws them straight from memory. The three
 * builders share Corner, which leaves z and rhw at their zero defaults, and they shift only the
 * positions by half a pixel, not the texture coordinates. Draw submits just the strip and relies
 * on the vertex format being set already; DrawPasses sets it and then calls Draw once per effect
 * pass that begins.
 */
#include "scene/ScreenQuad.h"

#include "platform/fx/Effect.h"

namespace {

ScreenQuadVertex Corner(float x, float y, float u, float v) {
    ScreenQuadVertex corner;
    corner.x = x;
    corner.y = y;
    corner.u = u;
    corner.v = v;
    return corner;
}

} // namespace

void ScreenQuad::Init(uint32_t width, uint32_t height) {
    const float w = static_cast<float>(width) - 0.5f;
    const float h = static_cast<float>(height) - 0.5f;
    corners[0] = Corner(-0.5f, -0.5f, 0.0f, 0.0f);
    corners[1] = Corner(w, -0.5f, 1.0f, 0.0f);
    corners[2] = Corner(-0.5f, h, 0.0f, 1.0f);
    corners[3] = Corner(w, h, 1.0f, 1.0f);
}

ScreenQuad ScreenQuad::FromNormalizedBounds(uint32_t width, uint32_t height,
                                            const NormalizedBounds& bounds) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float gx0 = (bounds.minX + 1.0f) / 2.0f;
    const float gx1 = (bounds.maxX + 1.0f) / 2.0f;
    // Normalised y points up and pixel y down, so maxY gives the top edge. With maxY = 1 and minY
    // = 0, gy0 is 0 and gy1 is 0.5.
    const float gy0 = 1.0f - (bounds.maxY + 1.0f) / 2.0f;
    const float gy1 = 1.0f - (bounds.minY + 1.0f) / 2.0f;
    ScreenQuad quad;
    quad.corners[0] = Corner(gx0 * w - 0.5f, gy0 * h - 0.5f, gx0, gy0);
    quad.corners[1] = Corner(gx1 * w - 0.5f, gy0 * h - 0.5f, gx1, gy0);
    quad.corners[2] = Corner(gx0 * w - 0.5f, gy1 * h - 0.5f, gx0, gy1);
    quad.corners[3] = Corner(gx1 * w - 0.5f, gy1 * h - 0.5f, gx1, gy1);
    return quad;
}

ScreenQuad ScreenQuad::FromRects(const ScreenRect& p, const ScreenRect& t) {
    const float tw = static_cast<float>(t.width);
    const float th = static_cast<float>(t.height);
    // The texture rectangle's width and height must not be zero, since they divide its edges.
    const float u0 = t.left / tw;
    const float u1 = t.right / tw;
    const float v0 = t.top / th;
    const float v1 = t.bottom / th;
    ScreenQuad quad;
    quad.corners[0] = Corner(p.left - 0.5f, p.top - 0.5f, u0, v0);
    quad.corners[1] = Corner(p.right - 0.5f, p.top - 0.5f, u1, v0);
    quad.corners[2] = Corner(p.left - 0.5f, p.bottom - 0.5f, u0, v1);
    quad.corners[3] = Corner(p.right - 0.5f, p.bottom - 0.5f, u1, v1);
    return quad;
}

void ScreenQuad::ScaleAboutPixelCentres(float k) {
    for (ScreenQuadVertex& corner : corners) {
        // With k = 0.5 a corner at 799.5 moves to 800 * 0.5 - 0.5 = 399.5, while one at -0.5 stays
        // put, so a full-target quad shrinks towards the upper left.
        corner.x = (corner.x + 0.5f) * k - 0.5f;
        corner.y = (corner.y + 0.5f) * k - 0.5f;
    }
}

platform::HResult ScreenQuad::Draw(platform::gfx::Device* device) const {
    // The 2 counts triangles, not vertices: a strip of four corners makes two.
    return device->DrawPrimitiveUP(platform::gfx::PtTriangleStrip, 2, corners,
                                   sizeof(ScreenQuadVertex));
}

platform::HResult ScreenQuad::DrawPasses(platform::gfx::Device* device,
                                         platform::fx::Effect& effect) const {
    device->SetFVF(kScreenQuadFvf);
    uint32_t passes = 0;
    const platform::HResult begun = effect.Begin(&passes, 0);
    if (platform::Failed(begun)) {
        return begun;
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        // EndPass belongs only to a pass that began. The result of Draw is dropped, so the caller
        // learns only of a failed Begin or End.
        if (platform::Succeeded(effect.BeginPass(pass))) {
            Draw(device);
            effect.EndPass();
        }
    }
    return effect.End();
}
