/*
 * Checks text layout and drawing with one shared font. LayoutText gives the lines with their text,
 * place and underline, and the tests compare these with positions computed from the font's own
 * measurements, so no glyph sizes are written down. DrawText is then run on a memory surface, and
 * InkOf finds which pixels it touched.
 */
#include "platform/gdi/DrawText.h"

#include "platform/gdi/TextFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using platform::Rect;

std::shared_ptr<platform::TextFont> Font() {
    // The font is created on the first call and kept for the whole run. A failed creation would be
    // kept as well, as a null pointer that the first test checks for.
    static std::shared_ptr<platform::TextFont> font =
        platform::TextFont::Create("DejaVu Sans", -12, platform::kFwNormal);
    return font;
}

// The box of every pixel that is not 0.
Rect InkOf(const platform::MemorySurface& surface) {
    // Starts inside out so that the first ink pixel sets all four sides. The right and bottom are
    // exclusive, hence the + 1 below. With no ink the box stays inside out and its right is 0,
    // which the measuring test uses as its sign that nothing was drawn.
    Rect ink{surface.Width(), surface.Height(), 0, 0};
    for (int32_t y = 0; y < surface.Height(); ++y) {
        for (int32_t x = 0; x < surface.Width(); ++x) {
            if (surface.GetPixel(x, y) != 0) {
                ink = Rect{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                           std::max(ink.bottom, y + 1)};
            }
        }
    }
    return ink;
}

TEST(DrawTextTest, PlacesASingleLineByItsFlags) {
    ASSERT_TRUE(Font());
    const Rect rect{10, 20, 210, 80};
    const int32_t width = Font()->Measure("Pelagon", 7).width;
    const int32_t height = Font()->Metrics().height;
    struct Case {
        const char* name;
        uint32_t format;
        int32_t x;
        int32_t y;
    };
    // The rectangle is 200 wide and 60 high, and the expected places follow from that: centred
    // text starts at 10 plus half of what the width leaves over, and bottom text starts one line
    // height above 80.
    const Case cases[] = {
        {"left top", platform::kDtLeft | platform::kDtSingleLine, 10, 20},
        {"centre", platform::kDtCenter | platform::kDtSingleLine, 10 + (200 - width) / 2, 20},
        {"right", platform::kDtRight | platform::kDtSingleLine, 210 - width, 20},
        {"vertical centre", platform::kDtVCenter | platform::kDtSingleLine, 10,
         20 + (60 - height) / 2},
        {"bottom right", platform::kDtBottom | platform::kDtRight | platform::kDtSingleLine,
         210 - width, 80 - height},
        // Vertical placement needs a single line.
        {"vertical centre of lines", platform::kDtVCenter, 10, 20},
    };
    for (const Case& c : cases) {
        const platform::TextLayout layout =
            platform::LayoutText(*Font(), "Pelagon", -1, rect, c.format);
        ASSERT_EQ(layout.lines.size(), 1u) << c.name;
        EXPECT_EQ(layout.lines[0].x, c.x) << c.name;
        EXPECT_EQ(layout.lines[0].y, c.y) << c.name;

        // Drawn, the ink lies within the line's cell.
        platform::MemorySurface surface(220, 100);
        platform::Dc dc(&surface);
        dc.SelectFont(Font());
        // InkOf counts any pixel that is not 0, so a filled background could pass for ink and hide
        // where the glyphs are.
        dc.SetBkMode(platform::kTransparent);
        dc.SetTextColor(0xFFFFFF);
        // DrawText takes the rectangle by reference and may change it, so each case hands over a
        // copy.
        Rect target = rect;
        EXPECT_EQ(platform::DrawText(dc, "Pelagon", -1, target, c.format), height) << c.name;
        const Rect ink = InkOf(surface);
        EXPECT_GE(ink.left, c.x) << c.name;
        // Glyphs need not touch the edges of their cell, so the ink may start up to 2 pixels late
        // and end between 2 pixels before and 1 pixel after the measured width.
        EXPECT_LE(ink.left, c.x + 2) << c.name;
        EXPECT_LE(ink.right, c.x + width + 1) << c.name;
        EXPECT_GE(ink.right, c.x + width - 2) << c.name;
        EXPECT_GE(ink.top, c.y) << c.name;
        EXPECT_LE(ink.bottom, c.y + height) << c.name;
    }
}

