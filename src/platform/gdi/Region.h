#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/Geometry.h"

namespace platform {

// CombineRgn modes.
constexpr int kRgnAnd = 1;
constexpr int kRgnOr = 2;
constexpr int kRgnXor = 3;
constexpr int kRgnDiff = 4;
constexpr int kRgnCopy = 5;

// Region kinds returned by Combine and Offset.
constexpr int kRegionError = 0;
constexpr int kNullRegion = 1;
constexpr int kSimpleRegion = 2;
constexpr int kComplexRegion = 3;

// Bytes of the header of region data (RGNDATAHEADER) and of one rectangle after it.
constexpr size_t kRegionHeaderSize = 32;
constexpr size_t kRegionRectSize = 16;
// Region data type of a rectangle list (RDH_RECTANGLES).
constexpr uint32_t kRegionRectangles = 1;

// The header of region data as it is stored: little-endian 32-bit fields.
struct RegionDataHeader {
    uint32_t size = kRegionHeaderSize;
    uint32_t type = kRegionRectangles;
    uint32_t count = 0;   // rectangles that follow
    uint32_t rgnSize = 0; // bytes of the rectangles (count x 16)
    Rect bounds;
};

// Writes the header's 32 bytes at out; reads them back (no checks).
void StoreRegionHeader(const RegionDataHeader& header, uint8_t* out);
RegionDataHeader LoadRegionHeader(const uint8_t* bytes);

// A set of pixels kept as GDI keeps a region: rectangles in y-x bands, sorted top to bottom
// and left to right, spans of a band neither touching nor overlapping, bands of equal spans
// that touch merged into one. Two regions with the same pixels therefore hold the same list.
class Region {
public:
    Region() = default;
    explicit Region(const Rect& rect);

    // The union of any rectangles (empty ones ignored), in canonical form.
    static Region FromRects(const std::vector<Rect>& rects);

    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<Rect>& Rects() const { return rects_; }
    // The smallest rectangle holding every pixel; empty for an empty region.
    Rect Bounds() const;
    bool Contains(int32_t x, int32_t y) const;
    // kNullRegion, kSimpleRegion (one rectangle) or kComplexRegion.
    int Kind() const;

    // CombineRgn: this = a op b (kRgnCopy copies a). Returns the kind, kRegionError for an
    // unknown mode (this unchanged). This may be a or b.
    int Combine(const Region& a, const Region& b, int mode);
    int Offset(int32_t dx, int32_t dy);

    // The region data (GetRegionData): header {32, rectangles, count, count x 16, bounds},
    // then the rectangles as left, top, right, bottom.
    std::vector<uint8_t> GetRegionData() const;
    // ExtCreateRegion of size bytes of region data: false (this unchanged) when the bytes are
    // fewer than a header, the header's size or type is not that of a rectangle list, or the
    // count asks for more rectangles than the bytes hold. The rectangles may be in any order.
    bool SetRegionData(const uint8_t* bytes, size_t size);

    friend bool operator==(const Region& a, const Region& b) { return a.rects_ == b.rects_; }
    friend bool operator!=(const Region& a, const Region& b) { return !(a == b); }

private:
    std::vector<Rect> rects_;
};

} // namespace platform
