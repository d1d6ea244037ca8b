#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::xfile {

// Surface formats by their well-known numbers (the numbers files and settings store).
// Block-compressed formats are four-character codes.
using FormatNumber = uint32_t;

constexpr FormatNumber MakeFourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr FormatNumber kFormatUnknown = 0;
constexpr FormatNumber kFormatR8G8B8 = 20;
constexpr FormatNumber kFormatA8R8G8B8 = 21;
constexpr FormatNumber kFormatX8R8G8B8 = 22;
constexpr FormatNumber kFormatR5G6B5 = 23;
constexpr FormatNumber kFormatX1R5G5B5 = 24;
constexpr FormatNumber kFormatA1R5G5B5 = 25;
constexpr FormatNumber kFormatA4R4G4B4 = 26;
constexpr FormatNumber kFormatA8 = 28;
constexpr FormatNumber kFormatX4R4G4B4 = 30;
constexpr FormatNumber kFormatA8B8G8R8 = 32;
constexpr FormatNumber kFormatX8B8G8R8 = 33;
constexpr FormatNumber kFormatP8 = 41;
constexpr FormatNumber kFormatL8 = 50;
constexpr FormatNumber kFormatA8L8 = 51;
constexpr FormatNumber kFormatDxt1 = MakeFourCc('D', 'X', 'T', '1');
constexpr FormatNumber kFormatDxt2 = MakeFourCc('D', 'X', 'T', '2');
constexpr FormatNumber kFormatDxt3 = MakeFourCc('D', 'X', 'T', '3');
constexpr FormatNumber kFormatDxt4 = MakeFourCc('D', 'X', 'T', '4');
constexpr FormatNumber kFormatDxt5 = MakeFourCc('D', 'X', 'T', '5');

// Channel layout of a format whose pixels the image code can read or write. Channels are
// bit fields of a little-endian pixel of bitsPerPixel bits; a channel of 0 bits is absent
// (alpha then reads as 255). Luminance formats carry grey in the red field.
struct PixelLayout {
    FormatNumber format = kFormatUnknown;
    uint32_t bitsPerPixel = 0;
    uint8_t alphaBits = 0, alphaShift = 0;
    uint8_t redBits = 0, redShift = 0;
    uint8_t greenBits = 0, greenShift = 0;
    uint8_t blueBits = 0, blueShift = 0;
    bool luminance = false;
};

// Layout of an uncompressed format, or null for a block-compressed or unknown format.
const PixelLayout* FindPixelLayout(FormatNumber format);

// True for DXT1 to DXT5.
bool IsBlockFormat(FormatNumber format);
// Bytes per 4x4 block: 8 for DXT1, 16 for DXT2 to DXT5, 0 otherwise.
uint32_t BlockBytes(FormatNumber format);
// True when the image code can read (and write) pixels of this format.
bool IsKnownFormat(FormatNumber format);

// Bytes of one tightly packed row (of 4-row block lines for block formats); 0 when unknown.
size_t TightRowBytes(FormatNumber format, uint32_t width);
// Number of rows (block lines for block formats) in a surface of this height.
uint32_t RowCount(FormatNumber format, uint32_t height);

// Pixels are exchanged as 32-bit A8R8G8B8 values (alpha in the top byte).
uint32_t ReadPixel(const PixelLayout& layout, const uint8_t* pixel);
void WritePixel(const PixelLayout& layout, uint32_t argb, uint8_t* pixel);

} // namespace platform::xfile
