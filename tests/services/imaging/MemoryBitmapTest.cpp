/*
 * Checks copying between memory bitmaps, DIBs and device contexts, the latter backed by in-memory
 * surfaces so that results can be read pixel by pixel. The first test draws one bitmap in three
 * ways: opaque, with a transparent colour, and with a separate mask and colour part. The second
 * takes row ranges from a DIB, writes them back, and grabs from a screen-like surface.
 */
#include "services/imaging/MemoryBitmap.h"

#include "platform/gdi/Blit.h"
#include "platform/gdi/Dib.h"
#include "services/imaging/DibImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::MemorySurface;

constexpr uint32_t kKey = 0x00FF00FFu; // magenta as a COLORREF and as a pixel

std::vector<uint32_t> Row(const MemorySurface& surface, int32_t y) {
    return std::vector<uint32_t>(surface.Row(y), surface.Row(y) + surface.Width());
}

TEST(MemoryBitmapTest, TransparentBlitsKeepTheTargetUnderTheKey) {
    MemoryBitmap bitmap;
    // The pointer leads into the bitmap's own pixels, so writing here fills the bitmap.
    uint32_t* pixels = bitmap.CreateDibSection(3, 1, 32);
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x00112233u;
    pixels[1] = kKey;
    pixels[2] = 0x00445566u;

    MemorySurface target(3, 1);
    platform::Dc dc(&target);
    // The fill colour occurs nowhere in the bitmap, so a pixel that still has it was not drawn.
    auto reset = [&] { target.Fill(target.Bounds(), 0x00ABCDEFu); };

    reset();
    ASSERT_TRUE(bitmap.BlitAll(dc, 0, 0, platform::kSrcCopy));
    EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{0x00112233u, kKey, 0x00445566u}));

    reset();
    bitmap.SetTransparentColor(kKey);
    ASSERT_TRUE(bitmap.BlitAll(dc, 0, 0, platform::kSrcCopy));
    EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{0x00112233u, 0x00ABCDEFu, 0x00445566u}));

    // With a mask and a colour part both are used as they are.
    auto mask = std::make_unique<MemorySurface>(3, 1);
    // White in the mask keeps the target and zero lets the colour part through.
    mask->SetPixel(0, 0, 0x00FFFFFFu);
    auto color = std::make_unique<MemorySurface>(3, 1);
    color->SetPixel(1, 0, 0x00000011u);
    color->SetPixel(2, 0, 0x00000022u);
    bitmap.SetAuxiliary(std::move(mask), std::move(color));
    reset();
    // Source columns 0 and 1 land on target columns 1 and 2. Column 0 is masked, so the target
    // stays; column 1 brings 0x11. The bitmap's own pixels and the 0x22 outside the part do not
    // appear.
    ASSERT_TRUE(bitmap.BlitPart(dc, 1, 0, platform::Rect{0, 0, 2, 1}, platform::kSrcCopy));
    EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{0x00ABCDEFu, 0x00ABCDEFu, 0x00000011u}));

    // Releasing also forgets the transparent colour, and a released bitmap refuses to draw.
    bitmap.Release();
    EXPECT_EQ(bitmap.TransparentColor(), MemoryBitmap::kNoTransparency);
    EXPECT_FALSE(bitmap.BlitAll(dc, 0, 0, platform::kSrcCopy));
}

TEST(MemoryBitmapTest, RowsOfADibAndCopiesBack) {
    DibImage image;
    ASSERT_TRUE(image.Create(2, 4, 24));
    for (int32_t y = 0; y < 4; ++y) {
        uint8_t* row = DibRowAddress(image.Dib(), y);
        // The first byte of a 24-bit row is the blue of its first pixel, so that pixel reads as
        // the row number plus one.
        row[0] = static_cast<uint8_t>(y + 1);
    }
    struct Case {
        int32_t first;
        int32_t count;
        int32_t rows;
        uint32_t firstPixel;
    };
    // A count of 0 means the rows up to the end. A count that is too large is cut, so 5 rows from
    // row 3 become 1, and a first row past the end moves to the last, so 9 becomes 3.
    const Case cases[] = {{1, 2, 2, 2}, {0, 0, 4, 1}, {3, 5, 1, 4}, {9, 1, 1, 4}};
    for (const Case& c : cases) {
        MemoryBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateFromDib(image, c.first, c.count)) << c.first;
        EXPECT_EQ(bitmap.Height(), c.rows) << c.first;
        EXPECT_EQ(bitmap.Surface().GetPixel(0, 0), c.firstPixel) << c.first;
    }

    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateFromDib(image, 0, 0));
    std::unique_ptr<DibImage> copy = bitmap.ToDibImage(8);
    // Asking with 8 still gives a 24-bit image.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Bits(), 24);
    ASSERT_TRUE(bitmap.CopyToDib(*copy, false));
    // Compares whole DIBs, header and row padding included, not just the visible pixels.
    EXPECT_EQ(copy->Dib(), image.Dib());

    // A grab takes what the DC shows at the point.
    MemorySurface screen(4, 4);
    screen.SetPixel(3, 2, 0x00777777u);
    platform::Dc screenDc(&screen);
    MemoryBitmap grab;
    ASSERT_TRUE(grab.CreateCompatible(2, 2));
    ASSERT_TRUE(grab.GrabFromDc(screenDc, 2, 1, platform::kSrcCopy));
    // The grab starts at (2, 1), so the screen pixel (3, 2) arrives at (1, 1).
    EXPECT_EQ(grab.Surface().GetPixel(1, 1), 0x00777777u);
    MemoryBitmap copied;
    // The target is still empty and the size is given as 0, so it takes the size of its source.
    ASSERT_TRUE(copied.CopyFrom(grab, 0, 0, 0, 0, platform::kSrcCopy));
    EXPECT_EQ(copied.Width(), 2);
    EXPECT_EQ(copied.Surface().GetPixel(1, 1), 0x00777777u);
    EXPECT_FALSE(copied.CopyFromDc(nullptr, 2, 2, 0, 0, platform::kSrcCopy));
}

} // namespace
