/*
 * Keeps a set of pixels as a canonical list of rectangles and combines, moves and serialises such
 * sets. FromRects and Combine both sweep downwards: they collect the distinct horizontal edges,
 * work out the x spans of the slice between two neighbouring edges, and let AppendBand join equal
 * slices before ToRects flattens the bands. Offset and SetRegionData pass their rectangles through
 * FromRects, since moved or loaded ones may no longer be canonical. Equality, Kind and Bounds rely
 * on that form.
 */
#include "platform/gdi/Region.h"

#include "platform/base/LittleEndian.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace platform {

namespace {

using Span = std::pair<int32_t, int32_t>; // [first, second)

// A horizontal slice in which the same x spans apply to each row from top up to, but not
// including, bottom.
struct Band {
    int32_t top = 0;
    int32_t bottom = 0;
    std::vector<Span> spans;
};

void StoreRect(const Rect& rect, uint8_t* out) {
    StoreLe32(out, static_cast<uint32_t>(rect.left));
    StoreLe32(out + 4, static_cast<uint32_t>(rect.top));
    StoreLe32(out + 8, static_cast<uint32_t>(rect.right));
    StoreLe32(out + 12, static_cast<uint32_t>(rect.bottom));
}

Rect LoadRect(const uint8_t* bytes) {
    ByteReader in(bytes, 16);
    // Braced initialisers are evaluated left to right, so the four reads follow the stored order;
    // ordinary function arguments would not guarantee that.
    return Rect{in.I32(), in.I32(), in.I32(), in.I32()};
}

// Appends a band, merging it into the last one when they touch and hold the same spans.
void AppendBand(std::vector<Band>& bands, int32_t top, int32_t bottom, std::vector<Span>&& spans) {
    if (spans.empty() || bottom <= top) {
        return;
    }
    // Rows 0 to 5 and 5 to 8 with equal spans become one band, 0 to 8. Slices without spans were
    // dropped above, so a gap leaves bottom different from top and prevents a merge.
    if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
        bands.back().bottom = bottom;
        return;
    }
    bands.push_back(Band{top, bottom, std::move(spans)});
}

// Sorts spans and merges those that overlap or touch.
std::vector<Span> MergeSpans(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second) {
            // The maximum matters for nested spans: after [0, 10), the span [2, 4) must not
            // shorten the result. Touching spans join as well, so [0, 5) and [5, 8) give [0, 8).
            merged.back().second = std::max(merged.back().second, span.second);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

std::vector<Band> ToBands(const std::vector<Rect>& rects) {
    std::vector<Band> bands;
    for (const Rect& rect : rects) {
        // A new top starts a new band. This depends on canonical input, where the rectangles of
        // one band are adjacent and share top and bottom.
        if (bands.empty() || bands.back().top != rect.top) {
            bands.push_back(Band{rect.top, rect.bottom, {}});
        }
        bands.back().spans.emplace_back(rect.left, rect.right);
    }
    return bands;
}

std::vector<Rect> ToRects(const std::vector<Band>& bands) {
    std::vector<Rect> rects;
    for (const Band& band : bands) {
        for (const Span& span : band.spans) {
            rects.push_back(Rect{span.first, band.top, span.second, band.bottom});
        }
    }
    return rects;
}

bool Apply(int mode, bool inA, bool inB) {
    switch (mode) {
    case kRgnAnd:
        return inA && inB;
    case kRgnOr:
        return inA || inB;
    case kRgnXor:
        return inA != inB;
    case kRgnDiff:
        return inA && !inB;
    default:
        // Combine deals with kRgnCopy and unknown modes before it gets here.
        return inA;
    }
}

// Tells whether x lies in a span. The index moves forward and does not go back, so a caller must
// start it at 0 and ask for x in ascending order.
bool InSpans(const std::vector<Span>& spans, size_t& index, int32_t x) {
    while (index < spans.size() && spans[index].second <= x) {
        ++index;
    }
    return index < spans.size() && spans[index].first <= x;
}

// Cuts the row at the edges of both inputs. Between two neighbouring edges membership cannot
// change, so testing the left edge decides the whole piece. Xor of [0, 10) and [5, 15) has edges
// 0, 5, 10, 15 and gives [0, 5) and [10, 15).
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
    std::vector<int32_t> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Span& span : a) {
        edges.push_back(span.first);
        edges.push_back(span.second);
    }
    for (const Span& span : b) {
        edges.push_back(span.first);
        edges.push_back(span.second);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Span> result;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t x = edges[i];
        // Both lookups run as arguments, before Apply can short-circuit, so both indices keep up
        // with x.
        if (!Apply(mode, InSpans(a, ia, x), InSpans(b, ib, x))) {
            continue;
        }
        // Neighbouring pieces are joined here, which keeps the spans of a band from touching.
        if (!result.empty() && result.back().second == x) {
            result.back().second = edges[i + 1];
        } else {
            result.emplace_back(x, edges[i + 1]);
        }
    }
    return result;
}

