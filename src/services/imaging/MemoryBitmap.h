#pragma once

#include "platform/gdi/Dc.h"
#include "platform/gdi/MemorySurface.h"

#include <cstdint>
#include <memory>

class DibImage;

// A bitmap selected into a memory DC of its own, with an optional transparent colour for
// colour-keyed blits. Bitmaps are 32-bit surfaces whose rows run top-down.
class MemoryBitmap {
public:
    static constexpr uint32_t kNoTransparency = 0xFFFFFFFFu;

    MemoryBitmap() = default;
    virtual ~MemoryBitmap();
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    // A bitmap of the size, black; false (bitmap released) for a size the surface refuses.
    bool CreateCompatible(int32_t width, int32_t height);
    // The same from pixel data of 24 or 32 bits per pixel in rows padded to 4 bytes, top-down;
    // false for other layouts or no data.
    bool CreateFromBits(int32_t width, int32_t height, int32_t planes, int32_t bits,
                        const void* data);
    // A 32-bit bitmap whose pixels the caller may change directly: the first pixel of the top
    // row, rows of width pixels; null on failure.
    uint32_t* CreateDibSection(int32_t width, int32_t height, int32_t bits);
    // The rows first .. first + count - 1 (from the top) of an image; count 0 means all; first
    // is clamped to the last row and count to the rows that are left.
    bool CreateFromDib(const DibImage& image, int32_t firstRow, int32_t rowCount);
    // A new bitmap of width x height filled by BitBlt with op from (x, y) of the DC; false
    // without a source surface.
    bool CopyFromDc(const platform::Dc* source, int32_t width, int32_t height, int32_t x, int32_t y,
                    uint32_t op);
    // The same from another bitmap, whose size is taken when width or height is 0 or less.
    bool CopyFrom(const MemoryBitmap& other, int32_t width, int32_t height, int32_t x, int32_t y,
                  uint32_t op);
    // Fills the whole bitmap from (x, y) of the DC.
    bool GrabFromDc(const platform::Dc& source, int32_t x, int32_t y, uint32_t op);
    // Every row into a 24- or 32-bit DIB of the bitmap's size (top-down when asked).
    bool CopyToDib(DibImage& image, bool topDown) const;
    // A new empty DIB image of the bitmap's size with at least 24 bits; null on failure.
    std::unique_ptr<DibImage> ToDibImage(int32_t bits) const;

    // Copies (width x height from the source point) to (x, y): with op when there is no
    // transparent colour; with one, the mask with kSrcAnd and the colour part with kSrcPaint
    // when both auxiliary bitmaps are there, else the pixels that are not the transparent colour.
    bool Blit(platform::Dc& target, int32_t x, int32_t y, int32_t width, int32_t height,
              int32_t sourceX, int32_t sourceY, uint32_t op) const;
    bool BlitAll(platform::Dc& target, int32_t x, int32_t y, uint32_t op) const {
        return Blit(target, x, y, width_, height_, 0, 0, op);
    }
    bool BlitPart(platform::Dc& target, int32_t x, int32_t y, const platform::Rect& part,
                  uint32_t op) const {
        return Blit(target, x, y, part.Width(), part.Height(), part.left, part.top, op);
    }

    // Sets the transparent colour (a COLORREF, kNoTransparency for none).
    void SetTransparentColor(uint32_t colorRef) { transparent_ = colorRef; }
    uint32_t TransparentColor() const { return transparent_; }
    // Takes the mask (white where the target shows through) and colour part (black there).
    void SetAuxiliary(std::unique_ptr<platform::MemorySurface> mask,
                      std::unique_ptr<platform::MemorySurface> color);

    // Deletes the auxiliary bitmaps, the bitmap and its DC; no transparent colour.
    void Release();

    bool IsEmpty() const { return surface_.IsEmpty(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Bits() const { return bits_; }
    platform::Dc& Dc() { return dc_; }
    const platform::Dc& Dc() const { return dc_; }
    platform::MemorySurface& Surface() { return surface_; }
    const platform::MemorySurface& Surface() const { return surface_; }

private:
    bool Adopt(int32_t width, int32_t height);

    platform::MemorySurface surface_;
    platform::Dc dc_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bits_ = 0;
    uint32_t transparent_ = kNoTransparency;
    std::unique_ptr<platform::MemorySurface> mask_;
    std::unique_ptr<platform::MemorySurface> colorPart_;
};
