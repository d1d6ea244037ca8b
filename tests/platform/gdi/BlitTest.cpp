/*
 * Checks lines, fills, block copies, stretching and DIB transfer on small memory surfaces whose
 * pixels can be worked out by hand. Each test wraps its surfaces in Dc objects, runs the drawing
 * calls through them and reads the pixels back from the surface. Surfaces start as 0, which the
 * expected values use for untouched pixels. MakeDib builds the packed bitmaps that serve both as
 * input and as the expected output of the DIB test.
 */
#include "platform/gdi/Blit.h"

#include "platform/gdi/Dib.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using platform::Dc;
using platform::MemorySurface;
using platform::Rect;

// Every pixel of a surface, row by row.
std::vector<uint32_t> PixelsOf(const MemorySurface& surface) {
    // Reads the surface as one run of width times height pixels, which relies on rows following
    // each other without a gap.
    return std::vector<uint32_t>(surface.Pixels(),
                                 surface.Pixels() + surface.Width() * surface.Height());
}

TEST(BlitTest, FillsAndOnePixelLines) {
    MemorySurface surface(6, 4);
    Dc dc(&surface);
    // Clipped to the 6x4 surface, the rectangle covers columns 0 to 2 of rows 1 to 3.
    platform::FillRect(dc, Rect{-2, 1, 3, 9}, platform::Rgb(0x10, 0x20, 0x30));
    dc.SelectPen(platform::Pen{platform::Rgb(0xFF, 0, 0)});
    dc.MoveTo(5, 0);
    dc.LineTo(5, 3); // the end point is not drawn by this line
    dc.LineTo(3, 3);
    const uint32_t f = 0x00102030u;
    const uint32_t r = 0x00FF0000u;
    const std::vector<uint32_t> expected = {
        0, 0, 0, 0, 0, r, f, f, f, 0, 0, r,
        f, f, f, 0, 0, r, f, f, f, 0, r, r, // the second line starts at (5, 3)
    };
    EXPECT_EQ(PixelsOf(surface), expected);
    // MoveTo returns the position it replaces. That is x = 3, the end of the last line, although
    // the pixel there was not drawn.
    EXPECT_EQ(dc.MoveTo(0, 0).x, 3);
}

TEST(BlitTest, RasterOperations) {
    struct Case {
        const char* name;
        uint32_t op;
        uint32_t expected;
    };
    // The two values share some bits and differ in others, so the operations give different
    // results: and is 0x00F00000, paint 0x00FFFF0F, invert 0x000FFF0F. The inverted cases also
    // expect the top byte to turn to 0xFF, so the operations work on all 32 bits.
    const uint32_t destination = 0x00F0F00Fu;
    const uint32_t source = 0x00FF0F00u;
    const Case cases[] = {
        {"copy", platform::kSrcCopy, source},
        {"and", platform::kSrcAnd, destination & source},
        {"paint", platform::kSrcPaint, destination | source},
        {"invert", platform::kSrcInvert, destination ^ source},
        {"not source", platform::kNotSrcCopy, ~source},
        {"destination invert", platform::kDstInvert, ~destination},
        {"blackness", platform::kBlackness, 0u},
    };
    for (const Case& c : cases) {
        MemorySurface target(3, 3);
        target.Fill(target.Bounds(), destination);
        MemorySurface from(2, 2);
        from.Fill(from.Bounds(), source);
        Dc targetDc(&target);
        Dc sourceDc(&from);
        // Placed at (2, 2), only the pixel (2, 2) is on the target.
        ASSERT_TRUE(platform::BitBlt(targetDc, 2, 2, 2, 2, &sourceDc, 0, 0, c.op)) << c.name;
        EXPECT_EQ(target.GetPixel(2, 2), c.expected) << c.name;
        EXPECT_EQ(target.GetPixel(1, 1), destination) << c.name;
    }
    MemorySurface target(1, 1);
    Dc dc(&target);
    // A copy needs a source and is refused without one, while the destination invert further down
    // succeeds with a null source. An operation code that is not known is refused as well.
    EXPECT_FALSE(platform::BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, platform::kSrcCopy));
    EXPECT_FALSE(platform::BitBlt(dc, 0, 0, 1, 1, &dc, 0, 0, 0x12345678u));
    // Places far off the surfaces copy nothing.
    EXPECT_TRUE(
        platform::BitBlt(dc, INT32_MIN, 0, INT32_MAX, 1, &dc, INT32_MAX, 0, platform::kSrcCopy));
    // INT32_MAX + 5 does not fit in 32 bits, so the clipping has to cope with a right and bottom
    // edge beyond the range. The single pixel still being 0 shows that neither the refused calls
    // nor the distant ones wrote to it.
    EXPECT_TRUE(
        platform::BitBlt(dc, INT32_MAX, INT32_MAX, 5, 5, nullptr, 0, 0, platform::kDstInvert));
    EXPECT_EQ(target.GetPixel(0, 0), 0u);
}

