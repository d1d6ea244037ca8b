/*
 * Moves a rectangle of pixels between two memory surfaces that may differ in format and size.
 * LoadPixels checks its arguments, then takes one of two paths: matching formats and sizes without
 * a key are copied as raw bytes, while other requests go through a vector of A8R8G8B8 values
 * filled by ReadRect, keyed, resized by Resample and stored by WriteRect. The helpers check
 * nothing themselves; they rely on LoadPixels having validated formats and rectangles first. No
 * state outlives a call, and the views do not own their memory.
 */
#include "platform/xfile/PixelLoad.h"

#include "platform/xfile/BlockCompression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::xfile {

namespace {

// The sign tests come first because the casts would turn a negative right or bottom into a huge
// unsigned number. Empty and inverted rectangles fail too, so later code can count on a width and
// height of at least 1.
bool RectInside(const Rect& rect, uint32_t width, uint32_t height) {
    return rect.left >= 0 && rect.top >= 0 && rect.right > rect.left && rect.bottom > rect.top &&
           static_cast<uint32_t>(rect.right) <= width &&
           static_cast<uint32_t>(rect.bottom) <= height;
}

// Tells whether a rectangle covers whole 4x4 blocks. A right or bottom edge off the grid is
// accepted only where it is the surface's own edge: on a surface 6 wide, 4 to 6 passes because the
// last block has no other visible pixels, but 0 to 5 does not.
bool BlockAligned(const Rect& rect, uint32_t width, uint32_t height) {
    return rect.left % 4 == 0 && rect.top % 4 == 0 &&
           (rect.right % 4 == 0 || static_cast<uint32_t>(rect.right) == width) &&
           (rect.bottom % 4 == 0 || static_cast<uint32_t>(rect.bottom) == height);
}

// Reads a rectangle of any known format into A8R8G8B8 values, row by row.
void ReadRect(const PixelView& view, const Rect& rect, std::vector<uint32_t>& out) {
    const uint32_t w = static_cast<uint32_t>(rect.Width());
    // The output is tightly packed, w values per row with the rectangle's corner at index 0,
    // whatever the pitch of the source.
    out.assign(static_cast<size_t>(w) * static_cast<uint32_t>(rect.Height()), 0);
    if (gfx::IsBlockCompressed(view.format)) {
        const uint32_t blockBytes = gfx::BlockBytes(view.format);
        uint32_t block[16] = {};
        // The loops visit each block the rectangle touches. For left 5 and right 9, bx runs from 1
        // to 2, so pixels 4 to 11 are decoded and the test below keeps 5 to 8.
        for (int32_t by = rect.top / 4; by * 4 < rect.bottom; ++by) {
            for (int32_t bx = rect.left / 4; bx * 4 < rect.right; ++bx) {
                // Here pitch spans one line of blocks, so it is multiplied by the block row and
                // not by the pixel row.
                DecodeBlock(view.format, view.bits + view.pitch * by + blockBytes * bx, block);
                for (int32_t i = 0; i < 16; ++i) {
                    const int32_t x = bx * 4 + i % 4;
                    const int32_t y = by * 4 + i / 4;
                    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
                        out[static_cast<size_t>(y - rect.top) * w + (x - rect.left)] = block[i];
                    }
                }
            }
        }
        return;
    }
    if (view.format == gfx::FmtA8R8G8B8 || view.format == gfx::FmtX8R8G8B8) {
        // The exchange format itself: rows are copied.
        const uint32_t opaque = view.format == gfx::FmtX8R8G8B8 ? 0xFF000000u : 0u;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            uint32_t* out32 = &out[static_cast<size_t>(y - rect.top) * w];
            std::memcpy(out32, view.bits + view.pitch * y + 4u * rect.left, 4u * w);
            // The top byte of an X8 pixel has no meaning, so it is forced to 255. For A8 sources
            // opaque is 0 and the loop ends at once, leaving the copied alpha alone.
            for (uint32_t x = 0; opaque != 0 && x < w; ++x) {
                out32[x] |= opaque;
            }
        }
        return;
    }
    // The pointer is used without a null test, which relies on LoadPixels turning unknown formats
    // away.
    const gfx::PixelLayout& layout = *gfx::FindPixelLayout(view.format);
    const uint32_t bytes = layout.bitsPerPixel / 8u;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* row = view.bits + view.pitch * y;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            out[static_cast<size_t>(y - rect.top) * w + (x - rect.left)] =
                gfx::ReadPixel(layout, row + static_cast<size_t>(x) * bytes);
        }
    }
}

