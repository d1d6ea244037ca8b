#pragma once

#include "platform/gfx/CoreObjects.h"

#include <cstddef>
#include <cstdint>

// Conversions between 32-bit A8R8G8B8 colours and the pixel formats surfaces and image files
// hold, from one table of channel layouts.
namespace platform::gfx {

// Channel layout of a format whose pixels can be read and written. Channels are bit fields of a
// little-endian pixel of bitsPerPixel bits; a channel of 0 bits is absent (alpha then reads as
// 255). Luminance formats carry grey in the red field.
struct PixelLayout {
    Format format = FmtUnknown;
    uint32_t bitsPerPixel = 0;
    uint8_t alphaBits = 0, alphaShift = 0;
    uint8_t redBits = 0, redShift = 0;
    uint8_t greenBits = 0, greenShift = 0;
    uint8_t blueBits = 0, blueShift = 0;
    bool luminance = false;
};

// Layout of an uncompressed colour format, or null for a block-compressed, depth or unknown one.
const PixelLayout* FindPixelLayout(Format format);
// True when pixels of the format can be read and written: a layout or DXT1 to DXT5.
bool IsKnownFormat(Format format);
// Bytes of one tightly packed row (of 4-row block lines for block formats); 0 when unknown.
size_t TightRowBytes(Format format, uint32_t width);
// Number of rows (block lines for block formats, at least one) in a surface of this height.
uint32_t RowCount(Format format, uint32_t height);

// Pixels are exchanged as 32-bit A8R8G8B8 values (alpha in the top byte). Writing sets the
// unused bits (the X of X8R8G8B8) to ones, as if opaque; luminance is Rec. 601 luma, rounded.
uint32_t ReadPixel(const PixelLayout& layout, const uint8_t* pixel);
void WritePixel(const PixelLayout& layout, uint32_t argb, uint8_t* pixel);

// Writes one pixel of the colour; false for formats without a colour encoding (compressed,
// depth). R32F takes the red channel as 0..1.
bool EncodePixel(Format format, uint32_t argb, uint8_t* out);
// Reads one pixel as A8R8G8B8 (formats without alpha read as opaque); 0 for unknown formats.
uint32_t DecodePixel(Format format, const uint8_t* in);
// Fills a rectangle (inside the store) with the colour; false when the format has no encoding.
bool FillPixels(PixelStore& store, const Rect& rect, uint32_t argb);
uint32_t StencilBitsOf(Format format);

} // namespace platform::gfx
