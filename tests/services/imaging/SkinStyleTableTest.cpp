/*
 * Checks the table that hands out pens, fonts and text styles by index, and the drawing done with
 * them. Drawing goes to a small memory surface through a Dc, and the tests then read pixels back.
 * The edge test compares a whole picture, while the text test looks only at where ink appears, so
 * it does not depend on exact glyph shapes.
 */
#include "services/imaging/SkinStyleTable.h"

#include "platform/gdi/DrawText.h"
#include "platform/gdi/MemorySurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Rect;

TEST(SkinStyleTableTest, PensFontsAndStyles) {
    SkinStyleTable table;
    EXPECT_EQ(table.GetPen(0x123456).color, 0x123456u);
    // Fonts get consecutive indices from 0. A negative height is stored as its absolute value, so
    // -14 reads back as 14.
    EXPECT_EQ(table.AddFont(platform::TextFont::Stock(), -14), 0);
    EXPECT_EQ(table.AddFont(platform::TextFont::Stock(), 11), 1);
    EXPECT_EQ(table.GetFontEntry(0)->height, 14);
    EXPECT_EQ(table.GetFont(2), nullptr);

    TextStyle style;
    style.font = 1;
    style.format = platform::kDtRight;
    ASSERT_TRUE(table.AddTextStyle(style));
    // The first five values are the state colours and the sixth is the shadow colour. The font set
    // earlier must not change.
    const uint32_t colors[6] = {1, 2, 3, 4, 5, 6};
    table.SetTextStyleValues(0, colors);
    EXPECT_EQ(table.GetTextStyle(0).stateColors[4], 5u);
    EXPECT_EQ(table.GetTextStyle(0).shadowColor, 6u);
    EXPECT_EQ(table.GetTextStyle(0).font, 1);
    // One style was added, so index 1 is just past the end. Indices outside the table give a
    // default style with font 0, not the neighbouring entry or a failure.
    for (int32_t index : {-1, 1, 99}) {
        const TextStyle& fallback = table.GetTextStyle(index);
        EXPECT_EQ(fallback.font, 0) << index;
        EXPECT_EQ(fallback.format, 4u) << index;
        EXPECT_EQ(fallback.shadowOffsetX, 0) << index;
    }
}

// The edge includes the right and bottom coordinates: for {0, 0, 4, 3} it covers column 4 and row
// 3, which is why the surface is 5 x 4. The rectangle then shrinks by one on each side to {1, 1,
// 3, 2}.
TEST(SkinStyleTableTest, EdgeIsLightTopLeftAndDarkBottomRight) {
    SkinStyleTable table;
    platform::MemorySurface surface(5, 4);
    platform::Dc dc(&surface);
    Rect rect{0, 0, 4, 3};
    table.DrawEdgeAndShrink(dc, rect, platform::Rgb(0xFF, 0xFF, 0xFF), platform::Rgb(0x80, 0, 0),
                            0);
    // Surface pixels hold red in bits 16 to 23, so Rgb(0x80, 0, 0) must appear as 0x00800000.
    // White would look the same in any channel order; the dark colour is the one that shows it.
    const uint32_t l = 0x00FFFFFFu;
    const uint32_t d = 0x00800000u;
    const std::vector<uint32_t> expected = {
        l, l, l, l, d, l, 0, 0, 0, d, l, 0, 0, 0, d, l, d, d, d, d,
    };
    // The light run starts at (0, 3) and ends before (4, 0); the dark one stops before (0, 3).
    EXPECT_EQ(std::vector<uint32_t>(surface.Pixels(), surface.Pixels() + 20), expected);
    EXPECT_EQ(rect, (Rect{1, 1, 3, 2}));
}

// Text that fits the rectangle stays on one line and follows the format, and wider text is wrapped
// and starts at the left. The one-line case returns the measured text width.
TEST(SkinStyleTableTest, WideTextWrapsAndIgnoresTheAlignment) {
    SkinStyleTable table;
    table.AddFont(platform::TextFont::Create("DejaVu Sans", -12, platform::kFwNormal), 12);
    const std::shared_ptr<platform::TextFont> font = table.GetFont(0);
    platform::MemorySurface surface(120, 60);
    platform::Dc dc(&surface);
    dc.SetBkMode(platform::kOpaque);

    // Narrow: one line, right-aligned and vertically centred.
    const Rect wide{0, 0, 120, 60};
    const int32_t width = table.DrawText(dc, "Sea", wide, 0, 0xFFFFFF, platform::kDtRight);
    EXPECT_EQ(width, font->Measure("Sea", 3).width);
    // Both start at the far edges of the surface, so the first inked pixel replaces them.
    int32_t inkLeft = 120;
    int32_t inkTop = 60;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            if (surface.GetPixel(x, y) != 0) {
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
            }
        }
    }
    // One pixel of slack allows a glyph to reach slightly left of its measured box.
    EXPECT_GE(inkLeft, 120 - width - 1);
    EXPECT_GE(inkTop, (60 - font->Metrics().height) / 2);
    // The DC's own state comes back.
    EXPECT_EQ(dc.BkMode(), platform::kOpaque);
    EXPECT_EQ(dc.TextColor(), 0u);

    // Wide: broken into lines from the left edge although the format says right.
    surface.Fill(surface.Bounds(), 0);
    // Two pixels wider than "Deep", so the first word fits but "Deep blue" does not and has to
    // break at the space.
    const Rect narrow{0, 0, font->Measure("Deep", 4).width + 2, 60};
    table.DrawText(dc, "Deep blue", narrow, 0, 0xFFFFFF, platform::kDtRight);
    int32_t lowest = 0;
    inkLeft = 120;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            if (surface.GetPixel(x, y) != 0) {
                lowest = std::max(lowest, y);
                inkLeft = std::min(inkLeft, x);
            }
        }
    }
    // Ink lower than one line height proves that there is a second line.
    EXPECT_GT(lowest, font->Metrics().height);
    EXPECT_LE(inkLeft, 1);
    EXPECT_EQ(table.DrawText(dc, "", narrow, 0, 0, 0), 0);
}

} // namespace