// The counterpart of ReadRect: stores the packed values of in, which must hold exactly the
// rectangle's width times height entries, into the view's format.
void WriteRect(const MutablePixelView& view, const Rect& rect, const std::vector<uint32_t>& in) {
    const uint32_t w = static_cast<uint32_t>(rect.Width());
    if (gfx::IsBlockCompressed(view.format)) {
        const uint32_t blockBytes = gfx::BlockBytes(view.format);
        uint32_t block[16] = {};
        for (int32_t by = rect.top / 4; by * 4 < rect.bottom; ++by) {
            for (int32_t bx = rect.left / 4; bx * 4 < rect.right; ++bx) {
                uint8_t* target = view.bits + view.pitch * by + blockBytes * bx;
                // The block is decoded before it is changed, so pixels outside the rectangle go
                // back in with their present values. Without this, a partly covered block would be
                // encoded with leftovers of the block handled before it.
                DecodeBlock(view.format, target, block);
                for (int32_t i = 0; i < 16; ++i) {
                    // Pixels past the surface's edge repeat the last row and column, so they
                    // do not pull the block's colours away from the visible ones.
                    const int32_t x =
                        std::min(bx * 4 + i % 4, static_cast<int32_t>(view.width) - 1);
                    const int32_t y =
                        std::min(by * 4 + i / 4, static_cast<int32_t>(view.height) - 1);
                    // The test uses the clamped position. On a surface 6 wide, columns 6 and 7 of
                    // the second block become column 5 and take its new value if the rectangle
                    // covers it; otherwise they keep what was decoded.
                    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
                        block[i] = in[static_cast<size_t>(y - rect.top) * w + (x - rect.left)];
                    }
                }
                EncodeBlock(view.format, block, target);
            }
        }
        return;
    }
    if (view.format == gfx::FmtA8R8G8B8 || view.format == gfx::FmtX8R8G8B8) {
        const uint32_t opaque = view.format == gfx::FmtX8R8G8B8 ? 0xFF000000u : 0u;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            uint8_t* row = view.bits + view.pitch * y + 4u * rect.left;
            const uint32_t* from = &in[static_cast<size_t>(y - rect.top) * w];
            for (uint32_t x = 0; x < w; ++x) {
                // X8 destinations get 255 in the unused byte, so their memory reads as opaque even
                // when taken as A8R8G8B8.
                const uint32_t value = from[x] | opaque;
                std::memcpy(row + 4u * x, &value, 4u);
            }
        }
        return;
    }
    const gfx::PixelLayout& layout = *gfx::FindPixelLayout(view.format);
    const uint32_t bytes = layout.bitsPerPixel / 8u;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = view.bits + view.pitch * y;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            gfx::WritePixel(layout, in[static_cast<size_t>(y - rect.top) * w + (x - rect.left)],
                            row + static_cast<size_t>(x) * bytes);
        }
    }
}

