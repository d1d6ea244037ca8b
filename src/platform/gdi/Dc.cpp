/*
 * Keeps the drawing state of a device context and draws one-pixel lines with it. Each setter swaps
 * in the new value and returns the old one, so a caller can restore the state afterwards by
 * passing that back.
 */
#include "platform/gdi/Dc.h"

#include "platform/gdi/TextFont.h"

#include <cstdlib>
#include <utility>

namespace platform {

Dc::Dc(MemorySurface* surface) : surface_(surface) {}

Dc::~Dc() = default;

MemorySurface* Dc::SelectSurface(MemorySurface* surface) {
    return std::exchange(surface_, surface);
}

std::shared_ptr<TextFont> Dc::SelectFont(std::shared_ptr<TextFont> font) {
    return std::exchange(font_, std::move(font));
}

std::shared_ptr<TextFont> Dc::Font() const {
    // The stock font is fetched on demand and not stored in font_, so SelectFont still returns
    // null for a font never selected.
    return font_ ? font_ : TextFont::Stock();
}

uint32_t Dc::SetTextColor(uint32_t colorRef) {
    return std::exchange(textColor_, colorRef);
}
uint32_t Dc::SetBkColor(uint32_t colorRef) {
    return std::exchange(bkColor_, colorRef);
}
int Dc::SetBkMode(int mode) {
    return std::exchange(bkMode_, mode);
}
int Dc::SetStretchBltMode(int mode) {
    return std::exchange(stretchMode_, mode);
}
Pen Dc::SelectPen(Pen pen) {
    return std::exchange(pen_, pen);
}

Point Dc::MoveTo(int32_t x, int32_t y) {
    return std::exchange(position_, Point{x, y});
}

void Dc::LineTo(int32_t x, int32_t y) {
    // Bresenham from the current position; the end point is not drawn.
    int32_t px = position_.x;
    int32_t py = position_.y;
    const int32_t dx = std::abs(x - px);
    const int32_t dy = -std::abs(y - py);
    const int32_t sx = px < x ? 1 : -1;
    const int32_t sy = py < y ? 1 : -1;
    int32_t error = dx + dy;
    const uint32_t pixel = PixelOf(pen_.color);
    while (px != x || py != y) {
        if (surface_ != nullptr) {
            surface_->SetPixel(px, py, pixel);
        }
        // Both tests use this one value, so a step can move diagonally. From (0, 0) to (3, 1) the
        // pixels drawn are (0, 0), (1, 0) and (2, 1).
        const int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            px += sx;
        }
        if (twice <= dx) {
            error += dx;
            py += sy;
        }
    }
    // The position moves even when there is no surface to draw on.
    position_ = Point{x, y};
}

} // namespace platform
