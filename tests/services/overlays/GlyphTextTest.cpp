/*
 * Checks how a string becomes glyph records, texture pages and vertex buffers. SetText measures
 * and draws each distinct character once into a 256 x 256 page, then lays out six vertices for
 * every visible character, grouped by the page that holds its glyph. Position, colour, shadow and
 * background are state kept in the object: set before SetText they shape the first layout, and set
 * later they reach the buffers when OffsetVertices rewrites them. The tests read the CPU vertices,
 * the locked buffers and the page texels to compare these stages.
 */
#include "services/overlays/GlyphText.h"

#include "platform/gdi/TextFont.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_support::TestDevice;

std::shared_ptr<platform::TextFont> Font(int32_t height = -12) {
    return platform::TextFont::Create("DejaVu Sans", height, platform::kFwNormal);
}

std::vector<ScreenVertex> BufferVertices(platform::gfx::VertexBuffer* buffer) {
    platform::gfx::VertexBufferDesc desc;
    buffer->GetDesc(&desc);
    // The count comes from the buffer's size in bytes, so the whole buffer is returned. If the
    // lock fails, the vertices stay zeroed.
    std::vector<ScreenVertex> vertices(desc.size / sizeof(ScreenVertex));
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data, platform::gfx::LockReadOnly) == platform::kOk) {
        std::memcpy(vertices.data(), data, vertices.size() * sizeof(ScreenVertex));
        buffer->Unlock();
    }
    return vertices;
}

TEST(GlyphTextTest, EqualLettersShareOneRecord) {
    TestDevice device;
    GlyphText text;
    text.SetText(device.get(), "aaa", -1, nullptr, Font());
    ASSERT_TRUE(text.IsReady());
    ASSERT_EQ(text.GlyphCount(), 1);
    EXPECT_EQ(text.Glyph(0).useCount, 3);
    ASSERT_EQ(text.PageCount(), 1);
    // One shared record still gives a quad for each letter: 3 letters of 6 vertices. A vertex
    // takes 28 bytes (x, y, z, rhw, color, u, v), so a letter takes 168 bytes in the buffer.
    EXPECT_EQ(text.PageVertexCount(0), 18);
    platform::gfx::VertexBufferDesc desc;
    text.TextBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.size, 3u * 168u);
    EXPECT_EQ(desc.pool, platform::gfx::PoolManaged);
    platform::gfx::SurfaceDesc page;
    text.PageTexture(0)->GetLevelDesc(0, &page);
    EXPECT_EQ(page.format, platform::gfx::FmtA4R4G4B4);
    EXPECT_EQ(page.width, 256u);
}

TEST(GlyphTextTest, AtlasSkipsBlanksAndShiftsForJ) {
    TestDevice device;
    const std::shared_ptr<platform::TextFont> font = Font();
    GlyphText text;
    text.SetText(device.get(), " \t!ijj", -1, nullptr, font);
    // The space and the tab get no record and the second "j" shares the first one's, which leaves
    // "!", "i" and "j".
    ASSERT_EQ(text.GlyphCount(), 3);
    const int32_t bang = font->Measure("!", 1).width;
    const int32_t i = font->Measure("i", 1).width;
    EXPECT_EQ(text.Glyph(0).code, '!');
    EXPECT_FLOAT_EQ(text.Glyph(0).leftU, 0.0f);
    // Multiplying by the page width of 256 turns a texture coordinate into texels. One empty texel
    // separates neighbouring glyphs, hence bang + 1.
    EXPECT_FLOAT_EQ(text.Glyph(1).leftU * 256.0f, static_cast<float>(bang + 1));
    // The first "j" moves the pen one pixel before it is placed.
    EXPECT_FLOAT_EQ(text.Glyph(2).leftU * 256.0f, static_cast<float>(bang + 1 + i + 1 + 1));
    EXPECT_FLOAT_EQ(text.Glyph(0).bottomV * 256.0f, static_cast<float>(font->Metrics().height));

    // The page holds white glyphs with alpha from coverage, nothing where no glyph is.
    const std::vector<uint16_t> texels = [&] {
        platform::gfx::LockedRect locked;
        std::vector<uint16_t> out(256 * 256);
        text.PageTexture(0)->LockRect(0, &locked, nullptr, platform::gfx::LockReadOnly);
        for (int y = 0; y < 256; ++y) {
            // Copies row by row because the pitch of a locked texture may be larger than the 512
            // bytes that 256 texels of 2 bytes take.
            std::memcpy(&out[y * 256], static_cast<uint8_t*>(locked.bits) + locked.pitch * y, 512);
        }
        text.PageTexture(0)->UnlockRect(0);
        return out;
    }();
    int covered = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint16_t texel = texels[y * 256 + x];
            // In A4R4G4B4 the top four bits are alpha and the low twelve are colour. A texel is
            // either wholly zero or white with some alpha.
            ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << x << "," << y;
            if (texel != 0) {
                ++covered;
                // All three glyphs fit in the first row of the page, so nothing may be drawn below
                // the font's height.
                ASSERT_LT(y, font->Metrics().height);
            }
        }
    }
    EXPECT_GT(covered, 10);
}

