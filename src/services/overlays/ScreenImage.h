#pragma once

#include "services/overlays/SpriteQuad.h"
#include "services/overlays/TiledTexture.h"

#include <memory>
#include <vector>

// A tiled texture drawn as one screen quad per tile, placed by an anchor (fractions of its
// scaled size at which the position lies), a position in screen pixels and a scale. The device
// given to SetImage is the one its quads are uploaded to and drawn on.
class ScreenImage : public TiledTexture {
public:
    ScreenImage() = default;
    ~ScreenImage() override;

    // Makes the image's tiles and quads (SetImage ends here): one quad and one shadow quad per
    // tile, texture coordinates (0, 0) to (1, 1) except the last column's right u (last column
    // width / its texture width) and the last row's bottom v; depth and colour applied, the
    // layout made and the quads uploaded. Returns 1.
    int OnTilesChanged() override;

    int SetImage(platform::gfx::Device* device, const void* bits, uint32_t width, uint32_t height,
                 platform::gfx::Format sourceFormat, const platform::Rect* sourceRect,
                 uint32_t colorKey, uint32_t fixedTileSize);

    void SetAnchor(float x, float y) {
        anchorX_ = x;
        anchorY_ = y;
    }
    void SetPosition(int32_t x, int32_t y) {
        positionX_ = x;
        positionY_ = y;
    }
    void SetScale(float scale) { scale_ = scale; }
    // Places the quads from anchor, position and scale (tile sides (int)(side x scale)) and
    // uploads them; the screen rectangle is the scaled image's.
    void UpdateLayout();
    // Stores the shadow and remakes the shadow quads as the quads moved by the offset, in the
    // shadow colour.
    void SetShadow(int32_t offsetX, int32_t offsetY, uint32_t color);
    // Applied to the quads (not the shadow quads) without uploading.
    void SetDepth(float z);
    void SetColor(uint32_t color);
    void SetAlpha(float alpha);
    // Uploads the shadow quads when the shadow colour has alpha, then the quads.
    void UploadQuads();
    // For each tile: its texture on stage 0 and its quad as one fan of two triangles.
    void Draw();
    // Deletes the quads and releases the tiles.
    void ReleaseAll();
    // A screen point relative to the image's top-left on the screen (truncated toward zero).
    platform::Point ToLocal(const platform::Point& point) const;

    const platform::Rect& ScreenRect() const { return screenRect_; }
    int32_t QuadCount() const { return static_cast<int32_t>(quads_.size()); }
    const SpriteQuad& Quad(int32_t tile) const { return *quads_[tile]; }
    const SpriteQuad& ShadowQuad(int32_t tile) const { return *shadowQuads_[tile]; }

private:
    void BuildQuads();

    platform::gfx::Device* device_ = nullptr;
    float anchorX_ = 0.5f;
    float anchorY_ = 0.5f;
    int32_t positionX_ = 0;
    int32_t positionY_ = 0;
    float scale_ = 1.0f;
    float depth_ = 0.0f;
    uint32_t color_ = 0xFFFFFFFFu;
    platform::Rect screenRect_;
    std::vector<std::unique_ptr<SpriteQuad>> quads_;
    std::vector<std::unique_ptr<SpriteQuad>> shadowQuads_;
    int32_t shadowOffsetX_ = 4;
    int32_t shadowOffsetY_ = 4;
    uint32_t shadowColor_ = 0;
};
