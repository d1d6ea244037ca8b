/*
 * Checks skin images, pictures holding several frames stacked from top to bottom, and how a frame
 * is blended as it is or stretched. Most tests build a picture whose pixel values name their own
 * frame, column and row, blend it into a plain pixel array and read back which source pixel went
 * where. One test goes through a device context instead and also covers images without alpha,
 * which are copied but never blended.
 */
#include "services/imaging/SkinImage.h"

#include "lib/ImageWriter.h"
#include "platform/gdi/Dc.h"
#include "services/storage/PackBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Opaque and unlike the coded pixels in use, so a pixel the blend left alone can be recognised.
constexpr uint32_t kScreen = 0xFF102030u;

PackBlockPtr BlockOf(const std::vector<uint8_t>& bytes) {
    PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(bytes.size()));
    std::memcpy(block->data, bytes.data(), bytes.size());
    return block;
}

// A 32-bit skin image of opaque pixels whose value tells frame, column and row from the top of
// its frame: 0xFF000000 | frame << 16 | x << 8 | y.
std::unique_ptr<SkinImage> MakeSkin(uint32_t width, uint32_t frameHeight, uint32_t frames) {
    // Column and row have 8 bits each in the code, so the width and the frame height must not
    // exceed 256.
    tools::ArgbImage picture(width, frameHeight * frames);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            picture.At(x, y) =
                0xFF000000u | ((y / frameHeight) << 16) | (x << 8) | (y % frameHeight);
        }
    }
    auto skin = std::make_unique<SkinImage>();
    PackBlockPtr block = BlockOf(tools::WriteTga(picture, 32));
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that gives back a
    // value. The block is freed on return, while the skin lives on with its own pixels.
    EXPECT_TRUE(skin->Load(static_cast<int32_t>(frames), "skin.tga", 1, block.get()));
    return skin;
}

// The value MakeSkin gives to a pixel of frame 0; for another frame, add its number shifted left
// by 16.
uint32_t Code(uint32_t x, uint32_t y) {
    return 0xFF000000u | (x << 8) | y;
}

TEST(SkinImageTest, BlendColors) {
    struct Case {
        uint32_t destination;
        uint32_t source;
        uint32_t expected;
    };
    // Alpha 128 moves red from 16 to 135 (0x87), half way to 255 and rounded down. Alpha 0 leaves
    // the destination whole, top byte included, and alpha 255 gives the source exactly. Alpha 1
    // adds nothing to black, since 255 * 1 / 256 is cut to 0.
    const Case cases[] = {
        {0x00102030u, 0x80FFFFFFu, 0xFF878F97u},
        {0x12345678u, 0x00FFFFFFu, 0x12345678u},
        {0x12345678u, 0xFFABCDEFu, 0xFFABCDEFu},
        {0xFF000000u, 0x01FFFFFFu, 0xFF000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColors(c.destination, c.source), c.expected) << std::hex << c.source;
    }
}

TEST(SkinImageTest, FramesAreClamped) {
    std::unique_ptr<SkinImage> skin = MakeSkin(40, 20, 5);
    ASSERT_EQ(skin->Height(), 100);
    EXPECT_EQ(skin->GetFrameHeight(), 20);
    // Pairs of requested and drawn frame. With five frames, 7 becomes the last one, 4, and -1
    // becomes 0.
    const int32_t frames[][2] = {{7, 4}, {-1, 0}, {2, 2}};
    for (const auto& frame : frames) {
        std::vector<uint32_t> area(40 * 20, kScreen);
        skin->BlendFrame(area.data(), 40, frame[0]);
        EXPECT_EQ(area[0], 0xFF000000u | (static_cast<uint32_t>(frame[1]) << 16)) << frame[0];
        // The last pixel of the area is column 39 of row 19, so the frame was drawn to its end
        // with the right row length.
        EXPECT_EQ(area[19 * 40 + 39],
                  0xFF000000u | (static_cast<uint32_t>(frame[1]) << 16) | (39u << 8) | 19u)
            << frame[0];
    }
}

