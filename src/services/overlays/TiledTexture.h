#pragma once

#include "platform/base/Geometry.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <vector>

// An image of any size as a grid of managed textures no larger than the device takes, each
// uploaded again only where it was marked dirty. Tiles are numbered column by column:
// tile = column x rows + row.
class TiledTexture {
public:
    TiledTexture() = default;
    virtual ~TiledTexture();
    TiledTexture(const TiledTexture&) = delete;
    TiledTexture& operator=(const TiledTexture&) = delete;

    // Runs after SetImage made the tiles; the base returns 1.
    virtual int OnTilesChanged() { return 1; }

    // Makes the grid for the image rectangle: tiles of the fixed size (when not 0) or of the
    // image size fitted to the device; a remainder column (row) holds the rest, its texture the
    // smallest power of two not below it (the full tile on devices that need square textures).
    // With a format other than 0 every tile gets a texture of 1 level in the managed pool.
    // False when a texture cannot be made (the tiles made so far stay).
    bool CreateTiles(platform::gfx::Device* device, const platform::Rect& image,
                     uint32_t fixedTileSize, platform::gfx::Format format);
    // Flags the tiles the rectangle (image coordinates) touches and grows each one's dirty
    // rectangle by the part inside it; without a rectangle every tile is dirty whole.
    void MarkDirty(const platform::Rect* rect);
    // Loads the dirty rectangle of every dirty tile that has a texture from the image bits
    // (rows of pitch bytes, at least as large as the image rectangle's right and bottom), with
    // no filtering and the colour key (0: none); then nothing is dirty. Nothing without bits.
    void UploadDirtyTiles(const void* bits, platform::gfx::Format sourceFormat, uint32_t pitch,
                          uint32_t colorKey);
    // Tiles for bits of width x height (source rectangle: all when null) in the format the
    // texture cache chooses for the source format (no textures when it is 0), all uploaded;
    // then OnTilesChanged, whose result is returned (0 when the tiles cannot be made).
    int SetImage(platform::gfx::Device* device, const void* bits, uint32_t width, uint32_t height,
                 platform::gfx::Format sourceFormat, const platform::Rect* sourceRect,
                 uint32_t colorKey, uint32_t fixedTileSize);
    // Releases every texture and empties the grid.
    void ReleaseTiles();

    platform::gfx::Format TextureFormat() const { return format_; }
    int32_t TileWidth() const { return tileWidth_; }
    int32_t TileHeight() const { return tileHeight_; }
    int32_t LastColumnWidth() const { return lastColumnWidth_; }
    int32_t LastRowHeight() const { return lastRowHeight_; }
    int32_t LastColumnTextureWidth() const { return lastColumnTextureWidth_; }
    int32_t LastRowTextureHeight() const { return lastRowTextureHeight_; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    int32_t TileCount() const { return columns_ * rows_; }
    platform::gfx::Texture* TileTexture(int32_t tile) const { return textures_[tile]; }
    const platform::Rect& TileRect(int32_t tile) const { return tileRects_[tile]; }
    bool IsDirty(int32_t tile) const { return dirty_[tile] != 0; }
    const platform::Rect& DirtyRect(int32_t tile) const { return dirtyRects_[tile]; }

protected:
    platform::gfx::Format format_ = platform::gfx::FmtUnknown;
    int32_t tileWidth_ = 0;
    int32_t tileHeight_ = 0;
    int32_t lastColumnWidth_ = 0;
    int32_t lastRowHeight_ = 0;
    int32_t lastColumnTextureWidth_ = 0;
    int32_t lastRowTextureHeight_ = 0;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    platform::Rect image_;
    std::vector<platform::gfx::Texture*> textures_;
    std::vector<platform::Rect> tileRects_;
    std::vector<uint8_t> dirty_;
    std::vector<platform::Rect> dirtyRects_;
};