// Area average along one axis: count source samples to size destination samples, each
// sample stride floats apart, four channels per sample.
void AverageAxis(const std::vector<float>& in, std::vector<float>& out, uint32_t lines,
                 uint32_t count, uint32_t size, bool alongRows) {
    // Samples are laid out as [line][sample] when alongRows, else [sample][line].
    out.assign(static_cast<size_t>(lines) * size * 4u, 0.0f);
    // One destination sample covers scale source samples, so its span is d * scale to (d + 1) *
    // scale. Going from 3 to 2, scale is 1.5 and the spans are 0 to 1.5 and 1.5 to 3.
    const double scale = static_cast<double>(count) / size;
    for (uint32_t d = 0; d < size; ++d) {
        const double start = d * scale;
        const double end = (d + 1) * scale;
        for (uint32_t s = static_cast<uint32_t>(start); s < count && s < end; ++s) {
            // The weight is the overlap of source sample s with the span, divided by the span's
            // length, so the weights of one destination sample add up to 1. In the 3 to 2 case,
            // sample 0 gets 1 / 1.5 = 0.667 and sample 1 gets 0.5 / 1.5 = 0.333. When enlarging, a
            // span often lies within one source sample, which is then simply repeated.
            const double weight =
                (std::min<double>(end, s + 1.0) - std::max<double>(start, s)) / scale;
            if (weight <= 0.0) {
                continue;
            }
            for (uint32_t line = 0; line < lines; ++line) {
                const size_t src = alongRows ? (static_cast<size_t>(line) * count + s)
                                             : (static_cast<size_t>(s) * lines + line);
                const size_t dst = alongRows ? (static_cast<size_t>(line) * size + d)
                                             : (static_cast<size_t>(d) * lines + line);
                for (int c = 0; c < 4; ++c) {
                    out[dst * 4 + c] += static_cast<float>(weight) * in[src * 4 + c];
                }
            }
        }
    }
}

// Resizes a packed sw by sh image to dw by dh. Both destination sides must be at least 1, since
// they are divisors. The method is chosen in order of cost: direct picks, whole-number averages
// for halving, and floating-point area averages for the remaining ratios.
std::vector<uint32_t> Resample(const std::vector<uint32_t>& in, uint32_t sw, uint32_t sh,
                               uint32_t dw, uint32_t dh, uint32_t filter) {
    std::vector<uint32_t> out(static_cast<size_t>(dw) * dh, 0);
    if (filter == kFilterNone || filter == kFilterPoint) {
        for (uint32_t y = 0; y < dh; ++y) {
            for (uint32_t x = 0; x < dw; ++x) {
                if (filter == kFilterNone) {
                    if (x < sw && y < sh) {
                        out[static_cast<size_t>(y) * dw + x] = in[static_cast<size_t>(y) * sw + x];
                    }
                } else {
                    // The division rounds down, so the index stays below sw: from 5 to 2 columns,
                    // x = 1 picks column 5 / 2 = 2. The 64-bit product cannot overflow for large
                    // sizes.
                    const uint64_t sx = static_cast<uint64_t>(x) * sw / dw;
                    const uint64_t sy = static_cast<uint64_t>(y) * sh / dh;
                    out[static_cast<size_t>(y) * dw + x] = in[sy * sw + sx];
                }
            }
        }
        return out;
    }
    // A level half the size (or the same along one side): the plain 2x2 (or 2x1) average.
    const uint32_t fx = sw / dw;
    const uint32_t fy = sh / dh;
    // The integer divisions above drop remainders, so the products are compared with the real
    // sizes: 5 to 2 also gives a factor of 2, but 2 * 2 is not 5 and the general path is taken.
    // Enlarging gives a factor of 0 and fails here as well.
    if ((fx == 1 || fx == 2) && (fy == 1 || fy == 2) && sw == fx * dw && sh == fy * dh) {
        const uint32_t count = fx * fy;
        for (uint32_t y = 0; y < dh; ++y) {
            for (uint32_t x = 0; x < dw; ++x) {
                uint32_t value = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = 0;
                    for (uint32_t j = 0; j < fy; ++j) {
                        for (uint32_t i = 0; i < fx; ++i) {
                            sum +=
                                (in[static_cast<size_t>(y * fy + j) * sw + x * fx + i] >> shift) &
                                0xFFu;
                        }
                    }
                    // Adding half the count rounds to the nearest value: samples 1, 2, 2 and 2 sum
                    // to 7, and (7 + 2) / 4 gives 2. Four samples of 255 give 1022 / 4 = 255, so a
                    // channel never spills into the next one.
                    value |= ((sum + count / 2u) / count) << shift;
                }
                out[static_cast<size_t>(y) * dw + x] = value;
            }
        }
        return out;
    }
    std::vector<float> channels(in.size() * 4u);
    for (size_t i = 0; i < in.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            channels[i * 4 + c] = static_cast<float>((in[i] >> (8 * c)) & 0xFFu);
        }
    }
    std::vector<float> across;
    std::vector<float> down;
    // The area average splits into two one-dimensional passes. The first narrows or widens each of
    // the sh rows to dw pixels; the second treats the dw columns as lines and averages over the
    // rows. The intermediate image is therefore dw by sh.
    AverageAxis(channels, across, sh, sw, dw, true);
    AverageAxis(across, down, dw, sh, dh, false);
    // down is laid out [y][x] because the second pass runs over samples of rows.
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t value = 0;
        for (int c = 0; c < 4; ++c) {
            // Adding 0.5 makes the truncating cast round to nearest, and the clamp keeps 255.5 or
            // a small floating-point excess from leaving the byte.
            const float v = std::clamp(down[i * 4 + c] + 0.5f, 0.0f, 255.0f);
            value |= static_cast<uint32_t>(v) << (8 * c);
        }
        out[i] = value;
    }
    return out;
}

} // namespace