// The spans of the band covering y, moving index on past the bands above it.
const std::vector<Span>& SpansAt(const std::vector<Band>& bands, size_t& index, int32_t y) {
    // Static, because a reference to it is returned for rows that no band covers.
    static const std::vector<Span> kNone;
    while (index < bands.size() && bands[index].bottom <= y) {
        ++index;
    }
    if (index < bands.size() && bands[index].top <= y) {
        return bands[index].spans;
    }
    return kNone;
}

} // namespace

void StoreRegionHeader(const RegionDataHeader& header, uint8_t* out) {
    StoreLe32(out, header.size);
    StoreLe32(out + 4, header.type);
    StoreLe32(out + 8, header.count);
    StoreLe32(out + 12, header.rgnSize);
    StoreRect(header.bounds, out + 16);
}

RegionDataHeader LoadRegionHeader(const uint8_t* bytes) {
    RegionDataHeader header;
    ByteReader in(bytes, 16);
    header.size = in.U32();
    header.type = in.U32();
    header.count = in.U32();
    header.rgnSize = in.U32();
    header.bounds = LoadRect(bytes + 16);
    return header;
}

Region::Region(const Rect& rect) {
    if (!rect.IsEmpty()) {
        rects_.push_back(rect);
    }
}

Region Region::FromRects(const std::vector<Rect>& rects) {
    std::vector<Rect> sorted;
    sorted.reserve(rects.size());
    std::vector<int32_t> edges;
    edges.reserve(2 * rects.size());
    for (const Rect& rect : rects) {
        if (!rect.IsEmpty()) {
            sorted.push_back(rect);
            edges.push_back(rect.top);
            edges.push_back(rect.bottom);
        }
    }
    // Sorting by top is enough, since MergeSpans orders each slice by x.
    std::sort(sorted.begin(), sorted.end(),
              [](const Rect& a, const Rect& b) { return a.top < b.top; });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<Band> bands;
    std::vector<Rect> active;
    size_t next = 0;
    // Rectangles (0,0)-(10,10) and (5,5)-(15,15) have edges 0, 5, 10, 15. The slices hold [0, 10),
    // [0, 15) and [5, 15), so the result is three rectangles.
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t y = edges[i];
        // Finished rectangles leave before new ones enter. What remains spans the full slice,
        // because each top and bottom is itself an edge.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const Rect& rect) { return rect.bottom <= y; }),
                     active.end());
        while (next < sorted.size() && sorted[next].top <= y) {
            active.push_back(sorted[next++]);
        }
        std::vector<Span> spans;
        spans.reserve(active.size());
        for (const Rect& rect : active) {
            spans.emplace_back(rect.left, rect.right);
        }
        AppendBand(bands, y, edges[i + 1], MergeSpans(std::move(spans)));
    }
    Region region;
    region.rects_ = ToRects(bands);
    return region;
}

