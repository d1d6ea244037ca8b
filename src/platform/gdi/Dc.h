#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Geometry.h"
#include "platform/gdi/MemorySurface.h"

namespace platform {

class TextFont;

// Background modes.
constexpr int kTransparent = 1;
constexpr int kOpaque = 2;
// Stretch modes.
constexpr int kBlackOnWhite = 1;
constexpr int kColorOnColor = 3;
constexpr int kHalftone = 4;

// A solid pen of width 1 (the only pens this system draws with).
struct Pen {
    uint32_t color = 0; // COLORREF
};

// A memory device context: the surface drawn on (not owned) and the drawing state GDI keeps
// with a DC. A fresh DC has no surface, the stock font, black text on a white opaque
// background, a black pen at (0, 0) and the black-on-white stretch mode.
class Dc {
public:
    explicit Dc(MemorySurface* surface = nullptr);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // Selects a surface; returns the one selected before.
    MemorySurface* SelectSurface(MemorySurface* surface);
    MemorySurface* Surface() const { return surface_; }

    // Selects a font (null: the stock font); returns the one selected before (null: the stock
    // font, which is opened only when first used).
    std::shared_ptr<TextFont> SelectFont(std::shared_ptr<TextFont> font);
    // The selected font; never null while any font can be opened.
    std::shared_ptr<TextFont> Font() const;

    // Each setter returns the previous value.
    uint32_t SetTextColor(uint32_t colorRef);
    uint32_t TextColor() const { return textColor_; }
    uint32_t SetBkColor(uint32_t colorRef);
    uint32_t BkColor() const { return bkColor_; }
    int SetBkMode(int mode);
    int BkMode() const { return bkMode_; }
    int SetStretchBltMode(int mode);
    int StretchBltMode() const { return stretchMode_; }
    Pen SelectPen(Pen pen);
    const Pen& CurrentPen() const { return pen_; }

    // The current position; MoveTo returns the one before.
    Point MoveTo(int32_t x, int32_t y);
    // A 1-pixel line in the pen's colour from the current position up to, not including,
    // (x, y), which becomes the current position.
    void LineTo(int32_t x, int32_t y);

private:
    MemorySurface* surface_ = nullptr;
    std::shared_ptr<TextFont> font_;
    uint32_t textColor_ = 0;
    uint32_t bkColor_ = 0xFFFFFF;
    int bkMode_ = kOpaque;
    int stretchMode_ = kBlackOnWhite;
    Pen pen_;
    Point position_;
};

} // namespace platform