TEST(GlyphTextTest, DistinctCharactersOverflowIntoASecondPage) {
    TestDevice device;
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        letters += c;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        letters += c;
    }
    GlyphText text;
    // At this height the 52 letters need more room than one 256 x 256 page has.
    text.SetText(device.get(), letters.c_str(), -1, nullptr, Font(-48));
    ASSERT_EQ(text.PageCount(), 2);
    EXPECT_NE(text.PageTexture(1), nullptr);
    EXPECT_EQ(text.Glyph(0).page, 0);
    EXPECT_EQ(text.Glyph(text.GlyphCount() - 1).page, 1);
    EXPECT_GT(text.PageVertexCount(1), 0);
    // No letter repeats, so the two pages together hold 52 quads, 312 vertices, with none lost or
    // doubled at the page change.
    EXPECT_EQ(text.PageVertexCount(0) + text.PageVertexCount(1), 52 * 6);
    // A glyph that starts a new page starts at its top-left.
    for (int32_t g = 1; g < text.GlyphCount(); ++g) {
        if (text.Glyph(g).page != text.Glyph(g - 1).page) {
            EXPECT_FLOAT_EQ(text.Glyph(g).leftU, 0.0f);
            EXPECT_FLOAT_EQ(text.Glyph(g).topV, 0.0f);
        }
        EXPECT_LE(text.Glyph(g).rightU, 1.0f);
    }
}

TEST(GlyphTextTest, VerticesLinesAndColours) {
    TestDevice device;
    const std::shared_ptr<platform::TextFont> font = Font();
    GlyphText text;
    // The position is set before there is any text; SetText must start its layout from it.
    text.OffsetVertices(10, 20, false);
    text.SetText(device.get(), "a\n\nb c", -1, nullptr, font);
    // Only "a", "b" and "c" make quads. The line breaks and the space move the pen without adding
    // vertices.
    ASSERT_EQ(text.PageVertexCount(0), 18);
    const std::vector<ScreenVertex>& v = text.PageVertices(0);
    const GlyphRecord& a = text.Glyph(0);
    const float w = (a.rightU - a.leftU) * 256.0f;
    const float h = (a.bottomV - a.topV) * 256.0f;
    // (left-bottom, left-top, right-bottom) and (right-top, right-bottom, left-top).
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    // Positions lie half a pixel up and left of whole pixels, which lines texels up with pixel
    // centres in Direct3D 9. The left edge is 10 - 0.5 = 9.5.
    EXPECT_FLOAT_EQ(v[0].y, 20.0f + h - 0.5f);
    EXPECT_FLOAT_EQ(v[1].y, 19.5f);
    EXPECT_FLOAT_EQ(v[2].x, 10.0f + w - 0.5f);
    EXPECT_FLOAT_EQ(v[3].u, a.rightU);
    EXPECT_FLOAT_EQ(v[3].v, a.topV);
    EXPECT_FLOAT_EQ(v[5].u, a.leftU);
    for (const ScreenVertex& vertex : v) {
        EXPECT_FLOAT_EQ(vertex.z, 0.9f);
        EXPECT_FLOAT_EQ(vertex.rhw, 1.0f);
        // Opaque yellow is the colour when SetColor has not been called.
        EXPECT_EQ(vertex.color, 0xFFFFFF00u);
    }
    // The empty second line advances by the default line height; a space by the space width.
    EXPECT_FLOAT_EQ(v[7].y, 20.0f + h + static_cast<float>(GlyphText::DefaultLineHeight()) - 0.5f);
    EXPECT_FLOAT_EQ(v[7].x, 9.5f);
    const GlyphRecord& b = text.Glyph(1);
    // Vertices 12 to 17 belong to "c", and 13 is its left-top corner. Its x is the start of the
    // line plus the width of "b" and one space.
    EXPECT_FLOAT_EQ(v[13].x, 10.0f + (b.rightU - b.leftU) * 256.0f +
                                 static_cast<float>(GlyphText::SpaceWidth()) - 0.5f);
    EXPECT_GT(GlyphText::SpaceWidth(), 0);
    EXPECT_EQ(BufferVertices(text.TextBuffer())[7].y, v[7].y);
}

