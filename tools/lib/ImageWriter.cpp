/*
 * Encodes an ARGB picture in memory as a TGA, BMP or DDS file and returns the bytes. Each writer
 * emits its header field by field through the little-endian Put helpers, then the pixels, so the
 * order of the calls is the file layout. TGA and BMP share one pixel routine and walk the rows
 * from the last to the first, while DDS keeps them top-down and leaves format conversion and mip
 * filtering to LoadPixels. The functions share no state apart from a constant table of DDS
 * formats.
 */
#include "lib/ImageWriter.h"

#include "platform/gfx/PixelFormats.h"
#include "platform/xfile/PixelLoad.h"

#include <algorithm>
#include <cstring>

namespace tools {

namespace {

namespace xf = platform::xfile;

// Keeps just the low eight bits, so callers can pass a shifted value without masking it first.
void Put8(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
}
// Low byte first, so 0x1234 is stored as 34 12; Put32 builds on this and keeps the same order.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

// Bytes of one pixel as TGA and BMP store it: blue, green, red, then alpha for 32 bits.
void PutPixel(std::vector<uint8_t>& out, uint32_t argb, int bits) {
    Put8(out, argb);
    Put8(out, argb >> 8);
    Put8(out, argb >> 16);
    if (bits == 32) {
        Put8(out, argb >> 24);
    }
}

// Run-length packets of one row: runs of 2 or more equal pixels, raw packets otherwise.
void PutPackedRow(std::vector<uint8_t>& out, const uint32_t* row, uint32_t width, int bits) {
    // At 24 bits the alpha byte is never written, so it must not take part in comparisons: pixels
    // that differ in alpha alone still form one run.
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    uint32_t x = 0;
    while (x < width) {
        uint32_t run = 1;
        // A packet holds at most 128 pixels because its length, less one, has to fit in seven
        // bits. Stopping at the row's width keeps packets from crossing into the next row.
        while (x + run < width && run < 128 && (row[x + run] & mask) == (row[x] & mask)) {
            ++run;
        }
        if (run >= 2) {
            // The top bit marks a run. The row A A B C C becomes 81 A, 00 B, 81 C: a run of two,
            // one raw pixel, a run of two.
            Put8(out, 0x80u | (run - 1u));
            PutPixel(out, row[x], bits);
            x += run;
            continue;
        }
        // The run search has just failed, so the pixel at x differs from its neighbour or ends the
        // row and belongs to the raw packet in either case.
        uint32_t raw = 1;
        // Stops before a pixel that equals the one after it, leaving that pair to start a run. The
        // row's last pixel has no successor to compare with and joins the packet.
        while (x + raw < width && raw < 128 &&
               (x + raw + 1 >= width || (row[x + raw] & mask) != (row[x + raw + 1] & mask))) {
            ++raw;
        }
        Put8(out, raw - 1u);
        for (uint32_t i = 0; i < raw; ++i) {
            PutPixel(out, row[x + i], bits);
        }
        x += raw;
    }
}

// Links a writer format to the platform's format number and to the bit count and channel masks of
// the DDS header. Block-compressed formats leave the masks at zero, since their header carries a
// four-character code instead.
struct DdsLayout {
    DdsFormat format;
    platform::gfx::Format number;
    uint32_t bits, red, green, blue, alpha;
};

// WriteDds dereferences its search result directly, so each DdsFormat value needs a row here.
const DdsLayout kDdsLayouts[] = {
    {DdsFormat::kA8R8G8B8, platform::gfx::FmtA8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
    {DdsFormat::kX8R8G8B8, platform::gfx::FmtX8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {DdsFormat::kR5G6B5, platform::gfx::FmtR5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0},
    {DdsFormat::kA4R4G4B4, platform::gfx::FmtA4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {DdsFormat::kDxt1, platform::gfx::FmtDxt1, 0, 0, 0, 0, 0},
    {DdsFormat::kDxt3, platform::gfx::FmtDxt3, 0, 0, 0, 0, 0},
    {DdsFormat::kDxt5, platform::gfx::FmtDxt5, 0, 0, 0, 0, 0},
};

} // namespace

std::vector<uint8_t> WriteTga(const ArgbImage& image, int bits, bool runLength) {
    std::vector<uint8_t> out;
    Put8(out, 0);                    // id length
    Put8(out, 0);                    // no colour map
    Put8(out, runLength ? 10u : 2u); // true colour
    Put16(out, 0);
    Put16(out, 0);
    Put8(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, image.width);
    Put16(out, image.height);
    Put8(out, static_cast<uint32_t>(bits));
    Put8(out, bits == 32 ? 8u : 0u); // alpha bits; origin bottom-left
    // The decrement sits in the condition because y is unsigned: the body sees height - 1 down to
    // 0, and a height of zero skips the loop.
    for (uint32_t y = image.height; y-- > 0;) {
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
        if (runLength) {
            PutPackedRow(out, row, image.width, bits);
            continue;
        }
        for (uint32_t x = 0; x < image.width; ++x) {
            PutPixel(out, row[x], bits);
        }
    }
    return out;
}

std::vector<uint8_t> WriteBmp(const ArgbImage& image, int bits) {
    // BMP rows are padded to a multiple of four bytes. Three pixels at 24 bits are 72 bits: (72 +
    // 31) / 32 gives 3 words, so 12 bytes for 9 bytes of colour.
    const uint32_t stride = ((image.width * static_cast<uint32_t>(bits) + 31u) / 32u) * 4u;
    const uint32_t dataSize = stride * image.height;
    std::vector<uint8_t> out;
    Put8(out, 'B');
    Put8(out, 'M');
    // Pixels begin after 54 bytes, the 14-byte file header plus the 40-byte info header. The same
    // offset is written again below.
    Put32(out, 54u + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, image.width);
    Put32(out, image.height);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, 0); // uncompressed
    Put32(out, dataSize);
    Put32(out, 2835); // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (uint32_t y = image.height; y-- > 0;) {
        const size_t start = out.size();
        for (uint32_t x = 0; x < image.width; ++x) {
            PutPixel(out, image.At(x, y), bits);
        }
        // Fills the row up to the stride with zeros; at 32 bits there is nothing to fill.
        out.resize(start + stride, 0);
    }
    return out;
}

std::vector<uint8_t> WriteDds(const ArgbImage& image, DdsFormat format, bool mips) {
    const DdsLayout& layout =
        *std::find_if(std::begin(kDdsLayouts), std::end(kDdsLayouts),
                      [format](const DdsLayout& l) { return l.format == format; });
    const bool blocks = platform::gfx::IsBlockCompressed(layout.number);
    uint32_t levels = 1;
    if (mips) {
        // Counts halvings of the longer side until it reaches 1. An 8x2 picture gets four levels:
        // 8x2, 4x1, 2x1 and 1x1.
        for (uint32_t side = std::max(image.width, image.height); side > 1; side >>= 1) {
            ++levels;
        }
    }
    std::vector<uint8_t> out;
    Put32(out, platform::MakeFourCc('D', 'D', 'S', ' '));
    Put32(out, 124);
    // Caps, height, width, pixel format; pitch or linear size; mip count.
    Put32(out, 0x1007u | (blocks ? 0x80000u : 0x8u) | (mips ? 0x20000u : 0u));
    Put32(out, image.height);
    Put32(out, image.width);
    // Block formats give the byte size of the whole top level here, the others the bytes of one
    // row.
    Put32(out,
          static_cast<uint32_t>(blocks ? platform::gfx::TightRowBytes(layout.number, image.width) *
                                             platform::gfx::RowCount(layout.number, image.height)
                                       : platform::gfx::TightRowBytes(layout.number, image.width)));
    Put32(out, 0);
    Put32(out, mips ? levels : 0u);
    // Eleven reserved words, which bring the pixel format block to its fixed place in the 124-byte
    // header.
    out.resize(out.size() + 11 * 4, 0);
    Put32(out, 32);
    if (blocks) {
        Put32(out, 0x4); // four-character code
        Put32(out, layout.number);
        out.resize(out.size() + 5 * 4, 0);
    } else {
        Put32(out, 0x40u | (layout.alpha ? 0x1u : 0u));
        Put32(out, 0);
        Put32(out, layout.bits);
        Put32(out, layout.red);
        Put32(out, layout.green);
        Put32(out, layout.blue);
        Put32(out, layout.alpha);
    }
    Put32(out, 0x1000u | (mips ? 0x400008u : 0u)); // texture, complex mip chain
    out.resize(out.size() + 4 * 4, 0);

    // Level 0 from the picture, each further level box-filtered from the one above it.
    std::vector<uint32_t> above = image.pixels;
    uint32_t w = image.width;
    uint32_t h = image.height;
    for (uint32_t i = 0; i < levels; ++i) {
        if (i > 0) {
            // The shorter side reaches 1 first and has to stay there while the longer one goes on
            // halving.
            const uint32_t nw = std::max(1u, w / 2);
            const uint32_t nh = std::max(1u, h / 2);
            std::vector<uint32_t> next(static_cast<size_t>(nw) * nh);
            xf::LoadPixels({platform::gfx::FmtA8R8G8B8, nw, nh, nw * 4u,
                            reinterpret_cast<uint8_t*>(next.data())},
                           nullptr,
                           {platform::gfx::FmtA8R8G8B8, w, h, w * 4u,
                            reinterpret_cast<const uint8_t*>(above.data())},
                           nullptr, xf::kFilterBox, 0);
            // The chain is filtered in 8-bit ARGB and converted only on output, so the losses of a
            // 16-bit or block format do not build up from level to level.
            above.swap(next);
            w = nw;
            h = nh;
        }
        // For block formats pitch and row count are in rows of blocks, so a level smaller than one
        // block still takes up a whole one.
        const size_t pitch = platform::gfx::TightRowBytes(layout.number, w);
        std::vector<uint8_t> level(pitch * platform::gfx::RowCount(layout.number, h));
        xf::LoadPixels({layout.number, w, h, pitch, level.data()}, nullptr,
                       {platform::gfx::FmtA8R8G8B8, w, h, w * 4u,
                        reinterpret_cast<const uint8_t*>(above.data())},
                       nullptr, xf::kFilterNone, 0);
        out.insert(out.end(), level.begin(), level.end());
    }
    return out;
}

} // namespace tools
