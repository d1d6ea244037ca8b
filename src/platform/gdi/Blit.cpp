/*
 * Copies, combines and scales rectangles of 32-bit pixels between surfaces and packed DIBs. The
 * unscaled copies clip both rectangles together first and then work row by row on what is left,
 * while the scaled ones demand a source rectangle that lies inside its source and clip only the
 * destination. StretchBlt hands equal sizes to BitBlt, and otherwise shares one scaler with
 * DrawDibRect, which reads either kind of source through a small adapter. CopySurfaceToDib goes
 * the other way and writes into a DIB whose header the caller has already filled in.
 */
#include "platform/gdi/Blit.h"

#include "platform/gdi/Dib.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The colour bits of a pixel without its alpha byte; as a pixel value it is white with alpha 0.
constexpr uint32_t kRgbMask = 0x00FFFFFFu;

// One supported operation. apply works on whole 32-bit pixels, alpha included, and when
// needsSource is false it must ignore its second argument, since BitBlt may have no source to read
// from.
struct RasterOp {
    uint32_t code;
    bool needsSource;
    uint32_t (*apply)(uint32_t destination, uint32_t source);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. An operation missing here makes BitBlt return false.
constexpr RasterOp kRasterOps[] = {
    {kSrcCopy, true, [](uint32_t, uint32_t s) { return s; }},
    {kSrcPaint, true, [](uint32_t d, uint32_t s) { return d | s; }},
    {kSrcAnd, true, [](uint32_t d, uint32_t s) { return d & s; }},
    {kSrcInvert, true, [](uint32_t d, uint32_t s) { return d ^ s; }},
    {kNotSrcCopy, true, [](uint32_t, uint32_t s) { return ~s; }},
    {kDstInvert, false, [](uint32_t d, uint32_t) { return ~d; }},
    {kBlackness, false, [](uint32_t, uint32_t) { return 0u; }},
    {kWhiteness, false, [](uint32_t, uint32_t) { return kRgbMask; }},
};

const RasterOp* FindOp(uint32_t code) {
    for (const RasterOp& op : kRasterOps) {
        if (op.code == code) {
            return &op;
        }
    }
    return nullptr;
}

// The area of a copy of width x height from (sourceX, sourceY) to (x, y) that lies on both
// surfaces; returns false when nothing does.
bool ClipCopy(const Rect& destinationBounds, const Rect& sourceBounds, int32_t& x, int32_t& y,
              int32_t& width, int32_t& height, int32_t& sourceX, int32_t& sourceY) {
    // In 64 bits, so that no placement can overflow.
    const int64_t left = std::max<int64_t>(
        {0, int64_t{destinationBounds.left} - x, int64_t{sourceBounds.left} - sourceX});
    // left, top, right and bottom are offsets within the copy, not surface coordinates. For x =
    // -3, sourceX = 0 and width = 10 on large surfaces starting at 0, left is 3 and right is 10,
    // so x becomes 0, sourceX 3 and width 7.
    const int64_t top = std::max<int64_t>(
        {0, int64_t{destinationBounds.top} - y, int64_t{sourceBounds.top} - sourceY});
    const int64_t right = std::min<int64_t>(
        {width, int64_t{destinationBounds.right} - x, int64_t{sourceBounds.right} - sourceX});
    const int64_t bottom = std::min<int64_t>(
        {height, int64_t{destinationBounds.bottom} - y, int64_t{sourceBounds.bottom} - sourceY});
    // Also catches a zero or negative width or height, because right and bottom never exceed them.
    // The arguments are still unchanged at this point.
    if (right <= left || bottom <= top) {
        return false;
    }
    // Both origins move by the same offset, so each remaining source pixel still lands where it
    // would have without clipping.
    x = static_cast<int32_t>(x + left);
    y = static_cast<int32_t>(y + top);
    sourceX = static_cast<int32_t>(sourceX + left);
    sourceY = static_cast<int32_t>(sourceY + top);
    width = static_cast<int32_t>(right - left);
    height = static_cast<int32_t>(bottom - top);
    return true;
}

// A source of pixels for the scalers: a surface or a DIB, rows from the top.
struct PixelSource {
    // One of the two pointers must be set before At is called; the surface wins if both are.
    // Neither is owned, so the source must outlive the scaling.
    const MemorySurface* surface = nullptr;
    const DibView* dib = nullptr;
    uint32_t At(int32_t x, int32_t y) const {
        return surface != nullptr ? surface->Row(y)[x] : dib->Pixel(x, y);
    }
};

// Scales sourceRect (inside the source) into destRect with clipping to the destination.
void Scale(MemorySurface& target, const Rect& destRect, const PixelSource& source,
           const Rect& sourceRect, bool smooth) {
    // Only the loops use the clipped area. Positions are still measured from destRect, so a partly
    // hidden image is cut off rather than shifted or squeezed.
    const Rect area = Intersect(destRect, target.Bounds());
    // Source pixels per destination pixel: above 1 when shrinking, below 1 when enlarging.
    // ValidScale has to pass first, as it rules out a zero divisor.
    const double scaleX = static_cast<double>(sourceRect.Width()) / destRect.Width();
    const double scaleY = static_cast<double>(sourceRect.Height()) / destRect.Height();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* out = target.Row(y);
        const double y0 = sourceRect.top + (y - destRect.top) * scaleY;
        const double y1 = y0 + scaleY;
        for (int32_t x = area.left; x < area.right; ++x) {
            const double x0 = sourceRect.left + (x - destRect.left) * scaleX;
            const double x1 = x0 + scaleX;
            if (!smooth) {
                // Takes the source pixel under the centre of the destination pixel. Going from 4
                // pixels to 2, scaleX is 2 and the first centre is 1.0, so pixel 1 is taken; the
                // min keeps rounding from stepping past the last pixel.
                const int32_t sx =
                    std::min(static_cast<int32_t>(x0 + scaleX / 2), sourceRect.right - 1);
                const int32_t sy =
                    std::min(static_cast<int32_t>(y0 + scaleY / 2), sourceRect.bottom - 1);
                out[x] = source.At(sx, sy);
                continue;
            }
            // Area average over the covered source pixels; when enlarging, the covered area is
            // widened to one pixel around the centre so that neighbours blend.
            const double cx = (x0 + x1) / 2;
            const double cy = (y0 + y1) / 2;
            // Enlarging 2 pixels to 4 gives scaleX 0.5. Destination pixel 1 has its centre at 0.75
            // and covers 0.25 to 1.25, which is 0.75 of source pixel 0 and 0.25 of pixel 1.
            const double halfX = std::max(scaleX, 1.0) / 2;
            const double halfY = std::max(scaleY, 1.0) / 2;
            // The widened area can reach past the source rectangle, so it is cut back here and
            // pixels outside the rectangle never blend in.
            const double ax0 = std::max<double>(cx - halfX, sourceRect.left);
            const double ax1 = std::min<double>(cx + halfX, sourceRect.right);
            const double ay0 = std::max<double>(cy - halfY, sourceRect.top);
            const double ay1 = std::min<double>(cy + halfY, sourceRect.bottom);
            double sum[4] = {0, 0, 0, 0};
            double total = 0;
            for (int32_t sy = static_cast<int32_t>(std::floor(ay0)); sy < ay1; ++sy) {
                // The part of source row sy that lies inside the area, at most 1; multiplied by
                // the same measure across, it gives the pixel's weight.
                const double wy = std::min<double>(sy + 1, ay1) - std::max<double>(sy, ay0);
                for (int32_t sx = static_cast<int32_t>(std::floor(ax0)); sx < ax1; ++sx) {
                    const double w =
                        wy * (std::min<double>(sx + 1, ax1) - std::max<double>(sx, ax0));
                    if (w <= 0) {
                        continue;
                    }
                    const uint32_t pixel = source.At(sx, sy);
                    for (int c = 0; c < 4; ++c) {
                        // Each byte, alpha included, is summed on its own so that channels cannot
                        // carry into one another.
                        sum[c] += w * ((pixel >> (8 * c)) & 0xFFu);
                    }
                    total += w;
                }
            }
            uint32_t pixel = 0;
            // Dividing by the weight actually gathered keeps edges at full brightness: if only
            // 0.75 of the area lies inside the source, the sum is divided by 0.75. The result
            // stays within 0 to 255 and fits its byte.
            for (int c = 0; c < 4 && total > 0; ++c) {
                pixel |= static_cast<uint32_t>(std::lround(sum[c] / total)) << (8 * c);
            }
            out[x] = pixel;
        }
    }
}

