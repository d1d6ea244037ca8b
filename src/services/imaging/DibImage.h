#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PackBlock;

namespace platform {
class Dc;
struct Rect;
} // namespace platform

// A packed DIB: one block holding a 40-byte BITMAPINFOHEADER, the palette (2^bits four-byte
// entries for 8 bits or fewer) and the rows, bottom-up for a positive height, each row padded to
// a multiple of 4 bytes.
using PackedDib = std::vector<uint8_t>;

// Bytes of the rows: row size x |height|; 0 for a block too short for its header.
uint32_t DibImageSize(const PackedDib& dib);
// Bytes of the palette: 4 x 2^bits for 8 bits or fewer, else 0.
uint32_t DibPaletteSize(const PackedDib& dib);
// The first pixel byte (after header and palette); null for a block too short to hold it.
uint8_t* DibBits(PackedDib& dib);
const uint8_t* DibBits(const PackedDib& dib);
// Row r counted from the top (bottom-up DIBs: bits + row size x (height - r - 1); top-down
// ones: bits + row size x r); null outside the rows or the block.
uint8_t* DibRowAddress(PackedDib& dib, int32_t row);
const uint8_t* DibRowAddress(const PackedDib& dib, int32_t row);

// The whole DIB with its top-left at (x, y) of the DC.
bool DrawDib(platform::Dc& dc, int32_t x, int32_t y, const PackedDib& dib);
// The source rectangle (rows from the top; null: the whole DIB) into the destination
// rectangle: copied at the same size, else stretched in the halftone mode (the DC's mode is
// restored). False for an invalid DIB or a source rectangle outside it.
bool StretchDib(platform::Dc& dc, const platform::Rect& destination, const PackedDib& dib,
                const platform::Rect* source);

// A 32-bit pixel (0xAARRGGBB) of source alpha a over a destination: a = 0 keeps the
// destination, a = 255 gives the source, otherwise each of blue, green and red is
// (source x a + destination x (255 - a)) >> 8 and alpha is 0xFF.
uint32_t BlendColors(uint32_t destination, uint32_t source);

// A device-independent image held as a packed DIB, which it owns.
class DibImage {
public:
    // Largest width or height Create accepts.
    static constexpr int32_t kMaxSide = 16384;

    DibImage() = default;
    virtual ~DibImage() = default;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;
    DibImage(DibImage&&) = default;
    DibImage& operator=(DibImage&&) = default;

    // Replaces the image by a zeroed DIB {40, width, height, 1 plane, bits, BI_RGB, image size,
    // 72 dpi (2835 pixels per metre), colours used = palette entries}. A negative height makes a
    // top-down DIB. False (image empty) for a side of 0 or above kMaxSide or for a bit count
    // other than 1, 4, 8, 16, 24 or 32.
    bool Create(int32_t width, int32_t height, int32_t bits);
    // Takes over a packed DIB and reads its width, height and bit count; false (image empty)
    // when the block is not a complete uncompressed DIB.
    bool Attach(PackedDib&& dib);
    void Release();

    // A BMP file: mode 2 a disk file at path, mode 1 the block (a package entry). Reads the
    // 14-byte file header ("BM"), the 40-byte info header, the palette and the rows that follow
    // at once. False (image empty) for another type, another header size, compression, a size
    // Create refuses or a short file.
    bool LoadBmp(const char* path, int mode, const PackBlock* block = nullptr);
    // A 32-bit uncompressed TGA (image type 2): the pixel bytes go unchanged into a 32-bit DIB
    // of its size. False for any other TGA and for one whose pixel data is shorter than
    // width x height x 4 bytes (refused before the DIB is made).
    bool LoadTga(const char* path, int mode, const PackBlock* block = nullptr);

    // The whole image at (x, y), or the part (sourceX, sourceY, width, height) of it.
    bool Draw(platform::Dc& dc, int32_t x, int32_t y) const;
    bool DrawPart(platform::Dc& dc, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY,
                  int32_t width, int32_t height) const;

    bool IsEmpty() const { return dib_.empty(); }
    int32_t Width() const { return width_; }
    // Rows of the image (positive also for a top-down DIB).
    int32_t Height() const { return height_; }
    int32_t Bits() const { return bits_; }
    PackedDib& Dib() { return dib_; }
    const PackedDib& Dib() const { return dib_; }

protected:
    PackedDib dib_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bits_ = 0;
};
