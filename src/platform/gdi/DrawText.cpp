/*
 * Turns a string into placed lines and paints them on a device context's surface. LayoutText
 * splits the text at newlines, optionally wraps and shortens the lines, then gives them
 * coordinates; DrawText runs it and either writes the extent back to the rectangle or paints.
 * Wrapping comes before the ellipsis step so that an overlong word left alone on its line can
 * still be cut. The marked character travels through these steps as an index into its line's text,
 * so a step that changes the text must adjust the index too.
 */
#include "platform/gdi/DrawText.h"

#include "platform/gdi/Blit.h"
#include "platform/gdi/TextFont.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr char kEllipsis[] = "...";

// A line before placement: characters and the index of the marked one.
struct RawLine {
    std::string text;
    int32_t underline = -1;
};

int32_t Width(const TextFont& font, const std::string& text) {
    return font.Measure(text.data(), text.size()).width;
}

// Splits into lines and resolves the "&" prefixes.
std::vector<RawLine> SplitLines(const char* text, size_t length, uint32_t format) {
    // Starting with one line means that empty text still gives one empty line, which counts
    // towards the height.
    std::vector<RawLine> lines(1);
    const bool prefix = (format & kDtNoPrefix) == 0;
    const bool single = (format & kDtSingleLine) != 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\r' || (c == '\n' && single)) {
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        // For example, "R&&D &x" becomes "R&D x" with underline 4. A lone prefix at the very end
        // of the text is dropped.
        if (prefix && c == '&') {
            if (i + 1 >= length) {
                continue;
            }
            ++i;
            if (text[i] != '&' && text[i] != '\n' && text[i] != '\r') {
                // The index is taken before the character is appended, so it points at that
                // character. A later mark in the same line replaces an earlier one.
                lines.back().underline = static_cast<int32_t>(lines.back().text.size());
            } else if (text[i] != '&') {
                // Step back so that the next pass handles the line break itself; otherwise the
                // prefix would swallow it.
                --i;
                continue;
            }
            lines.back().text += text[i];
            continue;
        }
        lines.back().text += c;
    }
    return lines;
}

// Breaks a line between words so that each part fits the width where it can.
void BreakWords(const TextFont& font, const RawLine& line, int32_t width,
                std::vector<RawLine>& out) {
    const std::string& text = line.text;
    const size_t first = out.size();
    auto emit = [&](size_t begin, size_t end) {
        RawLine part;
        part.text = text.substr(begin, end - begin);
        // The mark is rebased to the part that holds it. A mark on a space dropped at a break
        // falls in no part and disappears.
        if (line.underline >= static_cast<int32_t>(begin) &&
            line.underline < static_cast<int32_t>(end)) {
            part.underline = line.underline - static_cast<int32_t>(begin);
        }
        out.push_back(std::move(part));
    };
    size_t begin = 0; // the part being filled: text[begin, end)
    size_t end = 0;
    size_t cursor = 0;
    while (true) {
        // Spaces are skipped only while the part is empty, so parts do not begin with a space;
        // spaces between words of one part stay.
        while (cursor < text.size() && text[cursor] == ' ' && end == begin) {
            begin = end = ++cursor;
        }
        if (cursor >= text.size()) {
            break;
        }
        size_t wordEnd = text.find(' ', cursor);
        if (wordEnd == std::string::npos) {
            wordEnd = text.size();
        }
        // With room for five characters in a fixed-width font, "aa bb cc" grows to "aa bb", which
        // is emitted once adding "cc" is too wide. The test needs a non-empty part, so the first
        // word is accepted at any width and the loop moves forward.
        if (end > begin && Width(font, text.substr(begin, wordEnd - begin)) > width) {
            emit(begin, end);
            begin = end = cursor;
            continue;
        }
        end = wordEnd;
        cursor = wordEnd;
        while (cursor < text.size() && text[cursor] == ' ') {
            ++cursor;
        }
    }
    // A line that is empty or holds just spaces still emits one empty part, which keeps blank
    // lines in the layout.
    if (end > begin || out.size() == first) {
        emit(begin, end);
    }
}

// Drops characters from the end until the rest fits together with the dots. If nothing fits, the
// line becomes the dots alone, even where these are wider than the limit.
void EndWithEllipsis(const TextFont& font, RawLine& line, int32_t width) {
    if (Width(font, line.text) <= width) {
        return;
    }
    std::string kept = line.text;
    while (!kept.empty() && Width(font, kept + kEllipsis) > width) {
        kept.pop_back();
    }
    line.text = kept + kEllipsis;
    // The marked character was cut off, and its old index would now point into the dots or past
    // the end.
    if (line.underline >= static_cast<int32_t>(kept.size())) {
        line.underline = -1;
    }
}

} // namespace