// Scale relies on this: positive sizes avoid division by zero, and the source must lie wholly
// inside its bounds because Scale does not clip it to the surface or DIB. The destination may
// stick out.
bool ValidScale(const Rect& destRect, const Rect& sourceRect, const Rect& sourceBounds) {
    return destRect.Width() > 0 && destRect.Height() > 0 && sourceRect.Width() > 0 &&
           sourceRect.Height() > 0 && sourceRect.left >= sourceBounds.left &&
           sourceRect.top >= sourceBounds.top && sourceRect.right <= sourceBounds.right &&
           sourceRect.bottom <= sourceBounds.bottom;
}

} // namespace

void FillRect(Dc& dc, const Rect& rect, uint32_t colorRef) {
    if (dc.Surface() != nullptr) {
        dc.Surface()->Fill(rect, PixelOf(colorRef));
    }
}

bool BitBlt(Dc& destination, int32_t x, int32_t y, int32_t width, int32_t height, const Dc* source,
            int32_t sourceX, int32_t sourceY, uint32_t op) {
    const RasterOp* rasterOp = FindOp(op);
    MemorySurface* target = destination.Surface();
    if (rasterOp == nullptr || target == nullptr) {
        return false;
    }
    const MemorySurface* from = source != nullptr ? source->Surface() : nullptr;
    if (rasterOp->needsSource && from == nullptr) {
        return false;
    }
    const Rect sourceBounds =
        from != nullptr ? from->Bounds() : Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // Having nothing to draw counts as success. From here on the coordinates and sizes are the
    // clipped ones, so the row pointers below need no further checks.
    if (!ClipCopy(target->Bounds(), sourceBounds, x, y, width, height, sourceX, sourceY)) {
        return true;
    }
    // Rows are read whole before they are written, so a copy within one surface is safe.
    std::vector<uint32_t> row(static_cast<size_t>(width), 0u);
    // Moving rows 0 to 2 down by one within a surface must start at the bottom, or row 1 would be
    // overwritten before it is read. Overlap within a single row is handled by the row buffer.
    const bool downward = from != target || sourceY >= y;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t r = downward ? i : height - 1 - i;
        // Without a source the buffer keeps its zeros, which the operations that get this far
        // ignore.
        if (from != nullptr) {
            std::memcpy(row.data(), from->Row(sourceY + r) + sourceX, sizeof(uint32_t) * width);
        }
        uint32_t* out = target->Row(y + r) + x;
        for (int32_t c = 0; c < width; ++c) {
            out[c] = rasterOp->apply(out[c], row[c]);
        }
    }
    return true;
}

