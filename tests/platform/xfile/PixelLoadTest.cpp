/*
 * Checks pixel copying between memory views and the coding of single DXT blocks against values
 * worked out by hand. The LoadPixels tests wrap an Argb image in a view, convert it, and compare
 * the destination for colour keys, filters, rectangles and partly covered blocks. Destinations are
 * often filled with a marker value first, so that a pixel left untouched differs from one written
 * as zero. The block tests call DecodeBlock and EncodeBlock directly, without views.
 */
#include "platform/xfile/PixelLoad.h"

#include "platform/xfile/BlockCompression.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace xf = platform::xfile;
using platform::Rect;

// A8R8G8B8 pixels in memory with views onto them.
struct Argb {
    uint32_t width;
    uint32_t height;
    std::vector<uint32_t> pixels;

    Argb(uint32_t w, uint32_t h, uint32_t fill = 0) : width(w), height(h), pixels(w * h, fill) {}
    // The view points into pixels and owns nothing, so the Argb must outlive it and its vector
    // must not be resized meanwhile. Rows are packed, with a pitch of four bytes per pixel.
    xf::PixelView View() const {
        return {platform::gfx::FmtA8R8G8B8, width, height, width * 4u,
                reinterpret_cast<const uint8_t*>(pixels.data())};
    }
    xf::MutablePixelView Mutable() {
        return {platform::gfx::FmtA8R8G8B8, width, height, width * 4u,
                reinterpret_cast<uint8_t*>(pixels.data())};
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRed = 0xFFFF0000u;

TEST(PixelLoadTest, ColourKeyGivesTransparentBlack) {
    Argb source(2, 1);
    source.pixels = {kGreen, kRed};
    // Into A8R8G8B8 and into the one-bit alpha format a keyed texture gets.
    Argb dest(2, 1, 0x12345678u);
    ASSERT_EQ(
        xf::LoadPixels(dest.Mutable(), nullptr, source.View(), nullptr, xf::kFilterNone, kGreen),
        platform::kOk);
    EXPECT_EQ(dest.pixels, (std::vector<uint32_t>{0u, kRed}));

    // Opaque red becomes the alpha bit 0x8000 plus red 31 << 10 = 0x7C00, together 0xFC00. The
    // keyed pixel loses its alpha bit as well and ends as 0x0000.
    std::vector<uint16_t> oneBit(2, 0xFFFF);
    const xf::MutablePixelView view{platform::gfx::FmtA1R5G5B5, 2, 1, 4,
                                    reinterpret_cast<uint8_t*>(oneBit.data())};
    ASSERT_EQ(xf::LoadPixels(view, nullptr, source.View(), nullptr, xf::kFilterNone, kGreen),
              platform::kOk);
    EXPECT_EQ(oneBit, (std::vector<uint16_t>{0x0000, 0xFC00}));
    // A key without its alpha byte matches nothing in an opaque image.
    ASSERT_EQ(xf::LoadPixels(dest.Mutable(), nullptr, source.View(), nullptr, xf::kFilterNone,
                             0x0000FF00u),
              platform::kOk);
    EXPECT_EQ(dest.At(0, 0), kGreen);
}

TEST(PixelLoadTest, KeyIsAppliedBeforeTheBoxAverage) {
    Argb source(2, 2, kRed);
    source.pixels[3] = kGreen;
    Argb dest(1, 1);
    ASSERT_EQ(
        xf::LoadPixels(dest.Mutable(), nullptr, source.View(), nullptr, xf::kFilterBox, kGreen),
        platform::kOk);
    // Three red pixels and one transparent black one.
    EXPECT_EQ(dest.At(0, 0), 0xBFBF0000u);
}

TEST(PixelLoadTest, FiltersWhenSizesDiffer) {
    Argb source(4, 2);
    // Blue runs 0, 40, 80, 120 in the first row and 20, 60, 100, 140 in the second. The left 2x2
    // box gives (0 + 40 + 20 + 60) / 4 = 30, the right one 440 / 4 = 110.
    for (uint32_t x = 0; x < 4; ++x) {
        source.pixels[x] = 0xFF000000u | (x * 40u);
        source.pixels[4 + x] = 0xFF000000u | (x * 40u + 20u);
    }
    Argb half(2, 1);
    ASSERT_EQ(xf::LoadPixels(half.Mutable(), nullptr, source.View(), nullptr, xf::kFilterBox, 0),
              platform::kOk);
    EXPECT_EQ(half.pixels, (std::vector<uint32_t>{0xFF00001Eu, 0xFF00006Eu})); // 30, 110

    // No filter: the overlap is copied, the rest is transparent black.
    Argb larger(5, 3, 0x77777777u);
    ASSERT_EQ(xf::LoadPixels(larger.Mutable(), nullptr, source.View(), nullptr, xf::kFilterNone, 0),
              platform::kOk);
    EXPECT_EQ(larger.At(3, 1), source.At(3, 1));
    // Column 4 and row 2 lie outside the 4x2 source; zero there shows that the 0x77777777 fill was
    // overwritten and not kept.
    EXPECT_EQ(larger.At(4, 0), 0u);
    EXPECT_EQ(larger.At(0, 2), 0u);

    // Point sampling of a stretch repeats pixels.
    Argb wide(8, 2);
    ASSERT_EQ(xf::LoadPixels(wide.Mutable(), nullptr, source.View(), nullptr, xf::kFilterPoint, 0),
              platform::kOk);
    // At twice the width, destination columns 6 and 7 both fall on source column 3.
    EXPECT_EQ(wide.At(6, 1), source.At(3, 1));
    EXPECT_EQ(wide.At(7, 1), source.At(3, 1));
}

TEST(PixelLoadTest, RectanglesSelectAndPlace) {
    Argb source(4, 4);
    for (uint32_t i = 0; i < 16; ++i) {
        source.pixels[i] = 0xFF000000u | i;
    }
    Argb dest(3, 3, 0xAAAAAAAAu);
    // Right and bottom are exclusive: this takes columns 2 to 3 and rows 1 to 2, and the target
    // starts at (1, 0). Source (3, 2) therefore lands on (2, 1).
    const Rect from{2, 1, 4, 3};
    const Rect to{1, 0, 3, 2};
    ASSERT_EQ(xf::LoadPixels(dest.Mutable(), &to, source.View(), &from, xf::kFilterNone, 0),
              platform::kOk);
    EXPECT_EQ(dest.At(0, 0), 0xAAAAAAAAu);
    EXPECT_EQ(dest.At(1, 0), source.At(2, 1));
    EXPECT_EQ(dest.At(2, 1), source.At(3, 2));
    EXPECT_EQ(dest.At(1, 2), 0xAAAAAAAAu);

    // Reaches column 5 of an image four wide; the call must refuse it and not clip it.
    const Rect outside{3, 3, 5, 4};
    // Left equals right, so the rectangle has no area, which is an invalid argument and not a copy
    // of nothing.
    const Rect empty{1, 1, 1, 2};
    EXPECT_EQ(xf::LoadPixels(dest.Mutable(), nullptr, source.View(), &outside, xf::kFilterNone, 0),
              platform::kInvalidArg);
    EXPECT_EQ(xf::LoadPixels(dest.Mutable(), &empty, source.View(), nullptr, xf::kFilterNone, 0),
              platform::kInvalidArg);
    // A filter value of 9 is refused, while kDefault below is accepted as a filter.
    EXPECT_EQ(xf::LoadPixels(dest.Mutable(), nullptr, source.View(), nullptr, 9, 0),
              platform::kInvalidArg);
    EXPECT_EQ(xf::LoadPixels(dest.Mutable(), nullptr, source.View(), nullptr, xf::kDefault, 0),
              platform::kOk);
}

TEST(PixelLoadTest, BlockDataDecodesAsLaidOut) {
    // DXT1 in four-colour mode: c0 white, c1 black; indices 0, 1, 2, 3 along every row.
    const uint8_t dxt1[8] = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    uint32_t pixels[16] = {};
    xf::DecodeBlock(platform::gfx::FmtDxt1, dxt1, pixels);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[1], 0xFF000000u);
    EXPECT_EQ(pixels[2], 0xFFAAAAAAu);
    EXPECT_EQ(pixels[3], 0xFF555555u);
    // Three-colour mode (c0 <= c1): index 3 is transparent black.
    const uint8_t dxt1Key[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    xf::DecodeBlock(platform::gfx::FmtDxt1, dxt1Key, pixels);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[4], 0xFF000000u);
    // DXT3: explicit 4-bit alpha, low nibble first.
    const uint8_t dxt3[16] = {0xF0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    xf::DecodeBlock(platform::gfx::FmtDxt3, dxt3, pixels);
    EXPECT_EQ(pixels[0], 0x00FFFFFFu);
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);
    // DXT5: alpha 255 and 0 with eight steps; index 2 is 6/7 of the way to a0.
    const uint8_t dxt5[16] = {255, 0, 0x0A, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    xf::DecodeBlock(platform::gfx::FmtDxt5, dxt5, pixels);
    EXPECT_EQ(pixels[0] >> 24, 219u); // (6 * 255 + 3) / 7
    EXPECT_EQ(pixels[1] >> 24, 0u);
    EXPECT_EQ(pixels[2] >> 24, 255u);
}

TEST(PixelLoadTest, BlockEncodingKeepsTwoColoursAndAlpha) {
    uint32_t in[16] = {};
    for (int i = 0; i < 16; ++i) {
        in[i] = (i % 2) ? 0xFF0000FFu : 0xFFFFFF00u; // blue and yellow, exact in 5-6-5
    }
    in[5] = 0x000000FFu; // transparent blue
    for (platform::gfx::Format format :
         {platform::gfx::FmtDxt1, platform::gfx::FmtDxt3, platform::gfx::FmtDxt5}) {
        SCOPED_TRACE(format);
        // Sized for the 16 bytes of DXT3 and DXT5; DXT1 uses the first 8.
        uint8_t block[16] = {};
        uint32_t out[16] = {};
        xf::EncodeBlock(format, in, block);
        xf::DecodeBlock(format, block, out);
        for (int i = 0; i < 16; ++i) {
            // Only alpha is compared here, since DXT1 can express transparency only as transparent
            // black and so loses the blue.
            if (i == 5) {
                EXPECT_EQ(out[i] >> 24, 0u);
            } else {
                EXPECT_EQ(out[i], in[i]) << i;
            }
        }
    }
}

TEST(PixelLoadTest, PartialBlockRectangleKeepsTheRestOfTheBlock) {
    std::vector<uint8_t> blocks(8);
    Argb white(4, 4, 0xFFFFFFFFu);
    // One DXT1 block covers the whole 4x4 image, so the pitch of 8 is the size of one row of
    // blocks, not of pixels.
    const xf::MutablePixelView dxt{platform::gfx::FmtDxt1, 4, 4, 8, blocks.data()};
    ASSERT_EQ(xf::LoadPixels(dxt, nullptr, white.View(), nullptr, xf::kFilterNone, 0),
              platform::kOk);
    Argb black(2, 2, 0xFF000000u);
    // Covers 4 of the block's 16 pixels. A block can only be stored whole, so the other 12 must be
    // carried over from its old contents.
    const Rect corner{2, 2, 4, 4};
    ASSERT_EQ(xf::LoadPixels(dxt, &corner, black.View(), nullptr, xf::kFilterNone, 0),
              platform::kOk);
    Argb back(4, 4);
    ASSERT_EQ(xf::LoadPixels(back.Mutable(), nullptr,
                             {platform::gfx::FmtDxt1, 4, 4, 8, blocks.data()}, nullptr,
                             xf::kFilterNone, 0),
              platform::kOk);
    EXPECT_EQ(back.At(0, 0), 0xFFFFFFFFu);
    // Shares its row with the black pixel (2, 3), so replacing whole rows would show up here.
    EXPECT_EQ(back.At(1, 3), 0xFFFFFFFFu);
    EXPECT_EQ(back.At(2, 2), 0xFF000000u);
    EXPECT_EQ(back.At(3, 3), 0xFF000000u);
}

} // namespace