TEST(GlyphTextTest, MovingRewritesBuffersWithShadowAndBox) {
    TestDevice device;
    GlyphText text;
    text.SetShadow(true, 0xFF000000u, 2, 3);
    text.SetBackground(true);
    text.SetText(device.get(), "ab", -1, nullptr, Font());
    ASSERT_NE(text.ShadowBuffer(), nullptr);
    ASSERT_NE(text.BackgroundBuffer(), nullptr);
    // SetColor alone leaves the buffers as they are; the move on the next line writes the new
    // colour into them.
    text.SetColor(0xFF00FF00u);
    text.OffsetVertices(100, 50, true);
    std::vector<ScreenVertex> main = BufferVertices(text.TextBuffer());
    const std::vector<ScreenVertex> shadow = BufferVertices(text.ShadowBuffer());
    EXPECT_FLOAT_EQ(main[0].x, 99.5f);
    EXPECT_EQ(main[0].color, 0xFF00FF00u);
    // The shadow is the same text moved by its own offset: 100 + 2 - 0.5 across and 50 + 3 - 0.5
    // down. It keeps its own colour when the text turns green.
    EXPECT_FLOAT_EQ(shadow[0].x, 101.5f);
    EXPECT_FLOAT_EQ(shadow[1].y, 52.5f);
    EXPECT_EQ(shadow[0].color, 0xFF000000u);
    const std::vector<ScreenVertex> box = BufferVertices(text.BackgroundBuffer());
    // The box reaches one pixel beyond the text on each side checked here, and has no half-pixel
    // shift: left 100 - 1, top 50 - 1, right 100 + width + 1.
    EXPECT_FLOAT_EQ(box[1].x, 99.0f);
    EXPECT_FLOAT_EQ(box[1].y, 49.0f);
    EXPECT_FLOAT_EQ(box[2].x, 101.0f + text.ExtentWidth());
    EXPECT_EQ(box[0].color, 0x20000000u);

    // At the same place with the flag nothing changes, not even the colour.
    text.SetColor(0xFFFF0000u);
    text.OffsetVertices(100, 50, true);
    main = BufferVertices(text.TextBuffer());
    EXPECT_EQ(main[0].color, 0xFF00FF00u);
    // Without the flag the buffers are rewritten even at an unchanged place, which is how a
    // pending colour gets in.
    text.OffsetVertices(100, 50, false);
    EXPECT_EQ(BufferVertices(text.TextBuffer())[0].color, 0xFFFF0000u);
}

TEST(GlyphTextTest, DoubleByteCharactersNeedBothBytes) {
    TestDevice device;
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xE9a"
    // would be read as one escape.
    const char bytes[] = "\xC4\xE9"
                         "a\xC4";
    GlyphText single;
    // With a null fourth argument each byte is a character of its own. Passing a font there, as
    // below, turns on the pairing of bytes.
    single.SetText(device.get(), bytes, 4, nullptr, Font());
    EXPECT_FALSE(single.IsDoubleByte());
    EXPECT_EQ(single.GlyphCount(), 3); // the repeated 0xC4 once

    GlyphText dual;
    dual.SetText(device.get(), bytes, 4, Font(-14), Font());
    EXPECT_TRUE(dual.IsDoubleByte());
    ASSERT_EQ(dual.GlyphCount(), 2); // the last lead byte has no partner
    // The first byte of the pair lands in the low half of the code: 0xC4 | 0xE9 << 8.
    EXPECT_EQ(dual.Glyph(0).code, 0xE9C4);
    EXPECT_EQ(dual.Glyph(1).code, 'a');
    EXPECT_EQ(dual.PageVertexCount(0), 12);
}

TEST(GlyphTextTest, NoTextGivesNothingToDraw) {
    TestDevice device;
    GlyphText text;
    text.SetText(device.get(), nullptr, 0, nullptr, Font());
    EXPECT_FALSE(text.IsReady());
    EXPECT_EQ(text.PageCount(), 0);
    // Draw must be harmless both before any text is laid out and, further down, after a text of
    // blanks, which leaves no vertex buffer.
    text.Draw();
    text.SetText(device.get(), "   ", -1, nullptr, Font());
    EXPECT_EQ(text.GlyphCount(), 0);
    EXPECT_EQ(text.TextBuffer(), nullptr);
    text.Draw();
}

} // namespace
