/*
 * Keeps the drawing resources that widgets share and draws lines, edges and text with them. Pens
 * are found by colour, fonts and text styles by index, and a bad index gives null or the default
 * style instead of an error. Line and edge drawing take their pens from GetPen, text drawing and
 * measuring take their font from GetFont. The line, edge and text methods put back what they
 * selected into the DC, so callers can mix them freely with their own drawing.
 */
#include "services/imaging/SkinStyleTable.h"

#include "platform/gdi/Blit.h"
#include "platform/gdi/DrawText.h"

#include <cstring>

SkinStyleTable g_skinStyleTable;

SkinStyleTable::SkinStyleTable() {
    // The other members of the default style keep their zero initialisers.
    defaultStyle_.format = kDefaultFormat;
}

// A linear search over the colours used so far. The pen is returned by value, so a later push_back
// that moves the entries does not affect the caller.
platform::Pen SkinStyleTable::GetPen(uint32_t color) {
    for (const PenEntry& entry : pens_) {
        if (entry.color == color) {
            return entry.pen;
        }
    }
    pens_.push_back(PenEntry{platform::Pen{color}, color});
    return pens_.back().pen;
}

int32_t SkinStyleTable::AddFont(std::shared_ptr<platform::TextFont> font, int32_t height) {
    // A height of -12 is stored as 12; the font object itself is not changed.
    fonts_.push_back(FontEntry{std::move(font), height < 0 ? -height : height});
    return static_cast<int32_t>(fonts_.size()) - 1;
}

std::shared_ptr<platform::TextFont> SkinStyleTable::GetFont(int32_t index) const {
    const FontEntry* entry = GetFontEntry(index);
    return entry != nullptr ? entry->font : nullptr;
}

// The pointer leads into the vector, so it must not be kept across AddFont, which may move the
// entries.
const FontEntry* SkinStyleTable::GetFontEntry(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(fonts_.size())) {
        return nullptr;
    }
    return &fonts_[static_cast<size_t>(index)];
}

const TextStyle& SkinStyleTable::GetTextStyle(int32_t index) const {
    if (index < 0 || index >= textStyles_.count) {
        return defaultStyle_;
    }
    return textStyles_.items[index];
}

void SkinStyleTable::SetTextStyleValues(int32_t index, const uint32_t colors[6]) {
    if (index < 0 || index >= textStyles_.count) {
        return;
    }
    TextStyle& style = textStyles_.items[index];
    // The size of the target limits the copy to the first five colours; the sixth is the shadow
    // colour. Font, offsets and format of the style stay as they are.
    std::memcpy(style.stateColors, colors, sizeof(style.stateColors));
    style.shadowColor = colors[5];
}

void SkinStyleTable::FillRect(platform::Dc& dc, const platform::Rect& rect, uint32_t color) const {
    platform::FillRect(dc, rect, color);
}

void SkinStyleTable::DrawLine(platform::Dc& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint32_t color) {
    const platform::Pen old = dc.SelectPen(GetPen(color));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(old);
}

void SkinStyleTable::DrawEdge(platform::Dc& dc, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, uint32_t light, uint32_t dark, int32_t extra) {
    const platform::Pen old = dc.SelectPen(GetPen(light));
    // One continuous path: the dark lines start where the light ones end, so no MoveTo is needed
    // after the pen change. With a rectangle of 0, 0, 10, 10 and extra = -1 the far corner is (9,
    // 9).
    dc.MoveTo(left, bottom + extra);
    dc.LineTo(left, top);
    dc.LineTo(right + extra, top);
    dc.SelectPen(GetPen(dark));
    dc.LineTo(right + extra, bottom + extra);
    dc.LineTo(left, bottom + extra);
    dc.SelectPen(old);
}

void SkinStyleTable::DrawEdgeAndShrink(platform::Dc& dc, platform::Rect& rect, uint32_t light,
                                       uint32_t dark, int32_t extra) {
    DrawEdge(dc, rect.left, rect.top, rect.right, rect.bottom, light, dark, extra);
    // Repeated calls draw nested frames: 0, 0, 20, 10 becomes 1, 1, 19, 9.
    rect = platform::Rect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

platform::TextExtent SkinStyleTable::MeasureText(const char* text, int32_t font) const {
    const std::shared_ptr<platform::TextFont> face = GetFont(font);
    if (text == nullptr || text[0] == '\0' || !face) {
        return platform::TextExtent{};
    }
    return face->Measure(text, std::strlen(text));
}

int32_t SkinStyleTable::DrawText(platform::Dc& dc, const char* text, const platform::Rect& rect,
                                 int32_t font, uint32_t color, uint32_t format) const {
    if (dc.Surface() == nullptr || text == nullptr || text[0] == '\0') {
        return 0;
    }
    const int oldMode = dc.SetBkMode(platform::kTransparent);
    const uint32_t oldColor = dc.SetTextColor(color);
    const std::shared_ptr<platform::TextFont> oldFont = dc.SelectFont(GetFont(font));
    const std::shared_ptr<platform::TextFont> selected = dc.Font();
    // Measured with the font the DC holds after the selection. Without one the width is 0, which
    // leads to the single-line branch for any rectangle of positive width.
    const int32_t width = selected ? selected->Measure(text, std::strlen(text)).width : 0;
    platform::Rect area = rect;
    // The comparison is strict: text 100 wide in a rectangle 100 wide is word-broken unless an end
    // ellipsis is asked for.
    if (width < rect.Width() || (format & platform::kDtEndEllipsis) != 0) {
        platform::DrawText(dc, text, -1, area,
                           (format ^ platform::kDtWordBreak) | platform::kDtSingleLine |
                               platform::kDtVCenter);
    } else {
        platform::DrawText(dc, text, -1, area, platform::kDtWordBreak);
    }
    dc.SelectFont(oldFont);
    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
    return width;
}