bool TransparentBlit(Dc& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                     const Dc& source, int32_t sourceX, int32_t sourceY, uint32_t key) {
    MemorySurface* target = destination.Surface();
    const MemorySurface* from = source.Surface();
    if (target == nullptr || from == nullptr) {
        return false;
    }
    if (!ClipCopy(target->Bounds(), from->Bounds(), x, y, width, height, sourceX, sourceY)) {
        return true;
    }
    // Alpha is masked off on both sides of the comparison, so a source pixel 0xFF112233 matches a
    // key pixel 0x00112233.
    const uint32_t keyPixel = PixelOf(key) & kRgbMask;
    for (int32_t r = 0; r < height; ++r) {
        const uint32_t* in = from->Row(sourceY + r) + sourceX;
        uint32_t* out = target->Row(y + r) + x;
        for (int32_t c = 0; c < width; ++c) {
            // The mask is all ones at key pixels: destination AND mask, OR the blackened copy.
            const uint32_t mask = (in[c] & kRgbMask) == keyPixel ? 0xFFFFFFFFu : 0u;
            out[c] = (out[c] & mask) | (in[c] & ~mask);
        }
    }
    return true;
}

bool StretchBlt(Dc& destination, const Rect& destRect, const Dc& source, const Rect& sourceRect) {
    MemorySurface* target = destination.Surface();
    const MemorySurface* from = source.Surface();
    if (target == nullptr || from == nullptr || !ValidScale(destRect, sourceRect, from->Bounds())) {
        return false;
    }
    // Equal sizes need no sampling, and BitBlt already copes with source and destination
    // overlapping on one surface.
    if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
        return BitBlt(destination, destRect.left, destRect.top, destRect.Width(), destRect.Height(),
                      &source, sourceRect.left, sourceRect.top, kSrcCopy);
    }
    PixelSource pixels;
    pixels.surface = from;
    // When a surface is scaled into itself, Scale reads from a copy, because rows it has already
    // written could be sampled again for later ones. The copy must live until Scale returns.
    if (from == target) {
        const MemorySurface copy = *from;
        pixels.surface = &copy;
        Scale(*target, destRect, pixels, sourceRect, destination.StretchBltMode() == kHalftone);
        return true;
    }
    Scale(*target, destRect, pixels, sourceRect, destination.StretchBltMode() == kHalftone);
    return true;
}

