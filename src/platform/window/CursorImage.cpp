/*
 * Paints one built-in arrow, the same for each handle except kNoCursor, into a surface it creates
 * at a fixed size. The arrow's 19 rows, at most 12 pixels wide, fit well inside the 32 x 32 image.
 */
#include "platform/window/CursorImage.h"

#include <cstring>

namespace platform {
namespace {

// The arrow, tip at the top left: B outline, W body.
const char* const kArrow[] = {
    "B",         "BB",        "BWB",        "BWWB",        "BWWWB",        "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",  "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWWWWWB", "BWWWWWWBBBBB", "BWWWBWWB", "BWWBBWWB",
    "BWB  BWWB", "BB   BWWB", "B     BWWB", "      BWWB",  "       BB",
};

constexpr int32_t kCursorSide = 32;

} // namespace

bool GetCursorImage(CursorHandle cursor, MemorySurface& image, Point& hotSpot) {
    if (cursor == kNoCursor || !image.Create(kCursorSide, kCursorSide)) {
        return false;
    }
    for (int32_t y = 0; y < static_cast<int32_t>(sizeof(kArrow) / sizeof(kArrow[0])); ++y) {
        // Rows differ in length, so each is measured. Spaces and the area past a row's end are not
        // written and stay as Create left them.
        const int32_t length = static_cast<int32_t>(std::strlen(kArrow[y]));
        for (int32_t x = 0; x < length; ++x) {
            if (kArrow[y][x] == 'B') {
                image.SetPixel(x, y, 0xFF000000u);
            } else if (kArrow[y][x] == 'W') {
                image.SetPixel(x, y, 0xFFFFFFFFu);
            }
        }
    }
    hotSpot = Point{0, 0};
    return true;
}

} // namespace platform
