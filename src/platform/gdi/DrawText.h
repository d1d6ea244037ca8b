#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/gdi/Dc.h"

namespace platform {

// DrawText format flags.
constexpr uint32_t kDtLeft = 0x0000;
constexpr uint32_t kDtTop = 0x0000;
constexpr uint32_t kDtCenter = 0x0001;
constexpr uint32_t kDtRight = 0x0002;
constexpr uint32_t kDtVCenter = 0x0004; // with kDtSingleLine only
constexpr uint32_t kDtBottom = 0x0008;  // with kDtSingleLine only
constexpr uint32_t kDtWordBreak = 0x0010;
constexpr uint32_t kDtSingleLine = 0x0020;
constexpr uint32_t kDtNoClip = 0x0100;
constexpr uint32_t kDtCalcRect = 0x0400;
constexpr uint32_t kDtNoPrefix = 0x0800;
constexpr uint32_t kDtEndEllipsis = 0x8000;

// One laid-out line: its text and the top-left of its cell; underline is the index in text of
// the character a "&" marked (-1: none).
struct TextLine {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t underline = -1;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int32_t width = 0;  // the widest line
    int32_t height = 0; // lines x the font's cell height
};

// Lays text out in the rectangle as DrawText does: lines end at "\n" ("\r" is dropped) unless
// kDtSingleLine; kDtWordBreak breaks lines between words where they would pass the right edge
// (a word wider than the rectangle stands alone on its line); kDtEndEllipsis cuts a line that
// is too wide and ends it with "..."; "&" marks the next character (drawn underlined) and "&&"
// stands for "&", unless kDtNoPrefix. Lines are placed left, centred or right, and a single line
// top, centred or at the bottom. length -1 means up to the NUL.
TextLayout LayoutText(const TextFont& font, const char* text, int32_t length, const Rect& rect,
                      uint32_t format);

// DrawText: draws the layout in the DC's text colour and font, over a background of the DC's
// background colour when its mode is opaque, clipped to the rectangle unless kDtNoClip. With
// kDtCalcRect nothing is drawn and the rectangle's right and bottom are set to the text's
// extent. Returns the height of the text; 0 for no text.
int32_t DrawText(Dc& dc, const char* text, int32_t length, Rect& rect, uint32_t format);

} // namespace platform