Rect Region::Bounds() const {
    if (rects_.empty()) {
        return Rect{};
    }
    // The first rectangle already has the smallest top, so top needs no update in the loop.
    Rect bounds = rects_.front();
    for (const Rect& rect : rects_) {
        bounds.left = std::min(bounds.left, rect.left);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    return bounds;
}

bool Region::Contains(int32_t x, int32_t y) const {
    for (const Rect& rect : rects_) {
        if (rect.Contains(x, y)) {
            return true;
        }
    }
    return false;
}

int Region::Kind() const {
    if (rects_.empty()) {
        return kNullRegion;
    }
    return rects_.size() == 1 ? kSimpleRegion : kComplexRegion;
}

int Region::Combine(const Region& a, const Region& b, int mode) {
    if (mode < kRgnAnd || mode > kRgnCopy) {
        return kRegionError;
    }
    if (mode == kRgnCopy) {
        rects_ = a.rects_;
        return Kind();
    }
    // The bands are copies and rects_ is replaced at the end, which is what lets this object be
    // one of the operands.
    const std::vector<Band> bandsA = ToBands(a.rects_);
    const std::vector<Band> bandsB = ToBands(b.rects_);
    std::vector<int32_t> edges;
    for (const std::vector<Band>* bands : {&bandsA, &bandsB}) {
        for (const Band& band : *bands) {
            edges.push_back(band.top);
            edges.push_back(band.bottom);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<Band> result;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t y = edges[i];
        const std::vector<Span>& spansA = SpansAt(bandsA, ia, y);
        const std::vector<Span>& spansB = SpansAt(bandsB, ib, y);
        AppendBand(result, y, edges[i + 1], CombineSpans(spansA, spansB, mode));
    }
    rects_ = ToRects(result);
    return Kind();
}

int Region::Offset(int32_t dx, int32_t dy) {
    // Coordinates stop at the ends of the 32-bit range (a region read from a file may lie
    // anywhere); rectangles squeezed empty there are dropped.
    auto move = [](int32_t value, int32_t by) {
        // The sum is formed in 64 bits and then clamped. With dx 10, edges 2147483640 and
        // 2147483647 both end at 2147483647, and FromRects drops the empty rectangle.
        return static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(value) + by, INT32_MIN, INT32_MAX));
    };
    std::vector<Rect> moved;
    moved.reserve(rects_.size());
    for (const Rect& rect : rects_) {
        moved.push_back(Rect{move(rect.left, dx), move(rect.top, dy), move(rect.right, dx),
                             move(rect.bottom, dy)});
    }
    *this = FromRects(moved);
    return Kind();
}

std::vector<uint8_t> Region::GetRegionData() const {
    std::vector<uint8_t> bytes(kRegionHeaderSize + kRegionRectSize * rects_.size(), 0);
    RegionDataHeader header;
    header.count = static_cast<uint32_t>(rects_.size());
    header.rgnSize = static_cast<uint32_t>(kRegionRectSize * rects_.size());
    header.bounds = Bounds();
    StoreRegionHeader(header, bytes.data());
    for (size_t i = 0; i < rects_.size(); ++i) {
        StoreRect(rects_[i], bytes.data() + kRegionHeaderSize + kRegionRectSize * i);
    }
    return bytes;
}

bool Region::SetRegionData(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kRegionHeaderSize) {
        return false;
    }
    const RegionDataHeader header = LoadRegionHeader(bytes);
    // Dividing the remaining bytes avoids an overflow that count times 16 could cause in a narrow
    // size_t. For example, 64 bytes allow (64 - 32) / 16 = 2 rectangles. The size test above must
    // come first, or the subtraction would wrap.
    if (header.size != kRegionHeaderSize || header.type != kRegionRectangles ||
        header.count > (size - kRegionHeaderSize) / kRegionRectSize) {
        return false;
    }
    // Allocated after the count has been checked against the bytes present. The stored bounds are
    // not used; Bounds computes them from the rectangles.
    std::vector<Rect> rects(header.count);
    for (size_t i = 0; i < rects.size(); ++i) {
        rects[i] = LoadRect(bytes + kRegionHeaderSize + kRegionRectSize * i);
    }
    *this = FromRects(rects);
    return true;
}

} // namespace platform
