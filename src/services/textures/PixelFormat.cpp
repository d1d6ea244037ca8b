/*
 * Answers bit-depth questions about Direct3D pixel formats from four tables, one per query, with 0
 * for a format its table lacks. FormatRowPitch builds on the colour table, except for
 * block-compressed formats, which it sizes by itself.
 */
#include "services/textures/PixelFormat.h"

using namespace platform::gfx;

namespace {

struct FormatBits {
    Format format;
    uint32_t bits;
};

// Counts cover the whole pixel, alpha and unused bits included, because FormatRowPitch multiplies
// them by the width.
const FormatBits kColorBits[] = {
    {FmtA8R8G8B8, 32}, {FmtX8R8G8B8, 32}, {FmtA2B10G10R10, 32}, {FmtA2R10G10B10, 32},
    {FmtR8G8B8, 24},   {FmtR5G6B5, 16},   {FmtX1R5G5B5, 16},    {FmtA1R5G5B5, 16},
    {FmtA4R4G4B4, 16}, {FmtA8R3G3B2, 16}, {FmtX4R4G4B4, 16},    {FmtR3G3B2, 8},
};

const FormatBits kAlphaBits[] = {
    {FmtA8R8G8B8, 8}, {FmtA8R3G3B2, 8}, {FmtDxt5, 8},        {FmtA4R4G4B4, 4},
    {FmtDxt3, 4},     {FmtDxt4, 4},     {FmtA2B10G10R10, 2}, {FmtA2R10G10B10, 2},
    {FmtA1R5G5B5, 1}, {FmtDxt1, 1},     {FmtDxt2, 1},        {FmtA16B16G16R16, 16},
};

const FormatBits kDepthBits[] = {
    {FmtD32, 32},    {FmtD32FLockable, 32}, {FmtD24S8, 24}, {FmtD24X8, 24}, {FmtD24X4S4, 24},
    {FmtD24FS8, 24}, {FmtD16Lockable, 16},  {FmtD16, 16},   {FmtD15S1, 15},
};

const FormatBits kStencilBits[] = {
    {FmtD24S8, 8},
    {FmtD24FS8, 8},
    {FmtD24X4S4, 4},
    {FmtD15S1, 1},
};

template <size_t N> uint32_t Lookup(const FormatBits (&table)[N], Format format) {
    for (const FormatBits& entry : table) {
        if (entry.format == format) {
            return entry.bits;
        }
    }
    return 0;
}

} // namespace

uint32_t FormatColorBits(Format format) {
    return Lookup(kColorBits, format);
}
uint32_t FormatAlphaBits(Format format) {
    return Lookup(kAlphaBits, format);
}
uint32_t FormatDepthBits(Format format) {
    return Lookup(kDepthBits, format);
}
uint32_t FormatStencilBits(Format format) {
    return Lookup(kStencilBits, format);
}

uint32_t FormatRowPitch(Format format, uint32_t width) {
    bool blocks16 =
        format == FmtDxt2 || format == FmtDxt3 || format == FmtDxt4 || format == FmtDxt5;
    if (format == FmtDxt1 || blocks16) {
        // Rows are counted in blocks 4 pixels wide, rounded up: width 5 gives 2 blocks, so 16
        // bytes for DXT1 and 32 for the others. Width 0 still takes one block.
        uint32_t blocks = (width + 3) / 4;
        blocks = blocks < 1 ? 1 : blocks;
        return blocks * (format == FmtDxt1 ? 8 : 16);
    }
    // Rounds up to whole 4-byte units: 24 bits at width 5 give (120 + 31) / 8 = 18, masked to 16.
    // The product is formed in 64 bits so that a large width cannot overflow it.
    uint64_t bytes = (uint64_t{FormatColorBits(format)} * width + 31) / 8;
    return static_cast<uint32_t>(bytes & ~uint64_t{3});
}