TEST(BlitTest, OverlappingCopyWithinOneSurface) {
    MemorySurface surface(1, 4);
    for (int32_t y = 0; y < 4; ++y) {
        surface.SetPixel(0, y, static_cast<uint32_t>(y + 1));
    }
    Dc dc(&surface);
    // Rows 0 to 2 move down by one within the same surface. Copied from the top down in place, the
    // first row would spread and give 1, 1, 1, 1; the expected 1, 1, 2, 3 needs the source rows
    // read before they are overwritten.
    ASSERT_TRUE(platform::BitBlt(dc, 0, 1, 1, 3, &dc, 0, 0, platform::kSrcCopy));
    EXPECT_EQ(PixelsOf(surface), (std::vector<uint32_t>{1, 1, 2, 3}));
}

TEST(BlitTest, ColourKeyedBlitKeepsTheDestinationUnderKeyPixels) {
    const uint32_t key = platform::Rgb(0, 0xFF, 0);
    MemorySurface from(3, 1);
    from.SetPixel(0, 0, 0xFF00FF00u); // key colour with an alpha byte: still the key
    from.SetPixel(1, 0, 0x00123456u);
    // One step of blue away from the key, so this pixel is copied: the match is exact apart from
    // the top byte.
    from.SetPixel(2, 0, 0x0000FF01u);
    MemorySurface target(4, 1);
    target.Fill(target.Bounds(), 0x00ABCDEFu);
    Dc targetDc(&target);
    Dc sourceDc(&from);
    ASSERT_TRUE(platform::TransparentBlit(targetDc, 1, 0, 3, 1, sourceDc, 0, 0, key));
    // The blit starts at x = 1. Pixel 0 lies outside it, pixel 1 keeps its colour because the
    // source there is the key, and pixels 2 and 3 are copied.
    EXPECT_EQ(PixelsOf(target),
              (std::vector<uint32_t>{0x00ABCDEFu, 0x00ABCDEFu, 0x00123456u, 0x0000FF01u}));
}

TEST(BlitTest, StretchHalftoneAveragesAndColourOnColourPicks) {
    MemorySurface from(4, 1);
    const uint32_t pixels[] = {0x00000000u, 0x00FFFFFFu, 0x00202020u, 0x00404040u};
    for (int32_t x = 0; x < 4; ++x) {
        from.SetPixel(x, 0, pixels[x]);
    }
    Dc sourceDc(&from);
    MemorySurface target(2, 1);
    Dc targetDc(&target);
    // The setter returns the previous mode, which also shows that a new Dc starts with
    // kBlackOnWhite.
    EXPECT_EQ(targetDc.SetStretchBltMode(platform::kHalftone), platform::kBlackOnWhite);
    ASSERT_TRUE(platform::StretchBlt(targetDc, Rect{0, 0, 2, 1}, sourceDc, Rect{0, 0, 4, 1}));
    // Each target pixel covers two source pixels. The mean of 0x00 and 0xFF is 127.5 and rounds up
    // to 0x80; the mean of 0x20 and 0x40 is 0x30.
    EXPECT_EQ(target.GetPixel(0, 0), 0x00808080u);
    EXPECT_EQ(target.GetPixel(1, 0), 0x00303030u);
    targetDc.SetStretchBltMode(platform::kColorOnColor);
    ASSERT_TRUE(platform::StretchBlt(targetDc, Rect{0, 0, 2, 1}, sourceDc, Rect{0, 0, 4, 1}));
    // Without averaging one source pixel of each pair is taken, here the second: x = 1 for the
    // first target pixel and x = 3 for the second.
    EXPECT_EQ(target.GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(target.GetPixel(1, 0), 0x00404040u);

    // Enlarged two to eight, halftone runs smoothly from one pixel to the next.
    MemorySurface two(2, 1);
    two.SetPixel(1, 0, 0x00FFFFFFu);
    Dc twoDc(&two);
    MemorySurface wide(8, 1);
    Dc wideDc(&wide);
    wideDc.SetStretchBltMode(platform::kHalftone);
    ASSERT_TRUE(platform::StretchBlt(wideDc, Rect{0, 0, 8, 1}, twoDc, Rect{0, 0, 2, 1}));
    EXPECT_EQ(wide.GetPixel(0, 0), 0u);
    EXPECT_EQ(wide.GetPixel(7, 0), 0x00FFFFFFu);
    for (int32_t x = 1; x < 8; ++x) {
        EXPECT_GE(wide.GetPixel(x, 0) & 0xFF, wide.GetPixel(x - 1, 0) & 0xFF) << x;
    }
    // Picking the nearest pixel would also pass the rising check above, with a hard step from 0 to
    // 0xFF between x = 3 and x = 4. These two bounds rule that step out by asking for in-between
    // values on at least one side of it.
    EXPECT_GT(wide.GetPixel(3, 0) & 0xFF, 0u);
    EXPECT_LT(wide.GetPixel(4, 0) & 0xFF, 0xFFu);

    // The source rectangle is three wide on a surface of two. StretchBlt refuses it, where BitBlt
    // accepts places off the surface and copies nothing.
    EXPECT_FALSE(platform::StretchBlt(wideDc, Rect{0, 0, 8, 1}, twoDc, Rect{0, 0, 3, 1}));
}

// A packed DIB of the bits (bottom-up, top-down for a negative height) with the pixels given
// top-down as 0x00RRGGBB.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, uint16_t bits,
                             const std::vector<uint32_t>& pixels) {
    platform::BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = bits;
    // Rows are padded to a multiple of 4 bytes: three pixels of 24 bits take 9 bytes and are
    // stored in 12. The padding stays 0 from the vector's fill, which matters when whole images
    // are compared.
    const uint32_t rowSize = platform::DibRowSize(bits, static_cast<uint32_t>(width));
    const int32_t rows = height < 0 ? -height : height;
    std::vector<uint8_t> dib(40 + rowSize * rows, 0);
    platform::StoreBitmapInfoHeader(header, dib.data());
    for (int32_t y = 0; y < rows; ++y) {
        // The pixels follow the 40 header bytes. In a bottom-up image of two rows of 12 bytes, the
        // top row y = 0 goes to index 1, at byte 52.
        uint8_t* row = dib.data() + 40 + rowSize * (height < 0 ? y : rows - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            // The low byte goes first, so 0x112233 is stored as 33 22 11. Working in whole bytes,
            // the loop needs a depth that is a multiple of 8.
            for (int c = 0; c < bits / 8; ++c) {
                row[x * (bits / 8) + c] = static_cast<uint8_t>(p >> (8 * c));
            }
        }
    }
    return dib;
}

