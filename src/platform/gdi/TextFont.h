#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Geometry.h"
#include "platform/gdi/MemorySurface.h"

namespace platform {

// Text is measured at this many dots per inch: a height in points becomes
// points * kScreenDpi / 72 pixels.
constexpr int32_t kScreenDpi = 96;

// Font weights.
constexpr int32_t kFwNormal = 400;
constexpr int32_t kFwBold = 700;

// Metrics of a font in pixels, as GDI reports them.
struct TextMetrics {
    int32_t height = 0;          // ascent + descent: the height of a line's cell
    int32_t ascent = 0;          // cell top to baseline
    int32_t descent = 0;         // baseline to cell bottom
    int32_t internalLeading = 0; // height minus the character (em) height
    int32_t averageCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = kFwNormal;
};

// Width and height of a piece of text in pixels.
struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

class FontFace;

// A font as CreateFont makes one, drawn with FreeType and found through fontconfig. Text is
// 8-bit Windows-1252. Use from one thread at a time.
class TextFont {
public:
    // height < 0: the character (em) height is -height pixels; height > 0: the cell height
    // (ascent + descent) is height pixels; 0: a default of 16 pixels of cell height. A weight of
    // 600 or more is bold. A face that is not installed (or an empty name) falls back to
    // "DejaVu Sans"; null only when no font at all can be opened.
    static std::shared_ptr<TextFont> Create(const char* faceName, int32_t height, int32_t weight,
                                            bool italic = false);
    // The stock font of a fresh surface: DejaVu Sans of 16 pixels cell height.
    static std::shared_ptr<TextFont> Stock();

    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    // The family that is drawn (the requested one, or the fallback).
    const std::string& FamilyName() const { return family_; }
    bool IsFallback() const { return fallback_; }
    bool IsBold() const { return metrics_.weight >= 600; }
    const TextMetrics& Metrics() const { return metrics_; }

    // Advance of one character in pixels.
    int32_t CharWidth(uint8_t character) const;
    // The box a single line of text takes: the sum of the advances (plus any ink of the last
    // character beyond its advance) by the cell height.
    TextExtent Measure(const char* text, size_t length) const;
    TextExtent Measure(const std::string& text) const { return Measure(text.data(), text.size()); }

    // Draws one line with the top-left of its cell at (x, y), antialiased in the colour
    // (COLORREF) over what is there; nothing is drawn outside the clip rectangle (default: the
    // surface). Control characters advance like any other glyph the font has for them.
    void Draw(MemorySurface& surface, int32_t x, int32_t y, const char* text, size_t length,
              uint32_t colorRef, const Rect* clip = nullptr) const;

private:
    TextFont() = default;

    std::unique_ptr<FontFace> face_;
    std::string family_;
    bool fallback_ = false;
    bool emboldened_ = false;
    bool slanted_ = false;
    TextMetrics metrics_;
};

} // namespace platform
