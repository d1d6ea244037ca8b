/*
 * Computes where glyphs sit in the font texture and which screen quads show a text, without
 * touching a device. LayOutGlyphs fills the atlas from a measuring callback, after the caller has
 * set its texture size. MeasureText and BuildTextQuads then read the coordinates, spacing and
 * scale back, so all three must agree that a cell includes spacing on both sides.
 */
#include "framework/BitmapFontLayout.h"

#include <cmath>

int FontTextureSizeForHeight(int height) {
    if (height > 60) {
        return 2048;
    }
    if (height > 30) {
        return 1024;
    }
    if (height > 15) {
        return 512;
    }
    return 256;
}

FontTextureFit FitFontTexture(int height, int maxTextureWidth) {
    FontTextureFit fit;
    fit.size = FontTextureSizeForHeight(height);
    // A height of 40 wants 1024; a limit of 512 gives size 512 and scale 0.5.
    if (maxTextureWidth > 0 && fit.size > maxTextureWidth) {
        fit.scale = static_cast<float>(maxTextureWidth) / static_cast<float>(fit.size);
        fit.size = maxTextureWidth;
    }
    return fit;
}

void LayOutGlyphs(GlyphAtlas& atlas, const std::function<GlyphExtent(char)>& measure) {
    const GlyphExtent blank = measure(' ');
    // A blank 16 pixels high gives ceiling(4.8) = 5.
    atlas.spacing = static_cast<int>(std::ceil(static_cast<float>(blank.height) * 0.3f));
    const float width = static_cast<float>(atlas.textureWidth);
    const float height = static_cast<float>(atlas.textureHeight);
    int x = atlas.spacing;
    int y = 0;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        const GlyphExtent extent = measure(static_cast<char>(c));
        // Wraps when the glyph and its right spacing would cross the texture's edge. Nothing
        // checks the bottom edge, so the texture height must suit the font.
        if (x + extent.width + atlas.spacing > atlas.textureWidth) {
            x = atlas.spacing;
            y += extent.height + 1;
        }
        const int index = c - kFirstGlyph;
        atlas.placements[index] = {x, y};
        // The cell reaches one spacing beyond the glyph on each side: x 5, width 10 and spacing 5
        // cover pixels 0 to 20.
        atlas.coords[index] = {static_cast<float>(x - atlas.spacing) / width,
                               static_cast<float>(y) / height,
                               static_cast<float>(x + extent.width + atlas.spacing) / width,
                               static_cast<float>(y + extent.height) / height};
        // Two spacings, one for each neighbour, keep cells apart: after x 5 and width 10 the next
        // glyph is at 25 and its cell starts at 20.
        x += extent.width + 2 * atlas.spacing;
    }
}

// Blue 0x80 gives 0x8FFF and 0xFF gives 0xFFFF; anything below 0x10 gives 0.
uint16_t GlyphTexelFromPixel(uint32_t pixel) {
    const uint16_t alpha = static_cast<uint16_t>((pixel & 0xFFu) >> 4);
    return alpha == 0 ? 0 : static_cast<uint16_t>((alpha << 12) | 0x0FFFu);
}

namespace {

// The unsigned cast keeps bytes above 127 from turning negative; they are rejected as above "~".
bool IsGlyph(char c) {
    const int code = static_cast<unsigned char>(c);
    return code >= kFirstGlyph && code <= kLastGlyph;
}

// Call only after IsGlyph, since the index is not checked.
const GlyphCoords& CoordsOf(const GlyphAtlas& atlas, char c) {
    return atlas.coords[static_cast<unsigned char>(c) - kFirstGlyph];
}

// Screen size of a glyph cell, spacing on both sides included.
float CellWidth(const GlyphAtlas& atlas, const GlyphCoords& coords) {
    return (coords.right - coords.left) * static_cast<float>(atlas.textureWidth) / atlas.scale;
}

float LineHeight(const GlyphAtlas& atlas) {
    const GlyphCoords& blank = atlas.coords[0];
    return (blank.bottom - blank.top) * static_cast<float>(atlas.textureHeight) / atlas.scale;
}

// Takes both spacings off again: a 20-pixel cell with spacing 5 advances 10, so neighbouring quads
// overlap by their blank margins.
float Advance(const GlyphAtlas& atlas, const GlyphCoords& coords) {
    return CellWidth(atlas, coords) - 2.0f * static_cast<float>(atlas.spacing) / atlas.scale;
}

} // namespace

// Empty text still measures one line high, with width 0.
TextExtent MeasureText(const GlyphAtlas& atlas, const std::string& text) {
    TextExtent extent;
    const float lineHeight = LineHeight(atlas);
    extent.height = lineHeight;
    bool firstLine = true;
    for (char c : text) {
        if (c == '\n') {
            firstLine = false;
            extent.height += lineHeight;
            continue;
        }
        if (firstLine && IsGlyph(c)) {
            extent.width += Advance(atlas, CoordsOf(atlas, c));
        }
    }
    return extent;
}

void BuildTextQuads(const GlyphAtlas& atlas, float x, float y, uint32_t colour,
                    const std::string& text, uint32_t flags,
                    const std::function<void(const FontVertex* vertices, int count)>& draw) {
    if ((flags & (kFontCentredX | kFontCentredY)) != 0) {
        const TextExtent extent = MeasureText(atlas, text);
        if ((flags & kFontCentredX) != 0) {
            x -= extent.width / 2.0f;
        }
        if ((flags & kFontCentredY) != 0) {
            y -= extent.height / 2.0f;
        }
    }
    // Taken after centring, so later lines start at the left edge of the first line instead of
    // being centred one by one.
    const float startX = x;
    const float lineHeight = LineHeight(atlas);
    FontVertex batch[kFontMaxVertices];
    int count = 0;
    for (char c : text) {
        if (c == '\n') {
            x = startX;
            y += lineHeight;
            continue;
        }
        if (!IsGlyph(c)) {
            continue;
        }
        const GlyphCoords& t = CoordsOf(atlas, c);
        const float w = CellWidth(atlas, t);
        const float h = (t.bottom - t.top) * static_cast<float>(atlas.textureHeight) / atlas.scale;
        if (c != ' ') {
            // Shifts the quad by half a pixel, because Direct3D 9 puts pixel centres at whole
            // coordinates; texels then fall exactly on pixels.
            const float left = x - 0.5f;
            const float top = y - 0.5f;
            const float right = x + w - 0.5f;
            const float bottom = y + h - 0.5f;
            const FontVertex quad[6] = {
                {left, bottom, 0.9f, 1.0f, colour, t.left, t.bottom},
                {left, top, 0.9f, 1.0f, colour, t.left, t.top},
                {right, bottom, 0.9f, 1.0f, colour, t.right, t.bottom},
                {right, top, 0.9f, 1.0f, colour, t.right, t.top},
                {right, bottom, 0.9f, 1.0f, colour, t.right, t.bottom},
                {left, top, 0.9f, 1.0f, colour, t.left, t.top},
            };
            for (const FontVertex& vertex : quad) {
                batch[count++] = vertex;
            }
        }
        x += Advance(atlas, t);
        // Forty-nine quads make 294 vertices and go on; the fiftieth makes 300, which fills the
        // array exactly and must be flushed before another quad.
        if (count > kFontFlushVertices) {
            draw(batch, count);
            count = 0;
        }
    }
    if (count > 0) {
        draw(batch, count);
    }
}
