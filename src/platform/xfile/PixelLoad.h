#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/PixelFormats.h"

#include <cstddef>
#include <cstdint>

namespace platform::xfile {

// Filter values of the image loading calls (well-known numbers). The low byte selects the
// filter; the flags above it are accepted and have no effect here (no mirroring, no dither).
constexpr uint32_t kFilterNone = 1;
constexpr uint32_t kFilterPoint = 2;
constexpr uint32_t kFilterLinear = 3;
constexpr uint32_t kFilterTriangle = 4;
constexpr uint32_t kFilterBox = 5;
constexpr uint32_t kFilterDither = 0x80000;

// "Use the default" for sizes, levels, formats and filters; "no rounding to powers of two"
// for sizes; "as the file says" for sizes and levels.
constexpr uint32_t kDefault = 0xFFFFFFFFu;
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;
constexpr uint32_t kFromFile = 0xFFFFFFFDu;

// Pixels in memory: rows of pitch bytes (block lines for block formats), not owned.
struct PixelView {
    gfx::Format format = gfx::FmtUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t pitch = 0;
    const uint8_t* bits = nullptr;
};

struct MutablePixelView {
    gfx::Format format = gfx::FmtUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t pitch = 0;
    uint8_t* bits = nullptr;
};

// Copies the source rectangle (whole source when null) into the destination rectangle (whole
// destination when null), converting the format. A colour key other than 0 turns source
// pixels equal to it (compared as A8R8G8B8, so opaque keys carry alpha 0xFF) into transparent
// black before filtering. When the sizes differ, kFilterNone copies the overlap and leaves the
// rest of the destination rectangle transparent black, kFilterPoint takes the nearest pixel,
// and the linear, triangle and box filters average the source area under each destination
// pixel (a 2x2 box for a level half the size). Block-compressed destinations are re-encoded
// block by block; pixels of partly covered blocks outside the rectangle are kept.
// kInvalidArg for unknown formats, rectangles outside their surfaces or an unknown filter.
HResult LoadPixels(const MutablePixelView& dest, const Rect* destRect, const PixelView& source,
                   const Rect* sourceRect, uint32_t filter, uint32_t colorKey);

} // namespace platform::xfile
