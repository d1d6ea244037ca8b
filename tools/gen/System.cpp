// Writes "System.rsp" into the program folder: "F1.tga", the help overlay that lists the keys
// and what the mouse does (a 32-bit TGA with alpha, drawn with the built-in font).
#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "lib/TinyFont.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kWidth = 592;
constexpr uint32_t kHeight = 248;
// The colours carry alpha in the top byte. 0xC0 makes the panel about 75 percent opaque, while the
// border is nearly solid and the text fully so.
constexpr uint32_t kBackground = 0xC0102A48u;
constexpr uint32_t kBorder = 0xF080B0E0u;
constexpr uint32_t kTitleColour = 0xFFFFFFFFu;
constexpr uint32_t kKeyColour = 0xFFFFE070u;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

struct KeyLine {
    const char* key;
    const char* action;
};

// Drawn from top to bottom in this order. Another row needs a check of kHeight, and a longer key a
// check of the column gap in HelpOverlay.
constexpr KeyLine kKeyLines[] = {
    {"ESC", "CLOSE THE SCREENSAVER"}, {"SPACE", "SHOW OR HIDE THE SETTINGS"},
    {"F1", "SHOW OR HIDE THIS HELP"}, {"T", "SHOW OR HIDE THE STATUS TEXT"},
    {"MOUSE", "DRAG TO LOOK AROUND"}, {"CLICK", "HIDE THIS HELP"},
};

tools::ArgbImage HelpOverlay() {
    using tools::TinyFont;
    tools::ArgbImage image(kWidth, kHeight, kBackground);
    for (uint32_t x = 0; x < kWidth; ++x) {
        // The border is three pixels thick. Counting t inward from both edges gives rows 0 to 2
        // and 247 to 245.
        for (uint32_t t = 0; t < 3; ++t) {
            image.At(x, t) = kBorder;
            image.At(x, kHeight - 1 - t) = kBorder;
        }
    }
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t t = 0; t < 3; ++t) {
            image.At(t, y) = kBorder;
            image.At(kWidth - 1 - t, y) = kBorder;
        }
    }
    const std::string title = "PELAGON - KEYS";
    const int titleScale = 3;
    // Half of the width left over goes on each side of the title. The cast keeps the subtraction
    // signed, like TextWidth's result.
    TinyFont::Draw(image, (static_cast<int>(kWidth) - TinyFont::TextWidth(title, titleScale)) / 2,
                   18, title, titleScale, kTitleColour);
    const int scale = 2;
    const int keyColumn = 48;
    // Eight character steps to the right of the keys. The longest keys, "SPACE" and "MOUSE", take
    // five, which leaves a gap of three.
    const int actionColumn = keyColumn + 8 * TinyFont::kAdvance * scale;
    // Six rows, 28 pixels apart, start at 64 and end with one at 204, clear of the bottom border
    // that begins at 245.
    int y = 64;
    for (const KeyLine& line : kKeyLines) {
        TinyFont::Draw(image, keyColumn, y, line.key, scale, kKeyColour);
        TinyFont::Draw(image, actionColumn, y, line.action, scale, kTextColour);
        y += 28;
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [content folder]\n", argv[0]);
        return 2;
    }
    tools::PackageWriter pack("System");
    // The image is packed as 32-bit so that the panel's alpha survives.
    if (!pack.Add("F1.tga", tools::WriteTga(HelpOverlay(), 32))) {
        std::fprintf(stderr, "System: cannot add F1.tga\n");
        return 1;
    }
    const std::string target = (std::filesystem::path(argv[1]) / "System.rsp").string();
    if (!pack.WriteFile(target)) {
        std::fprintf(stderr, "System: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
