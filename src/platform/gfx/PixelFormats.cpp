/*
 * Converts single pixels between packed surface formats and A8R8G8B8, and works out row sizes and
 * counts. A table describes each format as bit fields; Extract and Insert scale one field to and
 * from 8 bits, and ReadPixel and WritePixel apply them to all channels. EncodePixel and
 * DecodePixel add R32F, which has no bit-field layout, and FillPixels encodes a colour once and
 * repeats it over a rectangle.
 */
#include "platform/gfx/PixelFormats.h"

#include <cmath>
#include <cstring>

namespace platform::gfx {

namespace {

// {format, bits, alpha bits/shift, red, green, blue, luminance}
const PixelLayout kLayouts[] = {
    {FmtR8G8B8, 24, 0, 0, 8, 16, 8, 8, 8, 0, false},
    {FmtA8R8G8B8, 32, 8, 24, 8, 16, 8, 8, 8, 0, false},
    {FmtX8R8G8B8, 32, 0, 0, 8, 16, 8, 8, 8, 0, false},
    {FmtR5G6B5, 16, 0, 0, 5, 11, 6, 5, 5, 0, false},
    {FmtX1R5G5B5, 16, 0, 0, 5, 10, 5, 5, 5, 0, false},
    {FmtA1R5G5B5, 16, 1, 15, 5, 10, 5, 5, 5, 0, false},
    {FmtA4R4G4B4, 16, 4, 12, 4, 8, 4, 4, 4, 0, false},
    {FmtA8, 8, 8, 0, 0, 0, 0, 0, 0, 0, false},
    {FmtX4R4G4B4, 16, 0, 0, 4, 8, 4, 4, 4, 0, false},
    {FmtA8B8G8R8, 32, 8, 24, 8, 0, 8, 8, 8, 16, false},
    {FmtX8B8G8R8, 32, 0, 0, 8, 0, 8, 8, 8, 16, false},
    {FmtL8, 8, 0, 0, 8, 0, 0, 0, 0, 0, true},
    {FmtA8L8, 16, 8, 8, 8, 0, 0, 0, 0, 0, true},
};

// Scales a field to 0..255, rounding to nearest by adding half of max before dividing. A 5-bit 16
// gives (16 * 255 + 15) / 31 = 132, and 31 gives 255. Returning early for an absent channel also
// avoids dividing by a max of 0.
uint32_t Extract(uint32_t value, uint8_t bits, uint8_t shift, uint32_t absent) {
    if (bits == 0) {
        return absent;
    }
    const uint32_t max = (1u << bits) - 1u;
    const uint32_t field = (value >> shift) & max;
    return (field * 255u + max / 2u) / max;
}

// The inverse of Extract: 132 in 5 bits gives (132 * 31 + 127) / 255 = 16 again. With one bit, 127
// becomes 0 and 128 becomes 1. The channel must not exceed 255, or the result would spill into
// neighbouring fields.
uint32_t Insert(uint32_t channel, uint8_t bits, uint8_t shift) {
    if (bits == 0) {
        return 0;
    }
    const uint32_t max = (1u << bits) - 1u;
    return ((channel * max + 127u) / 255u) << shift;
}

} // namespace

// The result points into a static table, so it stays valid and must not be freed.
const PixelLayout* FindPixelLayout(Format format) {
    for (const PixelLayout& layout : kLayouts) {
        if (layout.format == format) {
            return &layout;
        }
    }
    return nullptr;
}

bool IsKnownFormat(Format format) {
    return IsBlockCompressed(format) || FindPixelLayout(format) != nullptr;
}

size_t TightRowBytes(Format format, uint32_t width) {
    if (const uint32_t block = BlockBytes(format)) {
        // Partial blocks count as whole ones, so a width of 5 takes 2 blocks. Width 0 still takes
        // one block, whereas an uncompressed row of width 0 has 0 bytes.
        const size_t blocks = (static_cast<size_t>(width) + 3u) / 4u;
        return (blocks == 0 ? 1u : blocks) * block;
    }
    const PixelLayout* layout = FindPixelLayout(format);
    return layout ? static_cast<size_t>(width) * (layout->bitsPerPixel / 8u) : 0u;
}

uint32_t RowCount(Format format, uint32_t height) {
    if (IsBlockCompressed(format)) {
        // A height of 10 gives 3 block lines.
        const uint32_t lines = (height + 3u) / 4u;
        return lines == 0 ? 1u : lines;
    }
    return height;
}

uint32_t ReadPixel(const PixelLayout& layout, const uint8_t* pixel) {
    uint32_t value = 0;
    // Assembling the value bytewise, lowest byte first, works on any host byte order and
    // alignment, and reads just 3 bytes for a 24-bit pixel.
    for (uint32_t i = 0; i < layout.bitsPerPixel / 8u; ++i) {
        value |= static_cast<uint32_t>(pixel[i]) << (8u * i);
    }
    const uint32_t a = Extract(value, layout.alphaBits, layout.alphaShift, 255u);
    const uint32_t r = Extract(value, layout.redBits, layout.redShift, 0u);
    // Grey is stored once, in the red field, and repeated into green and blue.
    const uint32_t g =
        layout.luminance ? r : Extract(value, layout.greenBits, layout.greenShift, 0u);
    const uint32_t b = layout.luminance ? r : Extract(value, layout.blueBits, layout.blueShift, 0u);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void WritePixel(const PixelLayout& layout, uint32_t argb, uint8_t* pixel) {
    const uint32_t a = argb >> 24;
    uint32_t r = (argb >> 16) & 0xFFu;
    const uint32_t g = (argb >> 8) & 0xFFu;
    const uint32_t b = argb & 0xFFu;
    if (layout.luminance) {
        // Rec. 601 luma, rounded.
        r = (r * 299u + g * 587u + b * 114u + 500u) / 1000u;
    }
    // For luminance formats r now holds the grey value; pure green, for example, has become 150.
    uint32_t value =
        Insert(a, layout.alphaBits, layout.alphaShift) | Insert(r, layout.redBits, layout.redShift);
    if (!layout.luminance) {
        value |= Insert(g, layout.greenBits, layout.greenShift) |
                 Insert(b, layout.blueBits, layout.blueShift);
    }
    // Unused bits (the X of X8R8G8B8) are written as ones, as if opaque.
    const uint32_t all = layout.bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << layout.bitsPerPixel) - 1u;
    // Inserting 255 fills a field completely, so this is the mask of all bits that belong to a
    // channel. For X1R5G5B5 it is 0x7FFF, which leaves 0x8000 to be set.
    const uint32_t used = Insert(255u, layout.alphaBits, layout.alphaShift) |
                          Insert(255u, layout.redBits, layout.redShift) |
                          Insert(255u, layout.greenBits, layout.greenShift) |
                          Insert(255u, layout.blueBits, layout.blueShift);
    value |= all & ~used;
    for (uint32_t i = 0; i < layout.bitsPerPixel / 8u; ++i) {
        pixel[i] = static_cast<uint8_t>(value >> (8u * i));
    }
}

// The buffer must have room for a whole pixel, up to 4 bytes here. On false it is left untouched.
bool EncodePixel(Format format, uint32_t argb, uint8_t* out) {
    if (format == FmtR32F) {
        const float f = static_cast<float>((argb >> 16) & 0xFFu) / 255.0f;
        std::memcpy(out, &f, 4);
        return true;
    }
    const PixelLayout* layout = FindPixelLayout(format);
    if (layout == nullptr) {
        return false;
    }
    WritePixel(*layout, argb, out);
    return true;
}

// An R32F value is clamped to 0..1 and rounded, with the missing channels read as 255: 0.5 gives
// 0xFF80FFFF. The 0 for an unknown format looks the same as transparent black, so callers that
// care must check the format first.
uint32_t DecodePixel(Format format, const uint8_t* in) {
    if (format == FmtR32F) {
        float f = 0.0f;
        std::memcpy(&f, in, 4);
        const float c = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        return ColorArgb(0xFF, static_cast<uint32_t>(std::lround(c * 255.0f)), 0xFF, 0xFF);
    }
    const PixelLayout* layout = FindPixelLayout(format);
    return layout != nullptr ? ReadPixel(*layout, in) : 0u;
}

// Right and bottom are exclusive: left 2 and right 5 fill three pixels per row. The rectangle is
// not clipped, so one outside the store would write out of bounds.
bool FillPixels(PixelStore& store, const Rect& rect, uint32_t argb) {
    uint8_t pixel[16] = {};
    if (!EncodePixel(store.format, argb, pixel)) {
        return false;
    }
    uint32_t bpp = BytesPerPixel(store.format);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = store.bytes.data() + static_cast<size_t>(y) * store.pitch;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            std::memcpy(row + static_cast<size_t>(x) * bpp, pixel, bpp);
        }
    }
    // The version changes only after a successful fill, though an empty rectangle counts as one
    // too.
    ++store.version;
    return true;
}

uint32_t StencilBitsOf(Format format) {
    switch (format) {
    case FmtD24S8:
    case FmtD24FS8:
        return 8;
    case FmtD24X4S4:
        return 4;
    case FmtD15S1:
        return 1;
    // Covers depth formats without stencil as well as colour formats.
    default:
        return 0;
    }
}

} // namespace platform::gfx
