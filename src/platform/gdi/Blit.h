#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Geometry.h"
#include "platform/gdi/Dc.h"

namespace platform {

class DibView;

// Raster operations, as GDI numbers them.
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;   // destination OR source
constexpr uint32_t kSrcAnd = 0x008800C6;     // destination AND source
constexpr uint32_t kSrcInvert = 0x00660046;  // destination XOR source
constexpr uint32_t kNotSrcCopy = 0x00330008; // NOT source
constexpr uint32_t kDstInvert = 0x00550009;  // NOT destination
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;

// Fills the part of the rectangle on the DC's surface with a colour (COLORREF; alpha 0).
void FillRect(Dc& dc, const Rect& rect, uint32_t colorRef);

// BitBlt: the width x height area at (sourceX, sourceY) of the source combined by op into
// (x, y) of the destination; parts outside either surface are left out. The source may be the
// destination. Operations that need no source (kDstInvert, kBlackness, kWhiteness) accept
// none. False for an unknown operation or a missing surface.
bool BitBlt(Dc& destination, int32_t x, int32_t y, int32_t width, int32_t height, const Dc* source,
            int32_t sourceX, int32_t sourceY, uint32_t op);

// The colour-keyed copy a mask gives: every source pixel whose colour (alpha ignored) is not
// key (a COLORREF) is copied, key pixels leave the destination as it was.
bool TransparentBlit(Dc& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                     const Dc& source, int32_t sourceX, int32_t sourceY, uint32_t key);

// StretchBlt with kSrcCopy: the source rectangle scaled into the destination rectangle; with
// kHalftone each destination pixel averages the source area it covers (smooth when
// enlarging), otherwise the nearest source pixel is taken. Negative sizes are refused.
bool StretchBlt(Dc& destination, const Rect& destRect, const Dc& source, const Rect& sourceRect);

// SetDIBitsToDevice / StretchDIBits: the source rectangle (rows counted from the top) of a DIB
// into the destination rectangle, scaled as StretchBlt does when the sizes differ. Pixels of
// DIBs below 32 bits get alpha 0. False for an invalid DIB.
bool DrawDibRect(Dc& destination, const Rect& destRect, const DibView& dib, const Rect& sourceRect);

// GetDIBits: every row of the surface into the rows of a packed DIB of its size with 24 or 32
// bits (bottom-up, or top-down when asked, whatever the sign of the DIB's height). False when
// the DIB does not have the surface's size, such bits or room for its rows.
bool CopySurfaceToDib(const MemorySurface& surface, uint8_t* dib, size_t size, bool topDown);

} // namespace platform
