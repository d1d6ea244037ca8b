#include "framework/BitmapFontLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The size doubles just above heights of 15, 30 and 60. A limit of 0 means that the texture is not
// restricted.
TEST(BitmapFontLayoutTest, TextureSizeByHeight) {
    const struct {
        int height;
        int size;
    } cases[] = {{1, 256},   {12, 256},  {15, 256},  {16, 512},  {30, 512},
                 {31, 1024}, {60, 1024}, {61, 2048}, {200, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(FontTextureSizeForHeight(c.height), c.size);
        const FontTextureFit unlimited = FitFontTexture(c.height, 0);
        EXPECT_EQ(unlimited.size, c.size);
        EXPECT_EQ(unlimited.scale, 1.0f);
    }
    // A device with smaller textures shrinks the texture and scales the text.
    const FontTextureFit shrunk = FitFontTexture(61, 512);
    // Height 61 asks for 2048; capped at 512 the scale becomes 512 / 2048 = 0.25. A limit above
    // the wanted size, as with 4096 next, does not enlarge the texture.
    EXPECT_EQ(shrunk.size, 512);
    EXPECT_FLOAT_EQ(shrunk.scale, 0.25f);
    EXPECT_EQ(FitFontTexture(12, 4096).size, 256);
}

// A face whose glyphs are 10 pixels high and 5 + (c % 4) pixels wide.
GlyphExtent FakeMeasure(char c) {
    // 'A' is 65, so it measures 5 + 1 = 6 pixels wide.
    return {5 + (c % 4), 10};
}

// The texture size has to be set before the layout runs, because line wrapping and texture
// coordinates depend on it.
GlyphAtlas MakeAtlas(int size, float scale = 1.0f) {
    GlyphAtlas atlas;
    atlas.textureWidth = size;
    atlas.textureHeight = size;
    atlas.scale = scale;
    LayOutGlyphs(atlas, FakeMeasure);
    return atlas;
}

TEST(BitmapFontLayoutTest, GlyphsWrapIntoLinesOnePixelApart) {
    const GlyphAtlas atlas = MakeAtlas(64);
    EXPECT_EQ(atlas.spacing, 3); // ceil(0.3 * 10)
    int x = atlas.spacing;
    int y = 0;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        const GlyphExtent e = FakeMeasure(static_cast<char>(c));
        // Mirrors the layout's wrap rule: a glyph moves to the next line when its width plus the
        // spacing on its right no longer fits. A line is the glyph height of 10 plus one pixel.
        if (x + e.width + atlas.spacing > 64) {
            x = atlas.spacing;
            y += 11;
        }
        const int i = c - kFirstGlyph;
        SCOPED_TRACE(c);
        // A wrong position would put every later glyph off as well, so the test stops at the first
        // one.
        ASSERT_EQ(atlas.placements[i].x, x);
        ASSERT_EQ(atlas.placements[i].y, y);
        // The cell in the texture is wider than the glyph by the spacing of 3 on both sides.
        // Stepping by width + 6 makes the next cell begin where this one ends.
        EXPECT_FLOAT_EQ(atlas.coords[i].left, (x - 3) / 64.0f);
        EXPECT_FLOAT_EQ(atlas.coords[i].top, y / 64.0f);
        EXPECT_FLOAT_EQ(atlas.coords[i].right, (x + e.width + 3) / 64.0f);
        EXPECT_FLOAT_EQ(atlas.coords[i].bottom, (y + 10) / 64.0f);
        EXPECT_LE(x + e.width + atlas.spacing, 64);
        x += e.width + 6;
    }
    // Makes sure that the texture was small enough for wrapping to happen at all.
    EXPECT_GT(y, 0);
}

// The alpha is the upper four bits of the pixel's low byte, and the colour bits are all set unless
// that alpha is 0. So 0x80 gives 0x8FFF, 0x0F gives 0, and the top byte in 0xFF000010 has no
// effect.
TEST(BitmapFontLayoutTest, TexelsTakeAlphaFromBlue) {
    EXPECT_EQ(GlyphTexelFromPixel(0x00000000u), 0x0000);
    EXPECT_EQ(GlyphTexelFromPixel(0x00FFFF0Fu), 0x0000); // alpha 0 is all zero
    EXPECT_EQ(GlyphTexelFromPixel(0x000000FFu), 0xFFFF);
    EXPECT_EQ(GlyphTexelFromPixel(0x00FFFF80u), 0x8FFF);
    EXPECT_EQ(GlyphTexelFromPixel(0xFF000010u), 0x1FFF);
}

std::vector<int> BatchSizes(const GlyphAtlas& atlas, const std::string& text) {
    std::vector<int> sizes;
    BuildTextQuads(atlas, 0.0f, 0.0f, 0xFFFFFFFFu, text, 0,
                   [&](const FontVertex*, int count) { sizes.push_back(count); });
    return sizes;
}

