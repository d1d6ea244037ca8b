#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The device-free half of the bitmap font: the glyph texture's size and layout, its texels, and
// the screen quads of a text.

// Glyphs in the texture: the printable characters " " (32) to "~" (126).
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;
constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;

// Room of the font's vertex buffer, and the batch size after which a text is drawn and the batch
// starts again (the buffer minus one quad).
constexpr int kFontMaxVertices = 300;
constexpr int kFontFlushVertices = 294;

// Drawing flags of BitmapFont::DrawText.
constexpr uint32_t kFontCentredX = 1;
constexpr uint32_t kFontCentredY = 2;
constexpr uint32_t kFontFilterLinear = 8;

// Creation flags of BitmapFont.
constexpr uint32_t kFontBold = 1;
constexpr uint32_t kFontItalic = 2;
constexpr uint32_t kFontZEnable = 4;

// Texture edge for a font height in points: 2048 above 60, 1024 above 30, 512 above 15, else 256.
int FontTextureSizeForHeight(int height);

// The edge actually used on a device whose textures are at most maxTextureWidth wide (0 means no
// limit), with the text scale that keeps the glyphs' screen size: 1.0, or maximum / wanted.
struct FontTextureFit {
    int size = 0;
    float scale = 1.0f;
};
FontTextureFit FitFontTexture(int height, int maxTextureWidth);

// Texture coordinates of one glyph cell: left, top, right, bottom.
struct GlyphCoords {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Where one glyph is drawn into the texture, in pixels.
struct GlyphPlacement {
    int x = 0;
    int y = 0;
};

// Pixel width and height of a character as the text face measures it.
struct GlyphExtent {
    int width = 0;
    int height = 0;
};

struct GlyphAtlas {
    int textureWidth = 0;
    int textureHeight = 0;
    int spacing = 0;
    float scale = 1.0f;
    GlyphCoords coords[kGlyphCount];
    GlyphPlacement placements[kGlyphCount];
};

// Lays the 95 glyphs out line by line. The spacing is ceiling(0.3 x the blank's height); each
// line starts at x = spacing and a new line lies one pixel below the previous one.
void LayOutGlyphs(GlyphAtlas& atlas, const std::function<GlyphExtent(char)>& measure);

// Converts rendered glyph pixels (32-bit, blue in the low byte) into A4R4G4B4 texels: alpha from
// the top four bits of blue, colour white; alpha 0 gives an all-zero texel.
uint16_t GlyphTexelFromPixel(uint32_t pixel);

// One screen vertex of the font: position with reciprocal w, colour, one texture coordinate
// (28 bytes, the layout of vertex format 0x144).
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28, "font vertices are 28 bytes");

// Width of the first line and height of the whole text, in screen pixels.
struct TextExtent {
    float width = 0.0f;
    float height = 0.0f;
};
TextExtent MeasureText(const GlyphAtlas& atlas, const std::string& text);

// Builds the quads of a text at (x, y) and hands them to `draw` as triangle lists: whenever a
// batch holds more than kFontFlushVertices vertices, and once more for the rest. Characters
// outside " " to "~" are skipped, a blank only advances, a newline starts the next line.
void BuildTextQuads(const GlyphAtlas& atlas, float x, float y, uint32_t colour,
                    const std::string& text, uint32_t flags,
                    const std::function<void(const FontVertex* vertices, int count)>& draw);
