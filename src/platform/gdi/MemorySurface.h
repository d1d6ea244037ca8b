#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/Geometry.h"

namespace platform {

// A colour as GDI names it (COLORREF): 0x00BBGGRR.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr uint32_t RedOf(uint32_t colorRef) {
    return colorRef & 0xFFu;
}
constexpr uint32_t GreenOf(uint32_t colorRef) {
    return (colorRef >> 8) & 0xFFu;
}
constexpr uint32_t BlueOf(uint32_t colorRef) {
    return (colorRef >> 16) & 0xFFu;
}
// The pixel (0xAARRGGBB, as a 32-bit DIB stores it) of a COLORREF, with the given alpha.
constexpr uint32_t PixelOf(uint32_t colorRef, uint32_t alpha = 0) {
    return (alpha << 24) | (RedOf(colorRef) << 16) | (GreenOf(colorRef) << 8) | BlueOf(colorRef);
}
// The COLORREF of a pixel (alpha dropped).
constexpr uint32_t ColorRefOf(uint32_t pixel) {
    return Rgb((pixel >> 16) & 0xFFu, (pixel >> 8) & 0xFFu, pixel & 0xFFu);
}

// A 32-bit memory surface: top-down rows of pixels 0xAARRGGBB (bytes B, G, R, A in memory), rows
// packed without padding, like a top-down 32-bit DIB section. Owns its pixels.
class MemorySurface {
public:
    // Largest side accepted by Create.
    static constexpr int32_t kMaxSide = 16384;

    MemorySurface() = default;
    MemorySurface(int32_t width, int32_t height) { Create(width, height); }

    // Makes a surface of the size with every pixel 0; false (and empty) for a size outside
    // 1..kMaxSide.
    bool Create(int32_t width, int32_t height);
    void Release();

    bool IsEmpty() const { return pixels_.empty(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Bytes from one row to the next.
    int32_t Stride() const { return width_ * 4; }
    uint32_t* Row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* Row(int32_t y) const {
        return pixels_.data() + static_cast<size_t>(y) * width_;
    }
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    Rect Bounds() const { return Rect{0, 0, width_, height_}; }

    // 0 outside the surface.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t pixel);
    // Fills the part of the rectangle inside the surface.
    void Fill(const Rect& rect, uint32_t pixel);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

// The intersection of two rectangles (empty when they do not overlap).
Rect Intersect(const Rect& a, const Rect& b);

} // namespace platform
