/*
 * Reads and writes the 40-byte bitmap header and gives bounds-checked access to the pixels of a
 * packed DIB in memory. The view checks the header and total size once, on construction, and
 * afterwards computes row addresses from the stored layout. It keeps pointers into the caller's
 * block instead of copying it, so that block must outlive the view.
 */
#include "platform/gdi/Dib.h"

#include "platform/base/LittleEndian.h"

namespace platform {

namespace {

bool IsDibBitCount(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// The reads advance through the bytes, so their order is the layout and must match the offsets in
// StoreBitmapInfoHeader. The caller must provide all 40 bytes.
BitmapInfoHeader LoadBitmapInfoHeader(const uint8_t* bytes) {
    BitmapInfoHeader header;
    ByteReader in(bytes, kBitmapInfoHeaderSize);
    header.size = in.U32();
    header.width = in.I32();
    header.height = in.I32();
    header.planes = static_cast<uint16_t>(in.U16());
    header.bitCount = static_cast<uint16_t>(in.U16());
    header.compression = in.U32();
    header.sizeImage = in.U32();
    header.xPelsPerMeter = in.I32();
    header.yPelsPerMeter = in.I32();
    header.clrUsed = in.U32();
    header.clrImportant = in.U32();
    return header;
}

void StoreBitmapInfoHeader(const BitmapInfoHeader& header, uint8_t* out) {
    StoreLe32(out, header.size);
    StoreLe32(out + 4, static_cast<uint32_t>(header.width));
    StoreLe32(out + 8, static_cast<uint32_t>(header.height));
    StoreLe16(out + 12, header.planes);
    StoreLe16(out + 14, header.bitCount);
    StoreLe32(out + 16, header.compression);
    StoreLe32(out + 20, header.sizeImage);
    StoreLe32(out + 24, static_cast<uint32_t>(header.xPelsPerMeter));
    StoreLe32(out + 28, static_cast<uint32_t>(header.yPelsPerMeter));
    StoreLe32(out + 32, header.clrUsed);
    StoreLe32(out + 36, header.clrImportant);
}

// valid_ is set only at the very end, so any early return leaves the view invalid, even though the
// header fields may already be loaded.
DibView::DibView(const uint8_t* dib, size_t size) {
    if (dib == nullptr || size < kBitmapInfoHeaderSize) {
        return;
    }
    header_ = LoadBitmapInfoHeader(dib);
    // INT32_MIN is refused because Height() negates negative heights and this one has no positive
    // counterpart.
    if (header_.size != kBitmapInfoHeaderSize || header_.compression != kBiRgb ||
        !IsDibBitCount(header_.bitCount) || header_.width <= 0 || header_.height == 0 ||
        header_.height == INT32_MIN) {
        return;
    }
    // Rows of 4 GiB or more (2^35 bits) would wrap the 32-bit row size.
    const uint64_t rowBits =
        static_cast<uint64_t>(header_.bitCount) * static_cast<uint32_t>(header_.width);
    if (rowBits + 31u >= (uint64_t{1} << 35)) {
        return;
    }
    rowSize_ = DibRowSize(header_.bitCount, static_cast<uint32_t>(header_.width));
    const uint64_t paletteBytes = 4ull * DibPaletteEntries(header_.bitCount);
    // For 8 bits, 10 pixels wide and 2 rows, this is 40 + 1024 + 12 * 2 = 1088 bytes.
    const uint64_t needed =
        kBitmapInfoHeaderSize + paletteBytes + static_cast<uint64_t>(rowSize_) * Height();
    if (needed > size) {
        return;
    }
    palette_ = dib + kBitmapInfoHeaderSize;
    bits_ = palette_ + paletteBytes;
    valid_ = true;
}

// Does not check y or validity itself; Pixel does so before calling. In a bottom-up DIB of 3 rows,
// y = 0 is stored row 2.
const uint8_t* DibView::Row(int32_t y) const {
    const int32_t stored = header_.height > 0 ? Height() - 1 - y : y;
    return bits_ + static_cast<size_t>(rowSize_) * static_cast<size_t>(stored);
}

uint32_t DibView::Pixel(int32_t x, int32_t y) const {
    if (!valid_ || x < 0 || y < 0 || x >= Width() || y >= Height()) {
        return 0;
    }
    const uint8_t* row = Row(y);
    switch (header_.bitCount) {
    case 32:
        return ByteReader(row + 4 * x, 4).U32();
    case 24:
        return static_cast<uint32_t>(row[3 * x]) | (static_cast<uint32_t>(row[3 * x + 1]) << 8) |
               (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    case 16: {
        const uint32_t v = ByteReader(row + 2 * x, 2).U16();
        const uint32_t r = (v >> 10) & 31u;
        const uint32_t g = (v >> 5) & 31u;
        const uint32_t b = v & 31u;
        // Repeating the top bits in the low ones stretches 5 bits over the full 8-bit range: 31
        // becomes 255 and 16 becomes 132.
        return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
    default: {
        const uint32_t bits = header_.bitCount;
        const uint32_t bitOffset = static_cast<uint32_t>(x) * bits;
        const uint32_t byte = row[bitOffset / 8];
        // The leftmost pixel sits in the highest bits of its byte. With 4 bits and x = 3,
        // bitOffset is 12, so byte 1 is read with shift 0, its low half.
        const uint32_t shift = 8 - bits - (bitOffset % 8);
        const uint32_t index = (byte >> shift) & ((1u << bits) - 1u);
        // The fourth byte of a palette entry is masked off so that it does not show up as alpha.
        return ByteReader(palette_ + 4 * index, 4).U32() & 0x00FFFFFFu;
    }
    }
}

} // namespace platform