HResult LoadPixels(const MutablePixelView& dest, const Rect* destRect, const PixelView& source,
                   const Rect* sourceRect, uint32_t filter, uint32_t colorKey) {
    if (dest.bits == nullptr || source.bits == nullptr || !gfx::IsKnownFormat(dest.format) ||
        !gfx::IsKnownFormat(source.format)) {
        return kInvalidArg;
    }
    const Rect d =
        destRect ? *destRect
                 : Rect{0, 0, static_cast<int32_t>(dest.width), static_cast<int32_t>(dest.height)};
    const Rect s = sourceRect ? *sourceRect
                              : Rect{0, 0, static_cast<int32_t>(source.width),
                                     static_cast<int32_t>(source.height)};
    // This also rejects surfaces with a zero side, because their default rectangle is empty.
    if (!RectInside(d, dest.width, dest.height) || !RectInside(s, source.width, source.height)) {
        return kInvalidArg;
    }
    // This must come before the mask below: the low byte of kDefault is 255, which would be
    // refused as an unknown filter.
    if (filter == kDefault) {
        filter = kFilterTriangle | kFilterDither;
    }
    const uint32_t kind = filter & 0xFFu;
    if (kind < kFilterNone || kind > kFilterBox) {
        return kInvalidArg;
    }
    const bool sameSize = d.Width() == s.Width() && d.Height() == s.Height();

    // Same format and size without a key: a plain copy keeps block data as it is.
    if (sameSize && colorKey == 0 && dest.format == source.format &&
        (!gfx::IsBlockCompressed(dest.format) || (BlockAligned(d, dest.width, dest.height) &&
                                                  BlockAligned(s, source.width, source.height)))) {
        const bool blocks = gfx::IsBlockCompressed(dest.format);
        const size_t unit = blocks ? gfx::BlockBytes(dest.format)
                                   : gfx::FindPixelLayout(dest.format)->bitsPerPixel / 8u;
        const int32_t step = blocks ? 4 : 1;
        const size_t rowBytes = gfx::TightRowBytes(dest.format, static_cast<uint32_t>(d.Width()));
        for (int32_t y = 0; y < d.Height(); y += step) {
            std::memcpy(dest.bits + dest.pitch * ((d.top + y) / step) + unit * (d.left / step),
                        source.bits + source.pitch * ((s.top + y) / step) + unit * (s.left / step),
                        rowBytes);
        }
        return kOk;
    }

    std::vector<uint32_t> pixels;
    ReadRect(source, s, pixels);
    // Keying comes before resizing because averaging blends key pixels with their neighbours,
    // after which they would no longer equal the key.
    if (colorKey != 0) {
        for (uint32_t& p : pixels) {
            if (p == colorKey) {
                p = 0;
            }
        }
    }
    if (!sameSize) {
        pixels =
            Resample(pixels, static_cast<uint32_t>(s.Width()), static_cast<uint32_t>(s.Height()),
                     static_cast<uint32_t>(d.Width()), static_cast<uint32_t>(d.Height()), kind);
    }
    WriteRect(dest, d, pixels);
    return kOk;
}

} // namespace platform::xfile
