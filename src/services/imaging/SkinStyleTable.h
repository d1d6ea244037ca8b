#pragma once

#include "platform/base/Geometry.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/TextFont.h"
#include "services/core/GrowArray.h"
#include "services/imaging/SkinImage.h"

#include <cstdint>
#include <memory>
#include <vector>

// A widget's text style: a font by index, a text colour per widget state (normal, hover,
// pressed, disabled, inert), the shadow colour and offset, and DrawText format flags.
struct TextStyle {
    int32_t font = 0;
    uint32_t stateColors[5] = {0, 0, 0, 0, 0};
    uint32_t shadowColor = 0;
    int32_t shadowOffsetX = 0;
    int32_t shadowOffsetY = 0;
    uint32_t format = 0;
};

struct PenEntry {
    platform::Pen pen;
    uint32_t color = 0;
};

struct FontEntry {
    std::shared_ptr<platform::TextFont> font;
    int32_t height = 0;
};

// The skin's shared drawing resources: one pen per colour (made on first use), the fonts in the
// order added, the text styles, the twelve element images and the element offsets.
class SkinStyleTable {
public:
    static constexpr int kElementImages = 12;
    static constexpr uint32_t kDefaultFormat = 0x4; // DT_VCENTER

    SkinStyleTable();

    // The solid 1-pixel pen of the colour (COLORREF).
    platform::Pen GetPen(uint32_t color);
    // Adds a font and returns its index; the height is kept positive.
    int32_t AddFont(std::shared_ptr<platform::TextFont> font, int32_t height);
    // The font at the index; null outside the list.
    std::shared_ptr<platform::TextFont> GetFont(int32_t index) const;
    const FontEntry* GetFontEntry(int32_t index) const;
    int32_t FontCount() const { return static_cast<int32_t>(fonts_.size()); }

    bool AddTextStyle(const TextStyle& style) { return textStyles_.Append(style); }
    // The style at the index, or the default style (font 0, colours 0, no shadow, DT_VCENTER)
    // for an index out of range.
    const TextStyle& GetTextStyle(int32_t index) const;
    // Sets the five state colours and the shadow colour of a style (nothing out of range).
    void SetTextStyleValues(int32_t index, const uint32_t colors[6]);

    // Fills the rectangle with the colour (COLORREF).
    void FillRect(platform::Dc& dc, const platform::Rect& rect, uint32_t color) const;
    void DrawLine(platform::Dc& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
    // Light from (left, bottom + extra) up to (left, top) and on to (right + extra, top), then
    // dark down to (right + extra, bottom + extra) and back to (left, bottom + extra).
    void DrawEdge(platform::Dc& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  uint32_t light, uint32_t dark, int32_t extra);
    // DrawEdge, then the rectangle shrinks by one pixel on each side.
    void DrawEdgeAndShrink(platform::Dc& dc, platform::Rect& rect, uint32_t light, uint32_t dark,
                           int32_t extra);
    // Width and height of a single line of text in the font (0, 0 for no text or no font).
    platform::TextExtent MeasureText(const char* text, int32_t font) const;
    // Draws text in the font and colour with a transparent background: as one vertically
    // centred line (format with DT_WORDBREAK toggled, plus DT_SINGLELINE | DT_VCENTER) when it
    // is narrower than the rectangle or the format asks for an end ellipsis, else word-broken
    // (DT_WORDBREAK alone). The DC's font, background mode and text colour are restored.
    // Returns the text's width; 0 for no DC surface or empty text.
    int32_t DrawText(platform::Dc& dc, const char* text, const platform::Rect& rect, int32_t font,
                     uint32_t color, uint32_t format) const;

    SkinImage& ElementImage(int index) { return elementImages_[index]; }
    const SkinImage& ElementImage(int index) const { return elementImages_[index]; }

    // Element offsets.
    int32_t barOffsetY = 0;
    int32_t arrowOffsetX = -1;
    int32_t arrowOffsetY = 1;
    int32_t checkBoxOffsetX = 0;
    int32_t checkBoxOffsetY = 0;
    int32_t radioOffsetX = 0;
    int32_t radioOffsetY = 0;

private:
    std::vector<PenEntry> pens_;
    std::vector<FontEntry> fonts_;
    GrowArray<TextStyle> textStyles_{1};
    TextStyle defaultStyle_;
    SkinImage elementImages_[kElementImages];
};

extern SkinStyleTable g_skinStyleTable;