TextLayout LayoutText(const TextFont& font, const char* text, int32_t length, const Rect& rect,
                      uint32_t format) {
    TextLayout layout;
    if (text == nullptr) {
        return layout;
    }
    const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    std::vector<RawLine> lines = SplitLines(text, count, format);
    const bool single = (format & kDtSingleLine) != 0;
    if (!single && (format & kDtWordBreak) != 0) {
        std::vector<RawLine> broken;
        for (const RawLine& line : lines) {
            BreakWords(font, line, rect.Width(), broken);
        }
        lines = std::move(broken);
    }
    if ((format & kDtEndEllipsis) != 0) {
        for (RawLine& line : lines) {
            EndWithEllipsis(font, line, rect.Width());
        }
    }
    const int32_t lineHeight = font.Metrics().height;
    layout.height = lineHeight * static_cast<int32_t>(lines.size());
    int32_t top = rect.top;
    // In a rectangle 20 high, a 16-pixel line starts 2 below the top. A line taller than the
    // rectangle gets a negative offset and sticks out at both ends.
    if (single && (format & kDtVCenter) != 0) {
        top = rect.top + (rect.Height() - lineHeight) / 2;
    } else if (single && (format & kDtBottom) != 0) {
        top = rect.bottom - lineHeight;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine placed;
        placed.text = lines[i].text;
        placed.underline = lines[i].underline;
        placed.width = Width(font, placed.text);
        placed.y = top + lineHeight * static_cast<int32_t>(i);
        // Centring takes precedence when both alignment flags are set.
        if ((format & kDtCenter) != 0) {
            placed.x = rect.left + (rect.Width() - placed.width) / 2;
        } else if ((format & kDtRight) != 0) {
            placed.x = rect.right - placed.width;
        } else {
            placed.x = rect.left;
        }
        layout.width = std::max(layout.width, placed.width);
        layout.lines.push_back(std::move(placed));
    }
    return layout;
}

int32_t DrawText(Dc& dc, const char* text, int32_t length, Rect& rect, uint32_t format) {
    if (text == nullptr || length == 0 || (length < 0 && text[0] == '\0')) {
        return 0;
    }
    // Holding a shared pointer keeps the font alive until drawing ends, whatever happens to the
    // DC's selection.
    const std::shared_ptr<TextFont> selected = dc.Font();
    if (!selected) {
        return 0;
    }
    const TextFont& font = *selected;
    const TextLayout layout = LayoutText(font, text, length, rect, format);
    // Measuring comes before the surface is asked for, so it also works on a DC that has none.
    if ((format & kDtCalcRect) != 0) {
        rect.right = rect.left + layout.width;
        rect.bottom = rect.top + layout.height;
        return layout.height;
    }
    MemorySurface* surface = dc.Surface();
    if (surface == nullptr) {
        return layout.height;
    }
    const Rect clip = (format & kDtNoClip) != 0 ? surface->Bounds() : rect;
    const int32_t lineHeight = font.Metrics().height;
    for (const TextLine& line : layout.lines) {
        // The background goes down before the glyphs, which blend with the pixels they find there.
        if (dc.BkMode() == kOpaque) {
            surface->Fill(
                Intersect(Rect{line.x, line.y, line.x + line.width, line.y + lineHeight}, clip),
                PixelOf(dc.BkColor()));
        }
        font.Draw(*surface, line.x, line.y, line.text.data(), line.text.size(), dc.TextColor(),
                  &clip);
        if (line.underline >= 0) {
            // The underline starts where the text before the marked character ends and is as wide
            // as that character's advance.
            const int32_t left =
                line.x + font.Measure(line.text.data(), static_cast<size_t>(line.underline)).width;
            const int32_t right =
                left + font.CharWidth(static_cast<uint8_t>(line.text[line.underline]));
            // One pixel high, with one row left free below the baseline.
            surface->Fill(Intersect(Rect{left, line.y + font.Metrics().ascent + 1, right,
                                         line.y + font.Metrics().ascent + 2},
                                    clip),
                          PixelOf(dc.TextColor()));
        }
    }
    return layout.height;
}

} // namespace platform
