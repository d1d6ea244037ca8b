/*
 * Cuts an image rectangle into a grid of textures and copies changed parts of the source pixels
 * into them. SetImage chooses a format, CreateTiles lays out the grid and makes the textures,
 * MarkDirty flags all of it, UploadDirtyTiles converts the flagged parts, and OnTilesChanged then
 * lets a derived class react. Per-tile arrays run column by column, at index column * rows_ + row.
 * Tile and dirty rectangles are in source image coordinates, not relative to the tile. Later
 * changes to the pixels take MarkDirty and then UploadDirtyTiles.
 */
#include "services/overlays/TiledTexture.h"

#include "platform/gdi/MemorySurface.h"
#include "platform/gfx/PixelFormats.h"
#include "platform/xfile/PixelLoad.h"
#include "services/textures/PixelFormat.h"
#include "services/textures/TextureCache.h"

#include <algorithm>

namespace {

// Doubles from 1, so 88 gives 128, 128 stays 128 and 0 gives 1.
uint32_t PowerOfTwoAtLeast(uint32_t value) {
    uint32_t size = 1;
    while (size < value) {
        size <<= 1;
    }
    return size;
}

// One side of the grid: full tiles of size, plus a remainder tile when the side leaves one.
void SplitSide(int32_t side, int32_t tile, bool square, int32_t& count, int32_t& lastPart,
               int32_t& lastTexture) {
    // A side of 600 with tiles of 256 gives a count of 3 and a last part of 88, whose texture side
    // is 128, or 256 when textures must be square. A side of 512 gives 2 full tiles.
    count = side / tile;
    lastPart = tile;
    lastTexture = tile;
    const int32_t remainder = side % tile;
    if (remainder != 0) {
        ++count;
        lastPart = remainder;
        lastTexture = square ? tile : static_cast<int32_t>(PowerOfTwoAtLeast(remainder));
    }
}

// An empty rectangle adds nothing. The dirty rectangles start out empty, and taking their corners
// into min and max could stretch the result to the origin.
platform::Rect Union(const platform::Rect& a, const platform::Rect& b) {
    if (a.IsEmpty()) {
        return b;
    }
    if (b.IsEmpty()) {
        return a;
    }
    return platform::Rect{std::min(a.left, b.left), std::min(a.top, b.top),
                          std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

TiledTexture::~TiledTexture() {
    ReleaseTiles();
}

bool TiledTexture::CreateTiles(platform::gfx::Device* device, const platform::Rect& image,
                               uint32_t fixedTileSize, platform::gfx::Format format) {
    ReleaseTiles();
    // An empty image counts as success with no tiles, so SetImage still goes on to OnTilesChanged.
    if (image.IsEmpty()) {
        return true;
    }
    uint32_t width = fixedTileSize;
    uint32_t height = fixedTileSize;
    if (fixedTileSize == 0) {
        width = static_cast<uint32_t>(image.Width());
        height = static_cast<uint32_t>(image.Height());
        TextureCache::FitTextureSize(width, height);
    }
    // At least 1, because SplitSide divides by the tile sides.
    tileWidth_ = static_cast<int32_t>(std::max(width, 1u));
    tileHeight_ = static_cast<int32_t>(std::max(height, 1u));
    const bool square =
        (g_textureFormats.caps.textureCaps & platform::gfx::PtexCapsSquareOnly) != 0;
    SplitSide(image.Width(), tileWidth_, square, columns_, lastColumnWidth_,
              lastColumnTextureWidth_);
    SplitSide(image.Height(), tileHeight_, square, rows_, lastRowHeight_, lastRowTextureHeight_);
    format_ = format;
    image_ = image;

    const size_t count = static_cast<size_t>(TileCount());
    textures_.assign(count, nullptr);
    tileRects_.assign(count, platform::Rect{});
    dirty_.assign(count, 0);
    dirtyRects_.assign(count, platform::Rect{});
    bool made = true;
    int32_t x = image.left;
    for (int32_t column = 0; column < columns_; ++column) {
        const bool lastColumn = column == columns_ - 1;
        const int32_t partWidth = lastColumn ? lastColumnWidth_ : tileWidth_;
        const int32_t textureWidth = lastColumn ? lastColumnTextureWidth_ : tileWidth_;
        int32_t y = image.top;
        for (int32_t row = 0; row < rows_; ++row) {
            const bool lastRow = row == rows_ - 1;
            const int32_t partHeight = lastRow ? lastRowHeight_ : tileHeight_;
            const int32_t textureHeight = lastRow ? lastRowTextureHeight_ : tileHeight_;
            const size_t tile = static_cast<size_t>(column * rows_ + row);
            // After the first failure no more textures are made, but the loop goes on filling
            // tileRects_. Textures already made stay until ReleaseTiles. FmtUnknown builds the
            // grid without textures and is no failure.
            if (format != platform::gfx::FmtUnknown && made) {
                if (device == nullptr ||
                    platform::Failed(device->CreateTexture(
                        static_cast<uint32_t>(textureWidth), static_cast<uint32_t>(textureHeight),
                        1, 0, format, platform::gfx::PoolManaged, &textures_[tile]))) {
                    textures_[tile] = nullptr;
                    made = false;
                }
            }
            tileRects_[tile] = platform::Rect{x, y, x + partWidth, y + partHeight};
            y += partHeight;
        }
        x += partWidth;
    }
    return made;
}

void TiledTexture::MarkDirty(const platform::Rect* rect) {
    // Without tiles the tile sides are 0, and the divisions below would be by zero.
    if (TileCount() == 0) {
        return;
    }
    if (rect == nullptr) {
        std::fill(dirty_.begin(), dirty_.end(), 1);
        dirtyRects_ = tileRects_;
        return;
    }
    // Tiles are found from the rectangle's place in the image.
    auto cell = [](int32_t offset, int32_t size, int32_t count) {
        // Offsets outside the image go to an edge tile: with three columns of 256, 300 gives 1,
        // 900 gives 2 and -20 gives 0.
        return std::clamp(offset / size, 0, count - 1);
    };
    const int32_t firstColumn = cell(rect->left - image_.left, tileWidth_, columns_);
    const int32_t lastColumn = cell(rect->right - image_.left, tileWidth_, columns_);
    const int32_t firstRow = cell(rect->top - image_.top, tileHeight_, rows_);
    const int32_t lastRow = cell(rect->bottom - image_.top, tileHeight_, rows_);
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            const size_t tile = static_cast<size_t>(column * rows_ + row);
            dirty_[tile] = 1;
            // Each tile keeps one bounding rectangle: marks over 0 to 10 and 50 to 60 are uploaded
            // as 0 to 60.
            dirtyRects_[tile] =
                Union(dirtyRects_[tile], platform::Intersect(*rect, tileRects_[tile]));
        }
    }
}

void TiledTexture::UploadDirtyTiles(const void* bits, platform::gfx::Format sourceFormat,
                                    uint32_t pitch, uint32_t colorKey) {
    // Returns before the marks are cleared, so they wait for a call that has pixels.
    if (bits == nullptr) {
        return;
    }
    namespace xf = platform::xfile;
    // Tile rectangles keep the source rectangle's offset, so the view must start at pixel (0, 0)
    // of bits and reach to image_.right and image_.bottom.
    const xf::PixelView source{sourceFormat, static_cast<uint32_t>(std::max(image_.right, 0)),
                               static_cast<uint32_t>(std::max(image_.bottom, 0)), pitch,
                               static_cast<const uint8_t*>(bits)};
    for (size_t tile = 0; tile < dirty_.size(); ++tile) {
        const platform::Rect& dirty = dirtyRects_[tile];
        if (!dirty_[tile] || dirty.IsEmpty() || textures_[tile] == nullptr) {
            continue;
        }
        const platform::Rect& place = tileRects_[tile];
        // LockRect takes coordinates within the texture: in a tile starting at x 256, dirty
        // columns 300 to 400 become 44 to 144. The locked bits start at that corner, hence a
        // destination view only as large as the dirty part.
        const platform::Rect inTile{dirty.left - place.left, dirty.top - place.top,
                                    dirty.right - place.left, dirty.bottom - place.top};
        platform::gfx::LockedRect locked;
        if (platform::Failed(textures_[tile]->LockRect(0, &locked, &inTile, 0))) {
            continue;
        }
        const xf::MutablePixelView destination{
            format_, static_cast<uint32_t>(inTile.Width()), static_cast<uint32_t>(inTile.Height()),
            static_cast<size_t>(locked.pitch), static_cast<uint8_t*>(locked.bits)};
        xf::LoadPixels(destination, nullptr, source, &dirty, xf::kFilterNone, colorKey);
        textures_[tile]->UnlockRect(0);
    }
    std::fill(dirty_.begin(), dirty_.end(), 0);
    std::fill(dirtyRects_.begin(), dirtyRects_.end(), platform::Rect{});
}

int TiledTexture::SetImage(platform::gfx::Device* device, const void* bits, uint32_t width,
                           uint32_t height, platform::gfx::Format sourceFormat,
                           const platform::Rect* sourceRect, uint32_t colorKey,
                           uint32_t fixedTileSize) {
    const platform::gfx::Format format =
        sourceFormat != platform::gfx::FmtUnknown
            ? TextureCache::ChooseFormat(sourceFormat, colorKey != 0)
            : platform::gfx::FmtUnknown;
    const platform::Rect image =
        sourceRect != nullptr
            ? *sourceRect
            : platform::Rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    if (!CreateTiles(device, image, fixedTileSize, format)) {
        return 0;
    }
    if (sourceFormat != platform::gfx::FmtUnknown) {
        // CreateTiles leaves every tile unmarked, and the upload skips unmarked tiles. The pitch
        // comes from the full width even with a sourceRect, since bits holds whole rows.
        MarkDirty(nullptr);
        // The image's rows are DIB rows: padded to a multiple of 4 bytes.
        UploadDirtyTiles(bits, sourceFormat, FormatRowPitch(sourceFormat, width), colorKey);
    }
    return OnTilesChanged();
}

void TiledTexture::ReleaseTiles() {
    for (platform::gfx::Texture*& texture : textures_) {
        if (texture != nullptr) {
            texture->Release();
            texture = nullptr;
        }
    }
    textures_.clear();
    tileRects_.clear();
    dirty_.clear();
    dirtyRects_.clear();
    // Zeroed counts make loops over the grid do nothing until CreateTiles sets them again.
    columns_ = 0;
    rows_ = 0;
    tileWidth_ = 0;
    tileHeight_ = 0;
    lastColumnWidth_ = 0;
    lastRowHeight_ = 0;
    lastColumnTextureWidth_ = 0;
    lastRowTextureHeight_ = 0;
    image_ = platform::Rect{};
}