TEST(BlitTest, DibsToSurfacesAndBack) {
    const std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899,
                                          0xAABBCC, 0xDDEEFF, 0x010203};
    const std::vector<uint8_t> dib = MakeDib(3, 2, 24, pixels);
    const platform::DibView view(dib.data(), dib.size());
    MemorySurface surface(4, 3);
    Dc dc(&surface);
    // The source rectangle counts rows from the top even though the DIB is stored bottom-up: its
    // corner (1, 0) is 0x445566 and lands on (1, 1).
    ASSERT_TRUE(platform::DrawDibRect(dc, Rect{1, 1, 3, 3}, view, Rect{1, 0, 3, 2}));
    EXPECT_EQ(surface.GetPixel(1, 1), 0x445566u);
    EXPECT_EQ(surface.GetPixel(2, 2), 0x010203u);
    EXPECT_EQ(surface.GetPixel(0, 0), 0u);
    // Columns 2 to 3 are asked of an image three wide, so the source rectangle leaves the DIB and
    // the call is refused.
    EXPECT_FALSE(platform::DrawDibRect(dc, Rect{0, 0, 1, 1}, view, Rect{2, 0, 4, 1}));

    // 32 bits to 24: each row padded to 4 bytes, bottom-up unless asked otherwise.
    MemorySurface source(3, 2);
    for (int32_t i = 0; i < 6; ++i) {
        source.SetPixel(i % 3, i / 3, 0xFF000000u | pixels[i]);
    }
    for (bool topDown : {false, true}) {
        // The header in out has a positive height in both rounds, so the row order comes from the
        // topDown argument. That is why the comparison skips the 40 header bytes, whose height
        // differs from the expected image when topDown is set.
        std::vector<uint8_t> out = MakeDib(3, 2, 24, std::vector<uint32_t>(6, 0));
        ASSERT_TRUE(platform::CopySurfaceToDib(source, out.data(), out.size(), topDown));
        const std::vector<uint8_t> expected =
            topDown ? MakeDib(3, -2, 24, pixels) : MakeDib(3, 2, 24, pixels);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 40, out.end()),
                  std::vector<uint8_t>(expected.begin() + 40, expected.end()))
            << topDown;
    }
    // A DIB of 2x2 does not match the 3x2 surface, and the copy is refused rather than cut to fit.
    std::vector<uint8_t> small = MakeDib(2, 2, 24, std::vector<uint32_t>(4, 0));
    EXPECT_FALSE(platform::CopySurfaceToDib(source, small.data(), small.size(), false));
}

} // namespace