TEST(DrawTextTest, WordBreakAndLineEnds) {
    const int32_t height = Font()->Metrics().height;
    // Just wide enough for "three four" with one pixel to spare, so "three" must not join "one
    // two" on the first line.
    const int32_t limit = Font()->Measure("three four", 10).width + 1;
    const Rect rect{0, 0, limit, 100};
    const platform::TextLayout layout = platform::LayoutText(
        *Font(), "one two three four\r\nfive\n\nsix", -1, rect, platform::kDtWordBreak);
    // The space at a break belongs to neither line. The "\r\n" ends one line, not two, while
    // "\n\n" leaves an empty line that still takes a full line height.
    const char* expected[] = {"one two", "three four", "five", "", "six"};
    ASSERT_EQ(layout.lines.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layout.lines[i].text, expected[i]) << i;
        EXPECT_EQ(layout.lines[i].y, height * static_cast<int32_t>(i)) << i;
        EXPECT_LE(layout.lines[i].width, limit) << i;
    }
    EXPECT_EQ(layout.height, 5 * height);

    // A word wider than the rectangle stands alone; without the flag nothing breaks; a single
    // line drops the line ends.
    const Rect narrow{0, 0, 5, 100};
    EXPECT_EQ(platform::LayoutText(*Font(), "wide words", -1, narrow, platform::kDtWordBreak)
                  .lines.size(),
              2u);
    EXPECT_EQ(platform::LayoutText(*Font(), "wide words", -1, narrow, 0).lines.size(), 1u);
    // With both flags given the single line wins: the text stays on one line although the
    // rectangle is 5 pixels wide.
    const platform::TextLayout single = platform::LayoutText(
        *Font(), "a\nb", -1, narrow, platform::kDtSingleLine | platform::kDtWordBreak);
    ASSERT_EQ(single.lines.size(), 1u);
    EXPECT_EQ(single.lines[0].text, "ab");
}

TEST(DrawTextTest, EndEllipsisAndPrefixes) {
    // The rectangle fits "Underwater" exactly, so adding the three dots has to cost some of its
    // letters too.
    const Rect rect{0, 0, Font()->Measure("Underwater", 10).width, 20};
    const platform::TextLayout cut = platform::LayoutText(
        *Font(), "Underwater world", -1, rect, platform::kDtSingleLine | platform::kDtEndEllipsis);
    ASSERT_EQ(cut.lines.size(), 1u);
    const std::string& text = cut.lines[0].text;
    // At least one letter must remain before the dots. The check also keeps size() - 3 below from
    // wrapping around on a shorter text.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_EQ(std::string("Underwater world").find(text.substr(0, text.size() - 3)), 0u);
    EXPECT_LE(cut.lines[0].width, rect.Width());
    EXPECT_EQ(
        platform::LayoutText(*Font(), "Fits", -1, rect, platform::kDtEndEllipsis).lines[0].text,
        "Fits");

    struct Case {
        const char* text;
        uint32_t format;
        const char* shown;
        int32_t underline;
    };
    // The underline is an index into the text as shown, with the marker already removed: in
    // "Sa&ve" it is 2, the v of "Save". It is -1 when nothing is underlined, as for a doubled
    // "&&", a lone "&" at the end, or kDtNoPrefix.
    const Case cases[] = {
        {"&File", 0, "File", 0},
        {"Sa&ve", 0, "Save", 2},
        {"A&&B", 0, "A&B", -1},
        {"End&", 0, "End", -1},
        {"&File", platform::kDtNoPrefix, "&File", -1},
    };
    for (const Case& c : cases) {
        const platform::TextLayout layout =
            platform::LayoutText(*Font(), c.text, -1, rect, c.format);
        EXPECT_EQ(layout.lines[0].text, c.shown) << c.text;
        EXPECT_EQ(layout.lines[0].underline, c.underline) << c.text;
    }
}

TEST(DrawTextTest, CalcRectMeasuresWithoutDrawing) {
    platform::MemorySurface surface(100, 60);
    platform::Dc dc(&surface);
    dc.SelectFont(Font());
    Rect rect{5, 5, 100, 60};
    const int32_t height = platform::DrawText(dc, "one\ntwo", -1, rect, platform::kDtCalcRect);
    EXPECT_EQ(height, 2 * Font()->Metrics().height);
    // The right side moves in to the widest line, which is taken to be "one", and the bottom to
    // two line heights; the left and top stay at 5.
    EXPECT_EQ(rect.right, 5 + Font()->Measure("one", 3).width);
    EXPECT_EQ(rect.bottom, 5 + height);
    EXPECT_EQ(InkOf(surface).right, 0);
    EXPECT_EQ(platform::DrawText(dc, "", -1, rect, 0), 0);

    // An opaque background fills the line's cell.
    dc.SetBkColor(platform::Rgb(0, 0, 0xFF));
    Rect line{0, 0, 100, 60};
    // No background mode is set in this test, so the fill relies on a new Dc being opaque. The
    // pixel at y = height is the first one below the cell and must stay 0.
    platform::DrawText(dc, "x", -1, line, platform::kDtSingleLine);
    EXPECT_EQ(surface.GetPixel(0, 0), 0x000000FFu);
    EXPECT_EQ(surface.GetPixel(0, Font()->Metrics().height), 0u);
}

} // namespace