TEST(SkinImageTest, FramesDrawnOnADc) {
    // A translucent pixel blends over what the DC shows, a clear one leaves it.
    tools::ArgbImage picture(2, 2, 0x80FFFFFFu);
    picture.At(1, 0) = 0x00FFFFFFu;
    picture.At(0, 1) = 0xFF0000FFu; // frame 1
    SkinImage skin;
    PackBlockPtr block = BlockOf(tools::WriteTga(picture, 32));
    // Two rows shared by two frames leave one row for each.
    ASSERT_TRUE(skin.Load(2, "Alpha.TGA", 1, block.get()));
    platform::MemorySurface screen(4, 3);
    screen.Fill(screen.Bounds(), kScreen);
    platform::Dc dc(&screen);
    skin.DrawFrame(dc, 1, 1, 0);
    EXPECT_EQ(screen.GetPixel(1, 1), 0xFF878F97u);
    EXPECT_EQ(screen.GetPixel(2, 1), kScreen);
    EXPECT_EQ(screen.GetPixel(0, 0), kScreen);
    // Frame 1 starts with an opaque pixel, which replaces the screen colour outright.
    skin.DrawFrame(dc, 0, 0, 1);
    EXPECT_EQ(screen.GetPixel(0, 0), 0xFF0000FFu);

    // Stretched through the DC into (1, 0, 4, 2): one edge pixel, the centre one repeated, and
    // the row repeated upwards; nothing around the rectangle changes.
    skin.DrawStretched(dc, 1, 0, 4, 2, 1);
    EXPECT_EQ(screen.GetPixel(1, 0), 0xFF0000FFu);
    EXPECT_EQ(screen.GetPixel(1, 1), 0xFF0000FFu);
    // The screen still had its first colour here, so 0x80FFFFFF blends to the same value as in
    // frame 0 above.
    EXPECT_EQ(screen.GetPixel(3, 1), 0xFF878F97u);
    EXPECT_EQ(screen.GetPixel(1, 2), kScreen);

    // Images without alpha copy their frame's band.
    tools::ArgbImage opaque(2, 4, 0xFF102030u);
    // With four rows in two frames, row 2 is the first row of frame 1.
    opaque.At(0, 2) = 0xFFA0B0C0u;
    SkinImage bmp;
    PackBlockPtr bmpBlock = BlockOf(tools::WriteBmp(opaque, 24));
    ASSERT_TRUE(bmp.Load(2, "skin.bmp", 1, bmpBlock.get()));
    bmp.DrawFrame(dc, 2, 1, 1);
    // The top byte is masked out because a 24-bit image has no alpha to bring along.
    EXPECT_EQ(screen.GetPixel(2, 1) & 0xFFFFFFu, 0xA0B0C0u);
    EXPECT_EQ(screen.GetPixel(3, 2) & 0xFFFFFFu, 0x102030u);
    bmp.DrawStretched(dc, 0, 0, 4, 3, 0);
    // Stretching needs alpha, so nothing was drawn: frame 0 would have put 0x102030 here, but the
    // blue from before remains.
    EXPECT_EQ(screen.GetPixel(0, 0), 0xFF0000FFu);
}

TEST(SkinImageTest, StretchedWidthRepeatsTheCentreColumn) {
    std::unique_ptr<SkinImage> skin = MakeSkin(9, 9, 1);
    std::vector<uint32_t> area(30 * 9, kScreen);
    skin->BlendStretched(area.data(), 30, 30, 9, 0);
    for (uint32_t y = 0; y < 9; ++y) {
        for (uint32_t x = 0; x < 30; ++x) {
            // Both edges are 9 / 2 = 4 columns wide and the centre is column 4. A width of 30
            // leaves 30 - 4 - 4 = 22 copies of it, and x 26 to 29 then take columns 5 to 8.
            const uint32_t column = x < 4 ? x : x < 26 ? 4 : x - 21;
            ASSERT_EQ(area[y * 30 + x], Code(column, y)) << x << "," << y;
        }
    }
}

