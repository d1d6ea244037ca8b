/*
 * Checks font creation, measuring and drawing by looking at the pixels that reach a black surface.
 * DrawOnBlack draws a text, FindInk reports the box and number of the lit pixels, and the tests
 * hold these against Measure and Metrics. Face fallback, the two height conventions and the
 * Windows-1252 mapping are checked as well. The last test covers the memory surface itself, its
 * size limits, clipping and colour conversion.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Cp1252.h"
#include "platform/gdi/MemorySurface.h"
#include "platform/gdi/TextFont.h"

using namespace platform;

namespace {

// The bounding box of every pixel that is not black, and how many there are.
struct Ink {
    Rect box;
    int count = 0;
};

// The top byte is masked off, so a pixel that differs from black just there is not ink. Without
// ink the count is 0 and the box is inside out, so callers check the count before relying on the
// box.
Ink FindInk(const MemorySurface& surface) {
    Ink ink;
    ink.box = Rect{surface.Width(), surface.Height(), 0, 0};
    for (int32_t y = 0; y < surface.Height(); ++y) {
        for (int32_t x = 0; x < surface.Width(); ++x) {
            if ((surface.GetPixel(x, y) & 0xFFFFFFu) != 0) {
                ++ink.count;
                ink.box.left = std::min(ink.box.left, x);
                ink.box.top = std::min(ink.box.top, y);
                ink.box.right = std::max(ink.box.right, x + 1);
                ink.box.bottom = std::max(ink.box.bottom, y + 1);
            }
        }
    }
    return ink;
}

Ink DrawOnBlack(const TextFont& font, const std::string& text, int32_t x, int32_t y,
                uint32_t colorRef = Rgb(255, 255, 255), const Rect* clip = nullptr) {
    // Text reaching past 600x160 would be cut off and give too small a box, so the samples must
    // fit from their starting point.
    MemorySurface surface(600, 160);
    font.Draw(surface, x, y, text.data(), text.size(), colorRef, clip);
    return FindInk(surface);
}

TEST(TextFontTest, MeasuredBoxHoldsAllTheInkAndTheInkFillsIt) {
    struct Case {
        const char* face;
        int32_t height;
        int32_t weight;
        const char* text;
    };
    // Both signs of height are covered. The texts mix capitals, descenders and punctuation, so
    // their ink comes near the top and bottom of the cell as well as the sides.
    const Case cases[] = {
        {"DejaVu Sans", -14, kFwNormal, "Loading... Please wait"},
        {"DejaVu Sans", -14, kFwBold, "Velmora Pelagon"},
        {"DejaVu Sans", 40, kFwNormal, "Hyphen-ated MW"},
        {"Arial", 12, kFwNormal, "Mode : s PixelShader (2.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " " + c.text);
        std::shared_ptr<TextFont> font = TextFont::Create(c.face, c.height, c.weight);
        ASSERT_NE(font, nullptr);
        const TextExtent extent = font->Measure(c.text);
        EXPECT_EQ(extent.height, font->Metrics().height);
        const int32_t x = 20;
        const int32_t y = 30;
        const Ink ink = DrawOnBlack(*font, c.text, x, y);
        ASSERT_GT(ink.count, 0);
        // Nothing outside the measured box ...
        EXPECT_GE(ink.box.left, x);
        EXPECT_GE(ink.box.top, y);
        EXPECT_LE(ink.box.right, x + extent.width);
        EXPECT_LE(ink.box.bottom, y + extent.height);
        // ... and the ink reaches its ends (only the side bearings are left blank).
        EXPECT_LE(ink.box.left - x, 3);
        EXPECT_LE(x + extent.width - ink.box.right, 4);
        EXPECT_LT(ink.box.bottom - ink.box.top, extent.height + 1);
        // More than half the height has to be inked, which a text drawn at a much smaller size
        // would miss.
        EXPECT_GT(ink.box.bottom - ink.box.top, extent.height / 2);
    }
}

TEST(TextFontTest, BoldIsWiderAndDarkerThanRegular) {
    std::shared_ptr<TextFont> regular = TextFont::Create("DejaVu Sans", -16, kFwNormal);
    std::shared_ptr<TextFont> bold = TextFont::Create("DejaVu Sans", -16, kFwBold);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->IsBold());
    EXPECT_GT(bold->Measure("Settings window").width, regular->Measure("Settings window").width);
    // The count takes in any pixel that is not black, however faint, so it stands for the area the
    // strokes cover.
    EXPECT_GT(DrawOnBlack(*bold, "Settings", 5, 5).count,
              DrawOnBlack(*regular, "Settings", 5, 5).count);
}

TEST(TextFontTest, MissingFaceFallsBackToDejaVuSans) {
    std::shared_ptr<TextFont> missing = TextFont::Create("No Such Face Anywhere", -14, kFwNormal);
    // The lower-case spelling must find the real face, so names are matched without regard to case
    // and this font does not count as a fallback.
    std::shared_ptr<TextFont> dejavu = TextFont::Create("dejavu sans", -14, kFwNormal);
    std::shared_ptr<TextFont> unnamed = TextFont::Create("", -14, kFwNormal);
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(dejavu, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(missing->IsFallback());
    EXPECT_FALSE(dejavu->IsFallback());
    EXPECT_EQ(missing->FamilyName(), "DejaVu Sans");
    // Equal widths show that the fallback is used at the requested size, not merely reported by
    // name.
    EXPECT_EQ(missing->Measure("Fallback text").width, dejavu->Measure("Fallback text").width);
    EXPECT_EQ(unnamed->FamilyName(), "DejaVu Sans");
}

TEST(TextFontTest, HeightsFollowTheCharacterAndCellConventions) {
    // A negative height sets the character height, which is the cell without its internal leading;
    // a positive one sets the whole cell. At 20, the first font therefore has the taller cell, and
    // the second comes within one pixel of 20.
    std::shared_ptr<TextFont> character = TextFont::Create("DejaVu Sans", -20, kFwNormal);
    std::shared_ptr<TextFont> cell = TextFont::Create("DejaVu Sans", 20, kFwNormal);
    ASSERT_NE(character, nullptr);
    ASSERT_NE(cell, nullptr);
    const TextMetrics& m = character->Metrics();
    EXPECT_EQ(m.height - m.internalLeading, 20);
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_NEAR(cell->Metrics().height, 20, 1);
    EXPECT_LT(cell->Metrics().height, m.height);
    EXPECT_EQ(TextFont::Stock()->FamilyName(), "DejaVu Sans");
}

TEST(TextFontTest, EightBitTextIsWindows1252) {
    struct Case {
        uint8_t byte;
        uint32_t unicode;
    };
    // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1, so most cases lie there.
    // 0x81 has no character assigned and maps to itself, as do 0x41, 0xE9 and 0xFF.
    const Case cases[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x85, 0x2026}, {0x92, 0x2019},
                          {0x9F, 0x0178}, {0x81, 0x81},   {0xE9, 0xE9},   {0xFF, 0xFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << static_cast<int>(c.byte);
    }
    std::shared_ptr<TextFont> font = TextFont::Create("DejaVu Sans", -16, kFwNormal);
    // The euro sign and an e with acute accent are drawn as themselves.
    EXPECT_GT(DrawOnBlack(*font, "\x80", 5, 5).count, 0);
    // If the euro sign were replaced by a question mark, the two widths would be equal.
    EXPECT_NE(font->CharWidth(0x80), font->CharWidth('?'));
    // The accented letter is as wide as a plain e. Read as UTF-8 or replaced by another glyph, the
    // byte could give a different width.
    EXPECT_EQ(font->Measure("caf\xE9").width, font->Measure("cafe").width);
}

TEST(TextFontTest, DrawingKeepsToTheClipAndUsesTheColour) {
    std::shared_ptr<TextFont> font = TextFont::Create("DejaVu Sans", -30, kFwBold);
    ASSERT_NE(font, nullptr);
    const Rect clip{40, 0, 70, 160};
    // The text starts at x = 20, left of the clip, and six wide letters run past x = 70, so both
    // sides of the clip have something to cut.
    const Ink clipped = DrawOnBlack(*font, "WWWWWW", 20, 20, Rgb(255, 0, 0), &clip);
    ASSERT_GT(clipped.count, 0);
    EXPECT_GE(clipped.box.left, clip.left);
    EXPECT_LE(clipped.box.right, clip.right);

    MemorySurface surface(200, 80);
    font->Draw(surface, 5, 5, "I", 1, Rgb(255, 0, 0));
    bool fullRed = false;
    for (int32_t y = 0; y < surface.Height(); ++y) {
        for (int32_t x = 0; x < surface.Width(); ++x) {
            const uint32_t pixel = surface.GetPixel(x, y);
            // Softened edges may hold a weaker red, but green and blue must stay 0. Rgb keeps red
            // in its low byte while a pixel keeps it in bits 16 to 23, so a missed conversion
            // would show up here as blue.
            EXPECT_EQ(pixel & 0x0000FFFFu, 0u); // only red ever lands
            fullRed = fullRed || (pixel & 0xFFFFFFu) == 0xFF0000u;
        }
    }
    // The thick stem of the bold letter has to cover at least one pixel completely and give it the
    // full colour.
    EXPECT_TRUE(fullRed);
}

TEST(MemorySurfaceTest, SizeLimitsAndClippedFills) {
    MemorySurface surface;
    // A side of 0 and a side one above the limit are both refused, and the surface stays empty.
    EXPECT_FALSE(surface.Create(0, 10));
    EXPECT_FALSE(surface.Create(10, MemorySurface::kMaxSide + 1));
    EXPECT_TRUE(surface.IsEmpty());
    ASSERT_TRUE(surface.Create(8, 4));
    // Eight pixels of 4 bytes each make a row of 32 bytes.
    EXPECT_EQ(surface.Stride(), 32);
    // Clipped to the surface, this fill covers x and y from 0 to 1, and the next one covers just
    // the last pixel (7, 3).
    surface.Fill(Rect{-5, -5, 2, 2}, 0xFF112233u);
    surface.Fill(Rect{7, 3, 100, 100}, 0xFF445566u);
    EXPECT_EQ(surface.GetPixel(0, 0), 0xFF112233u);
    EXPECT_EQ(surface.GetPixel(1, 1), 0xFF112233u);
    EXPECT_EQ(surface.GetPixel(2, 2), 0u);
    EXPECT_EQ(surface.GetPixel(7, 3), 0xFF445566u);
    EXPECT_EQ(surface.GetPixel(8, 3), 0u); // outside reads 0
    EXPECT_EQ(PixelOf(Rgb(1, 2, 3), 0xFF), 0xFF010203u);
    // Going back to a colour drops the alpha byte, so the result equals the plain Rgb value.
    EXPECT_EQ(ColorRefOf(0xFF010203u), Rgb(1, 2, 3));
}

} // namespace
