#pragma once

#include "platform/gfx/CoreObjects.h"

// Conversions between 32-bit A8R8G8B8 colours and the pixel formats surfaces hold.
namespace platform::gfx {

// Writes one pixel of the colour; false for formats without a colour encoding (compressed,
// depth). R32F takes the red channel as 0..1.
bool EncodePixel(Format format, uint32_t argb, uint8_t* out);
// Reads one pixel as A8R8G8B8 (formats without alpha read as opaque); 0 for unknown formats.
uint32_t DecodePixel(Format format, const uint8_t* in);
// Fills a rectangle (inside the store) with the colour; false when the format has no encoding.
bool FillPixels(PixelStore& store, const Rect& rect, uint32_t argb);
uint32_t StencilBitsOf(Format format);

} // namespace platform::gfx