// A visible character takes 6 vertices. 49 of them make 294, which is not above the limit and is
// drawn at the end of the text. The 50th makes 300 and is drawn at once, with nothing left over,
// and a 51st leaves a final batch of 6.
TEST(BitmapFontLayoutTest, BatchesDrawWhenMoreThan294Vertices) {
    const GlyphAtlas atlas = MakeAtlas(256);
    const struct {
        std::string text;
        std::vector<int> batches;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {std::string(49, 'x'), {294}},
        {std::string(50, 'x'), {300}},
        {std::string(51, 'x'), {300, 6}},
        {std::string(150, 'x'), {300, 300, 300}},
        // Blanks, newlines and characters outside the glyph range add no vertices.
        {std::string(49, 'x') + " \n\t\x7f\x80\xff", {294}},
        {std::string(25, 'x') + "\n" + std::string(25, 'y') + " z", {300, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BatchSizes(atlas, c.text), c.batches);
    }
}

TEST(BitmapFontLayoutTest, QuadsSpanTheGlyphCellsAndFollowTheText) {
    const GlyphAtlas atlas = MakeAtlas(256);
    std::vector<FontVertex> vertices;
    auto collect = [&](const FontVertex* v, int count) {
        vertices.insert(vertices.end(), v, v + count);
    };
    BuildTextQuads(atlas, 10.0f, 20.0f, 0xFFFF0000u, "A B\nC", 0, collect);
    // The blank and the newline add no vertices, so B starts at index 6 and C at index 12.
    ASSERT_EQ(vertices.size(), 18u);

    const GlyphCoords& a = atlas.coords['A' - kFirstGlyph];
    const float aw = (a.right - a.left) * 256.0f;
    const float lineHeight = 10.0f;
    // Triangle list, clockwise on screen: (l,b) (l,t) (r,b) and (r,t) (r,b) (l,t).
    const FontVertex& first = vertices[0];
    EXPECT_FLOAT_EQ(first.x, 9.5f);
    EXPECT_FLOAT_EQ(first.y, 20.0f + lineHeight - 0.5f);
    EXPECT_FLOAT_EQ(first.z, 0.9f);
    EXPECT_FLOAT_EQ(first.rhw, 1.0f);
    EXPECT_EQ(first.colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(first.u, a.left);
    EXPECT_FLOAT_EQ(first.v, a.bottom);
    EXPECT_FLOAT_EQ(vertices[1].y, 19.5f);
    EXPECT_FLOAT_EQ(vertices[3].x, 10.0f + aw - 0.5f);
    EXPECT_FLOAT_EQ(vertices[3].u, a.right);
    EXPECT_FLOAT_EQ(vertices[3].v, a.top);

    // "B" starts after A's advance and the blank's advance (each cell minus both spacings).
    const GlyphCoords& blank = atlas.coords[0];
    // A's cell is 6 + 2 x 3 = 12 wide but advances the pen by 6, and the blank advances it by 5.
    // B's left edge is therefore 10 + 6 + 5 - 0.5 = 20.5, and neighbouring cells overlap by their
    // spacing on screen.
    const float advanceA = aw - 2.0f * atlas.spacing;
    const float advanceBlank = (blank.right - blank.left) * 256.0f - 2.0f * atlas.spacing;
    EXPECT_FLOAT_EQ(vertices[6].x, 10.0f + advanceA + advanceBlank - 0.5f);
    // "C" goes back to the start x, one line down.
    EXPECT_FLOAT_EQ(vertices[12].x, 9.5f);
    EXPECT_FLOAT_EQ(vertices[13].y, 20.0f + lineHeight - 0.5f);

    // On a texture shrunk to half, glyph cells span twice their texels on screen.
    const GlyphAtlas half = MakeAtlas(128, 0.5f);
    std::vector<FontVertex> scaled;
    BuildTextQuads(half, 0.0f, 0.0f, 0, "A", 0,
                   [&](const FontVertex* v, int count) { scaled.assign(v, v + count); });
    ASSERT_EQ(scaled.size(), 6u);
    // Vertices 1 and 3 are the top left and top right corners, so their difference is the width of
    // the cell.
    EXPECT_FLOAT_EQ(scaled[3].x - scaled[1].x, 2.0f * aw);
}

TEST(BitmapFontLayoutTest, CentringUsesTheFirstLineWidthAndTheWholeHeight) {
    const GlyphAtlas atlas = MakeAtlas(256);
    const TextExtent one = MeasureText(atlas, "AB");
    const TextExtent two = MeasureText(atlas, "AB\nlonger line");
    EXPECT_FLOAT_EQ(two.width, one.width);
    EXPECT_FLOAT_EQ(one.height, 10.0f);
    EXPECT_FLOAT_EQ(two.height, 20.0f);

    std::vector<FontVertex> vertices;
    // Assigning keeps the last batch, which is the whole text here: 12 visible characters make 72
    // vertices.
    BuildTextQuads(atlas, 100.0f, 50.0f, 0, "AB\nlonger line", kFontCentredX | kFontCentredY,
                   [&](const FontVertex* v, int count) { vertices.assign(v, v + count); });
    ASSERT_FALSE(vertices.empty());
    EXPECT_FLOAT_EQ(vertices[1].x, 100.0f - one.width / 2.0f - 0.5f);
    // Two lines are 20 high, so the text starts half of that, 10, above y 50.
    EXPECT_FLOAT_EQ(vertices[1].y, 50.0f - 10.0f - 0.5f);
}

} // namespace
