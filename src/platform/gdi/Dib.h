#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes of a BITMAPINFOHEADER, the header of a packed DIB and of a BMP file's info block.
constexpr size_t kBitmapInfoHeaderSize = 40;
// Compression of an uncompressed DIB (BI_RGB).
constexpr uint32_t kBiRgb = 0;

// A BITMAPINFOHEADER field by field. A positive height stores the rows bottom-up, a negative one
// top-down.
struct BitmapInfoHeader {
    uint32_t size = kBitmapInfoHeaderSize;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// The 40 header bytes at bytes (little-endian), and back.
BitmapInfoHeader LoadBitmapInfoHeader(const uint8_t* bytes);
void StoreBitmapInfoHeader(const BitmapInfoHeader& header, uint8_t* out);

// Bytes of one row of a DIB: rows are padded to a multiple of 4 bytes.
inline uint32_t DibRowSize(uint32_t bits, uint32_t width) {
    return static_cast<uint32_t>((static_cast<uint64_t>(bits) * width + 31) / 32 * 4);
}
// Palette entries (4 bytes each) that follow the header: 2^bits for 8 bits or fewer.
inline uint32_t DibPaletteEntries(uint32_t bits) {
    return bits <= 8 ? (1u << bits) : 0u;
}

// A read view of a packed DIB (header, palette, rows) of known size. Valid when the header is
// uncompressed with 1, 4, 8, 16, 24 or 32 bits and the block holds every row.
class DibView {
public:
    DibView(const uint8_t* dib, size_t size);

    bool IsValid() const { return valid_; }
    int32_t Width() const { return header_.width; }
    // Rows, whatever their order.
    int32_t Height() const { return header_.height < 0 ? -header_.height : header_.height; }
    uint32_t Bits() const { return header_.bitCount; }
    const BitmapInfoHeader& Header() const { return header_; }
    // The first byte of row y counted from the top.
    const uint8_t* Row(int32_t y) const;
    // The pixel at (x, y) from the top as 0xAARRGGBB: 32-bit pixels as stored, others with
    // alpha 0 (16 bits as 5-5-5, 8 bits or fewer through the palette).
    uint32_t Pixel(int32_t x, int32_t y) const;

private:
    BitmapInfoHeader header_;
    const uint8_t* palette_ = nullptr;
    const uint8_t* bits_ = nullptr;
    uint32_t rowSize_ = 0;
    bool valid_ = false;
};

} // namespace platform
