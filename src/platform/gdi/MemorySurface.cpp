/*
 * Allocates, clears and fills a block of 32-bit pixels held in one vector. Row does no range
 * check, so the methods here test or clip coordinates before they use it.
 */
#include "platform/gdi/MemorySurface.h"

#include <algorithm>

namespace platform {

bool MemorySurface::Create(int32_t width, int32_t height) {
    // Releasing first leaves the surface empty when the size is then refused.
    Release();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    return true;
}

void MemorySurface::Release() {
    width_ = 0;
    height_ = 0;
    pixels_.clear();
    pixels_.shrink_to_fit();
}

uint32_t MemorySurface::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return Row(y)[x];
}

void MemorySurface::SetPixel(int32_t x, int32_t y, uint32_t pixel) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    Row(y)[x] = pixel;
}

void MemorySurface::Fill(const Rect& rect, uint32_t pixel) {
    // Clipping to the bounds keeps the row pointers inside the vector.
    Rect area = Intersect(rect, Bounds());
    for (int32_t y = area.top; y < area.bottom; ++y) {
        std::fill(Row(y) + area.left, Row(y) + area.right, pixel);
    }
}

Rect Intersect(const Rect& a, const Rect& b) {
    Rect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    // Edges that crossed are replaced by a default rectangle, so callers do not receive inverted
    // ones.
    if (result.IsEmpty()) {
        return Rect{};
    }
    return result;
}

} // namespace platform