TEST(SkinImageTest, StretchedHeightRepeatsARowAndDropsTheTopOne) {
    std::unique_ptr<SkinImage> skin = MakeSkin(8, 9, 1);
    std::vector<uint32_t> area(8 * 30, kScreen);
    skin->BlendStretched(area.data(), 8, 8, 30, 0);
    for (uint32_t y = 0; y < 30; ++y) {
        // From the bottom: frame rows 8..5 (top-down numbering), 22 copies of row 5, rows 4..1.
        const uint32_t fromBottom = 29 - y;
        // Counted from the bottom, 0 to 3 give rows 8 to 5, 4 to 25 repeat row 5, and 26 to 29
        // give rows 4 to 1. Row 0 has no place left.
        const uint32_t row = fromBottom < 4    ? 8 - fromBottom
                             : fromBottom < 26 ? 5
                                               : 30 - fromBottom;
        for (uint32_t x = 0; x < 8; ++x) {
            ASSERT_EQ(area[y * 8 + x], Code(x, row)) << x << "," << y;
        }
    }
}

// At its own width the two edges of 4 columns cover 8 of the 9, and no centre column is drawn
// between them. The height is not stretched either, so unlike above, row 0 is present.
TEST(SkinImageTest, OddWidthAtItsOwnSizeKeepsTheScreenInTheLastColumn) {
    std::unique_ptr<SkinImage> skin = MakeSkin(9, 9, 2);
    std::vector<uint32_t> area(9 * 9, kScreen);
    skin->BlendStretched(area.data(), 9, 9, 9, 1);
    for (uint32_t y = 0; y < 9; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            ASSERT_EQ(area[y * 9 + x], Code(x, y) | (1u << 16)) << x << "," << y;
        }
        EXPECT_EQ(area[y * 9 + 8], kScreen) << y;
    }
}

TEST(SkinImageTest, EvenWidthStretchedReadsNoPixelBeyondItsRow) {
    // Edge 2, one centre pixel taken after it: the right edge ends at the row's last pixel.
    std::unique_ptr<SkinImage> skin = MakeSkin(4, 1, 1);
    std::vector<uint32_t> area(7, kScreen);
    skin->BlendStretched(area.data(), 7, 7, 1, 0);
    // Two left columns, then 7 - 2 - 2 = 3 copies of column 2. The right edge goes on at column 3,
    // and its second pixel would be column 4, which the row does not have, so 3 is used again.
    const uint32_t columns[] = {0, 1, 2, 2, 2, 3, 3};
    for (uint32_t x = 0; x < 7; ++x) {
        EXPECT_EQ(area[x], Code(columns[x], 0)) << x;
    }
}

TEST(SkinImageTest, ImagesWithoutAlphaOrFramesBlendNothing) {
    // White differs from the screen colour, so a single blended pixel would show.
    tools::ArgbImage picture(4, 4, 0xFFFFFFFFu);
    SkinImage bmp;
    PackBlockPtr block = BlockOf(tools::WriteBmp(picture, 24));
    ASSERT_TRUE(bmp.Load(2, "skin.bmp", 1, block.get()));
    EXPECT_EQ(bmp.Bits(), 24);
    std::vector<uint32_t> area(16, kScreen);
    bmp.BlendFrame(area.data(), 4, 0);
    bmp.BlendStretched(area.data(), 4, 4, 4, 0);
    EXPECT_EQ(area, std::vector<uint32_t>(16, kScreen));

    // An image that was never loaded has no frames; its frame height is 0 and blending it leaves
    // the area alone.
    SkinImage none;
    EXPECT_EQ(none.GetFrameHeight(), 0);
    none.BlendStretched(area.data(), 4, 4, 4, 0);
    EXPECT_EQ(area, std::vector<uint32_t>(16, kScreen));
}

} // namespace
