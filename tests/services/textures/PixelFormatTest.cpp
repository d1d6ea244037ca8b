/*
 * Checks bit counts and row pitches of texture formats against tables of expected values.
 */
#include "services/textures/PixelFormat.h"

#include <gtest/gtest.h>

using namespace platform::gfx;

namespace {

TEST(PixelFormatTest, BitCountsFollowTheFormatTables) {
    struct Case {
        Format format;
        uint32_t color, alpha, depth, stencil;
    };
    // Colour bits span the whole pixel, with alpha and padding: FmtX8R8G8B8 and FmtA8R8G8B8 both
    // give 32. Block-compressed formats give 0 colour bits yet keep their alpha depth, 1, 4 or 8.
    const Case cases[] = {
        {FmtA8R8G8B8, 32, 8, 0, 0},    {FmtX8R8G8B8, 32, 0, 0, 0}, {FmtR8G8B8, 24, 0, 0, 0},
        {FmtR5G6B5, 16, 0, 0, 0},      {FmtA1R5G5B5, 16, 1, 0, 0}, {FmtA4R4G4B4, 16, 4, 0, 0},
        {FmtA2R10G10B10, 32, 2, 0, 0}, {FmtR3G3B2, 8, 0, 0, 0},    {FmtDxt1, 0, 1, 0, 0},
        {FmtDxt3, 0, 4, 0, 0},         {FmtDxt5, 0, 8, 0, 0},      {FmtA16B16G16R16, 0, 16, 0, 0},
        {FmtD32, 0, 0, 32, 0},         {FmtD24S8, 0, 0, 24, 8},    {FmtD24X4S4, 0, 0, 24, 4},
        {FmtD16, 0, 0, 16, 0},         {FmtD15S1, 0, 0, 15, 1},    {FmtR32F, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatColorBits(c.format), c.color) << c.format;
        EXPECT_EQ(FormatAlphaBits(c.format), c.alpha) << c.format;
        EXPECT_EQ(FormatDepthBits(c.format), c.depth) << c.format;
        EXPECT_EQ(FormatStencilBits(c.format), c.stencil) << c.format;
    }
}

TEST(PixelFormatTest, RowPitchCountsBlocksOrWholeWords) {
    struct Case {
        Format format;
        uint32_t width;
        uint32_t pitch;
    };
    // Compressed rows count 4-texel blocks, so FmtDxt1 at width 6 takes two blocks of 8 bytes, 16.
    // Other rows round up to 4 bytes: FmtR8G8B8 at width 3 is 9 bytes, giving 12.
    const Case cases[] = {{FmtDxt1, 2, 8},      {FmtDxt5, 8, 32},    {FmtDxt1, 6, 16},
                          {FmtA8R8G8B8, 3, 12}, {FmtR8G8B8, 3, 12},  {FmtR5G6B5, 3, 8},
                          {FmtR8G8B8, 1, 4},    {FmtA8R8G8B8, 0, 0}, {FmtUnknown, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRowPitch(c.format, c.width), c.pitch) << c.format << " " << c.width;
    }
}

} // namespace
