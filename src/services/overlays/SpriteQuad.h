#pragma once

#include "platform/base/Geometry.h"
#include "platform/gfx/Device.h"

#include <cstdint>

// A pre-transformed, coloured, textured vertex: x, y, z, rhw, D3DCOLOR, u, v (28 bytes).
struct ScreenVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 0.1f;
    uint32_t color = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(ScreenVertex) == 28, "screen vertices are 28 bytes");

constexpr uint32_t kScreenVertexFvf =
    platform::gfx::FvfXyzRhw | platform::gfx::FvfDiffuse | platform::gfx::FvfTex1;

// One screen-space quad: four vertices in fan order (0 left-top, 1 right-top, 2 right-bottom,
// 3 left-bottom) and a small vertex buffer of its own. Every setter uploads at once when asked
// to; the device is the one the quad is uploaded to and drawn on.
class SpriteQuad {
public:
    SpriteQuad();
    virtual ~SpriteQuad();
    SpriteQuad(const SpriteQuad&) = delete;
    SpriteQuad& operator=(const SpriteQuad&) = delete;

    // Copies the rectangle and the vertices of another quad (not its buffer).
    void CopyFrom(const SpriteQuad& other);

    // Corners at x - 0.5, y - 0.5 to x + width - 0.5, y + height - 0.5, so that pixel centres
    // meet texel centres; the rectangle becomes (x, y, x + width, y + height).
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height,
                 platform::gfx::Device* upload = nullptr);
    void SetTexCoords(float leftU, float topV, float rightU, float bottomV,
                      platform::gfx::Device* upload = nullptr);
    void SetHorizontalTexCoords(float leftU, float rightU, platform::gfx::Device* upload = nullptr);
    // z of every corner, rhw = 1 / (z x 990 + 10).
    void SetDepth(float z, platform::gfx::Device* upload = nullptr);
    void SetColor(uint32_t color, platform::gfx::Device* upload = nullptr);
    // Alpha clamped to 0 .. 1 becomes the colour's alpha byte (int)(a x 255); RGB is kept.
    void SetAlpha(float alpha, platform::gfx::Device* upload = nullptr);
    // Moves every corner and the rectangle.
    void Offset(int32_t dx, int32_t dy);

    // Creates the 112-byte write-only managed buffer when missing (nothing more when that
    // fails) and copies the four vertices into it.
    void UploadVertices(platform::gfx::Device* device);
    // One fan of two triangles from the buffer; the texture and render states are the caller's.
    void Draw(platform::gfx::Device* device) const;
    void ReleaseBuffer();

    const platform::Rect& GetRect() const { return rect_; }
    const ScreenVertex& Vertex(int corner) const { return vertices_[corner]; }
    platform::gfx::VertexBuffer* Buffer() const { return buffer_; }

private:
    platform::Rect rect_;
    ScreenVertex vertices_[4];
    platform::gfx::VertexBuffer* buffer_ = nullptr;
};