bool DrawDibRect(Dc& destination, const Rect& destRect, const DibView& dib,
                 const Rect& sourceRect) {
    MemorySurface* target = destination.Surface();
    if (target == nullptr || !dib.IsValid() ||
        !ValidScale(destRect, sourceRect, Rect{0, 0, dib.Width(), dib.Height()})) {
        return false;
    }
    PixelSource pixels;
    pixels.dib = &dib;
    // At equal sizes each centre falls in the middle of one source pixel, so plain sampling
    // reproduces the DIB exactly and averaging would only cost time.
    const bool sameSize =
        destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height();
    Scale(*target, destRect, pixels, sourceRect,
          !sameSize && destination.StretchBltMode() == kHalftone);
    return true;
}

bool CopySurfaceToDib(const MemorySurface& surface, uint8_t* dib, size_t size, bool topDown) {
    if (dib == nullptr || size < kBitmapInfoHeaderSize || surface.IsEmpty()) {
        return false;
    }
    const BitmapInfoHeader header = LoadBitmapInfoHeader(dib);
    const int32_t rows = header.height < 0 ? -header.height : header.height;
    // Only these two depths are written, and neither has a palette, which is why the rows can
    // start right after the header.
    if ((header.bitCount != 24 && header.bitCount != 32) || header.compression != kBiRgb ||
        header.width != surface.Width() || rows != surface.Height()) {
        return false;
    }
    const uint32_t rowSize = DibRowSize(header.bitCount, static_cast<uint32_t>(header.width));
    // The sum is made in 64 bits so that a large row size times many rows cannot wrap and pass the
    // test.
    if (kBitmapInfoHeaderSize + static_cast<uint64_t>(rowSize) * rows > size) {
        return false;
    }
    uint8_t* bits = dib + kBitmapInfoHeaderSize;
    for (int32_t y = 0; y < rows; ++y) {
        // For bottom-up output the first stored row is the last one of the surface: with 3 rows, y
        // = 0 reads row 2.
        const uint32_t* in = surface.Row(topDown ? y : rows - 1 - y);
        uint8_t* out = bits + static_cast<size_t>(rowSize) * y;
        if (header.bitCount == 32) {
            std::memcpy(out, in, 4u * static_cast<size_t>(header.width));
            continue;
        }
        for (int32_t x = 0; x < header.width; ++x) {
            // Stores blue, green and red in that order and drops the alpha byte.
            out[3 * x] = static_cast<uint8_t>(in[x]);
            out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
        // Clears the padding so no old buffer bytes remain: 3 pixels take 9 bytes of a 12-byte
        // row, leaving 3 to zero.
        std::memset(out + 3 * header.width, 0, rowSize - 3u * header.width);
    }
    return true;
}

} // namespace platform
