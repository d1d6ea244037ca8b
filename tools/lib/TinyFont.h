#pragma once

#include "lib/ImageWriter.h"

#include <cstdint>
#include <string>

namespace tools {

// A built-in 5 x 7 pixel font for text drawn into generated pictures: capital letters, digits,
// the blank and ". , : ; - + / ( ) ! ? ' = < > _ *". Small letters are drawn as capitals; any
// other character is drawn as "?".
class TinyFont {
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    // Horizontal step from one character to the next, in font pixels.
    static constexpr int kAdvance = 6;

    // The glyph's rows, top first; bit 4 of a row is its leftmost pixel.
    static const uint8_t* Glyph(char c);

    // Width in image pixels of the text drawn at the scale (each font pixel a scale x scale
    // block); the last character's trailing gap is not counted.
    static int TextWidth(const std::string& text, int scale);

    // Draws the text with its top-left corner at (x, y), each font pixel a scale x scale block
    // of the colour (A8R8G8B8). Pixels outside the image are skipped.
    static void Draw(ArgbImage& image, int x, int y, const std::string& text, int scale,
                     uint32_t colour);
};

} // namespace tools
