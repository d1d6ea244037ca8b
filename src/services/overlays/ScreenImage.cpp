/*
 * Shows an image as a grid of screen quads, one per tile made by the base class. SetImage runs the
 * base class's tiling, which calls back into OnTilesChanged; that builds the quads, applies the
 * stored depth, colour and shadow, and ends in UpdateLayout, which places and uploads them. Quads,
 * shadow quads and textures share one index, column * rows_ + row. Setters change only CPU-side
 * state, so UpdateLayout must follow a new anchor, position or scale, and UploadQuads a new depth
 * or colour, before Draw shows it.
 */
#include "services/overlays/ScreenImage.h"

#include <algorithm>

ScreenImage::~ScreenImage() {
    ReleaseAll();
}

int ScreenImage::SetImage(platform::gfx::Device* device, const void* bits, uint32_t width,
                          uint32_t height, platform::gfx::Format sourceFormat,
                          const platform::Rect* sourceRect, uint32_t colorKey,
                          uint32_t fixedTileSize) {
    // Stored before the base call because that call reaches UploadQuads through OnTilesChanged,
    // and the quads are uploaded to device_.
    device_ = device;
    return TiledTexture::SetImage(device, bits, width, height, sourceFormat, sourceRect, colorKey,
                                  fixedTileSize);
}

int ScreenImage::OnTilesChanged() {
    BuildQuads();
    return 1;
}

void ScreenImage::BuildQuads() {
    quads_.clear();
    shadowQuads_.clear();
    for (int32_t column = 0; column < columns_; ++column) {
        for (int32_t row = 0; row < rows_; ++row) {
            auto quad = std::make_unique<SpriteQuad>();
            // The last column can be narrower than its texture: 88 image pixels in a texture 128
            // wide give a right u of 0.6875, which leaves out the texels beyond the image.
            const float rightU = column == columns_ - 1
                                     ? static_cast<float>(lastColumnWidth_) /
                                           static_cast<float>(lastColumnTextureWidth_)
                                     : 1.0f;
            const float bottomV = row == rows_ - 1 ? static_cast<float>(lastRowHeight_) /
                                                         static_cast<float>(lastRowTextureHeight_)
                                                   : 1.0f;
            quad->SetTexCoords(0.0f, 0.0f, rightU, bottomV);
            quads_.push_back(std::move(quad));
            shadowQuads_.push_back(std::make_unique<SpriteQuad>());
        }
    }
    // Depth and colour come before the shadow because SetShadow copies the quads' vertices, depth
    // included.
    SetDepth(depth_);
    SetColor(color_);
    SetShadow(shadowOffsetX_, shadowOffsetY_, shadowColor_);
    UpdateLayout();
}

void ScreenImage::UpdateLayout() {
    int32_t width = 0;
    int32_t height = 0;
    if (TileCount() > 0) {
        width = (columns_ - 1) * tileWidth_ + lastColumnWidth_;
        height = (rows_ - 1) * tileHeight_ + lastRowHeight_;
    }
    const int32_t scaledWidth = static_cast<int32_t>(static_cast<float>(width) * scale_);
    const int32_t scaledHeight = static_cast<int32_t>(static_cast<float>(height) * scale_);
    // With a scaled width of 300, anchor 0.5 and position 400, the left edge lands at 250.
    const int32_t left = static_cast<int32_t>(static_cast<float>(positionX_) -
                                              static_cast<float>(scaledWidth) * anchorX_);
    const int32_t top = static_cast<int32_t>(static_cast<float>(positionY_) -
                                             static_cast<float>(scaledHeight) * anchorY_);
    screenRect_ = platform::Rect{left, top, left + scaledWidth, top + scaledHeight};
    int32_t x = left;
    for (int32_t column = 0; column < columns_ && !quads_.empty(); ++column) {
        const int32_t partWidth = column == columns_ - 1 ? lastColumnWidth_ : tileWidth_;
        // Each side is truncated on its own and x advances by the truncated width, so neighbouring
        // quads meet without gap or overlap. At scale 0.3, columns of 256, 256 and 88 become 76,
        // 76 and 26.
        const int32_t quadWidth = static_cast<int32_t>(static_cast<float>(partWidth) * scale_);
        int32_t y = top;
        for (int32_t row = 0; row < rows_; ++row) {
            const int32_t partHeight = row == rows_ - 1 ? lastRowHeight_ : tileHeight_;
            const int32_t quadHeight =
                static_cast<int32_t>(static_cast<float>(partHeight) * scale_);
            const size_t tile = static_cast<size_t>(column * rows_ + row);
            quads_[tile]->SetRect(x, y, quadWidth, quadHeight);
            // CopyFrom also brings over the image colour, so the shadow quad's own colour is read
            // first and put back afterwards.
            const uint32_t shadowColor = shadowQuads_[tile]->Vertex(0).color;
            shadowQuads_[tile]->CopyFrom(*quads_[tile]);
            shadowQuads_[tile]->Offset(shadowOffsetX_, shadowOffsetY_);
            shadowQuads_[tile]->SetColor(shadowColor);
            y += quadHeight;
        }
        x += quadWidth;
    }
    UploadQuads();
}

void ScreenImage::SetShadow(int32_t offsetX, int32_t offsetY, uint32_t color) {
    shadowOffsetX_ = offsetX;
    shadowOffsetY_ = offsetY;
    shadowColor_ = color;
    for (size_t tile = 0; tile < quads_.size(); ++tile) {
        shadowQuads_[tile]->CopyFrom(*quads_[tile]);
        shadowQuads_[tile]->Offset(offsetX, offsetY);
        shadowQuads_[tile]->SetColor(color);
    }
}

void ScreenImage::SetDepth(float z) {
    depth_ = z;
    for (const auto& quad : quads_) {
        quad->SetDepth(z);
    }
}

void ScreenImage::SetColor(uint32_t color) {
    color_ = color;
    for (const auto& quad : quads_) {
        quad->SetColor(color);
    }
}

void ScreenImage::SetAlpha(float alpha) {
    // The fraction is cut off, so 0.5 gives 127 and colour 0xFFFFFFFF becomes 0x7FFFFFFF.
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    SetColor((color_ & 0x00FFFFFFu) | (a << 24));
}

void ScreenImage::UploadQuads() {
    // With alpha byte 0, as in the initial colour, the shadow quads are not uploaded and no vertex
    // buffers are created for them.
    if ((shadowColor_ >> 24) != 0) {
        for (const auto& quad : shadowQuads_) {
            quad->UploadVertices(device_);
        }
    }
    for (const auto& quad : quads_) {
        quad->UploadVertices(device_);
    }
}

void ScreenImage::Draw() {
    if (device_ == nullptr) {
        return;
    }
    device_->SetFVF(kScreenVertexFvf);
    for (size_t tile = 0; tile < quads_.size() && tile < textures_.size(); ++tile) {
        device_->SetTexture(0, textures_[tile]);
        quads_[tile]->Draw(device_);
    }
}

void ScreenImage::ReleaseAll() {
    quads_.clear();
    shadowQuads_.clear();
    ReleaseTiles();
}

// Uses the rectangle from the last UpdateLayout and does not divide by the scale, so the result is
// in screen pixels, not image pixels.
platform::Point ScreenImage::ToLocal(const platform::Point& point) const {
    return platform::Point{point.x - screenRect_.left, point.y - screenRect_.top};
}
