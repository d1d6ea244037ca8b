/*
 * Keeps images as packed DIBs and reads, addresses and draws them. The free functions work out
 * sizes and addresses from the header bytes in the block on each call, so they also serve blocks
 * that no DibImage owns. LoadBmp and LoadTga let Create lay out a zeroed block and then fill in
 * the pixels, while Attach takes over a finished block. These four start with Release, so a
 * failure leaves an empty image and not the old one. Draw goes through DrawPart to StretchDib,
 * which relies on platform::DibView to check the block.
 */
#include "services/imaging/DibImage.h"

#include "platform/gdi/Blit.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dib.h"
#include "services/storage/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace {

// 72 dots per inch divided by 0.0254 metres per inch is 2834.6, rounded to 2835.
constexpr int32_t kPixelsPerMetre72Dpi = 2835;
constexpr uint16_t kBmpType = 0x4D42;
constexpr size_t kBmpFileHeaderSize = 14;

bool HasHeader(const PackedDib& dib) {
    return dib.size() >= platform::kBitmapInfoHeaderSize;
}

platform::BitmapInfoHeader HeaderOf(const PackedDib& dib) {
    return platform::LoadBitmapInfoHeader(dib.data());
}

// A negative width counts as 0, because the cast to unsigned would turn -1 into 4294967295 pixels.
uint32_t RowSizeOf(const platform::BitmapInfoHeader& header) {
    return platform::DibRowSize(header.bitCount, static_cast<uint32_t>(std::max(header.width, 0)));
}

// Negated in unsigned arithmetic, so even INT32_MIN, which has no positive int32_t, gives
// 2147483648 rows without overflow.
uint32_t RowsOf(const platform::BitmapInfoHeader& header) {
    return header.height < 0 ? 0u - static_cast<uint32_t>(header.height)
                             : static_cast<uint32_t>(header.height);
}

} // namespace

uint32_t DibImageSize(const PackedDib& dib) {
    if (!HasHeader(dib)) {
        return 0;
    }
    const platform::BitmapInfoHeader header = HeaderOf(dib);
    return RowSizeOf(header) * RowsOf(header);
}

uint32_t DibPaletteSize(const PackedDib& dib) {
    if (!HasHeader(dib)) {
        return 0;
    }
    return 4u * platform::DibPaletteEntries(HeaderOf(dib).bitCount);
}

// An 8-bit DIB has 40 + 4 x 256 = 1064 bytes before its pixels. A block of exactly that length
// still gives a non-null pointer, one past its end, so the result does not prove that a row is
// there.
const uint8_t* DibBits(const PackedDib& dib) {
    const size_t offset = platform::kBitmapInfoHeaderSize + DibPaletteSize(dib);
    if (!HasHeader(dib) || offset > dib.size()) {
        return nullptr;
    }
    return dib.data() + offset;
}

// The cast to const selects the other overload; without it this function would call itself.
uint8_t* DibBits(PackedDib& dib) {
    return const_cast<uint8_t*>(DibBits(static_cast<const PackedDib&>(dib)));
}

uint8_t* DibRowAddress(PackedDib& dib, int32_t row) {
    return const_cast<uint8_t*>(DibRowAddress(static_cast<const PackedDib&>(dib), row));
}

const uint8_t* DibRowAddress(const PackedDib& dib, int32_t row) {
    const uint8_t* bits = DibBits(dib);
    if (bits == nullptr) {
        return nullptr;
    }
    const platform::BitmapInfoHeader header = HeaderOf(dib);
    const uint32_t rows = RowsOf(header);
    if (row < 0 || static_cast<uint32_t>(row) >= rows) {
        return nullptr;
    }
    // With 10 rows, row 0 of a bottom-up DIB is stored row 9 and row 9 is stored row 0. In a
    // top-down DIB both numbers are the same.
    const uint32_t stored =
        header.height > 0 ? rows - 1u - static_cast<uint32_t>(row) : static_cast<uint32_t>(row);
    const size_t offset = static_cast<size_t>(RowSizeOf(header)) * stored;
    // The whole row must fit in what follows the header and palette. The subtraction cannot wrap,
    // since DibBits gave a pointer inside the block or at its end.
    if (offset + RowSizeOf(header) > dib.size() - static_cast<size_t>(bits - dib.data())) {
        return nullptr;
    }
    return bits + offset;
}

bool DrawDib(platform::Dc& dc, int32_t x, int32_t y, const PackedDib& dib) {
    const platform::DibView view(dib.data(), dib.size());
    return view.IsValid() &&
           platform::DrawDibRect(dc, platform::Rect{x, y, x + view.Width(), y + view.Height()},
                                 view, platform::Rect{0, 0, view.Width(), view.Height()});
}

bool StretchDib(platform::Dc& dc, const platform::Rect& destination, const PackedDib& dib,
                const platform::Rect* source) {
    const platform::DibView view(dib.data(), dib.size());
    if (!view.IsValid()) {
        return false;
    }
    const platform::Rect whole{0, 0, view.Width(), view.Height()};
    const platform::Rect& from = source != nullptr ? *source : whole;
    const int oldMode = dc.SetStretchBltMode(platform::kHalftone);
    const bool drawn = platform::DrawDibRect(dc, destination, view, from);
    dc.SetStretchBltMode(oldMode);
    return drawn;
}

uint32_t BlendColors(uint32_t destination, uint32_t source) {
    const uint32_t a = source >> 24;
    // The two early returns keep the ends exact: the shift below divides by 256 and not 255, so a
    // = 0 would otherwise turn a channel of 255 into 254.
    if (a == 0) {
        return destination;
    }
    if (a == 255) {
        return source;
    }
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFFu;
        const uint32_t d = (destination >> shift) & 0xFFu;
        // With s = 200, d = 100 and a = 128 the sum is 25600 + 12700 = 38300, and 38300 >> 8 =
        // 149.
        result |= (((s * a + d * (255u - a)) >> 8) & 0xFFu) << shift;
    }
    return result;
}

bool DibImage::Draw(platform::Dc& dc, int32_t x, int32_t y) const {
    return DrawPart(dc, x, y, 0, 0, width_, height_);
}

bool DibImage::DrawPart(platform::Dc& dc, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY,
                        int32_t width, int32_t height) const {
    const platform::Rect source{sourceX, sourceY, sourceX + width, sourceY + height};
    return StretchDib(dc, platform::Rect{x, y, x + width, y + height}, dib_, &source);
}

bool DibImage::Create(int32_t width, int32_t height, int32_t bits) {
    Release();
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    // These limits keep the sizes below within 32 bits: 16384 x 16384 pixels of 4 bytes are
    // 1073741824 bytes.
    if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        return false;
    }
    platform::BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(bits);
    header.sizeImage = RowSizeOf(header) * static_cast<uint32_t>(rows);
    header.xPelsPerMeter = kPixelsPerMetre72Dpi;
    header.yPelsPerMeter = kPixelsPerMetre72Dpi;
    header.clrUsed = platform::DibPaletteEntries(static_cast<uint32_t>(bits));
    dib_.assign(platform::kBitmapInfoHeaderSize + 4u * header.clrUsed + header.sizeImage, 0);
    platform::StoreBitmapInfoHeader(header, dib_.data());
    width_ = width;
    height_ = static_cast<int32_t>(rows);
    bits_ = bits;
    return true;
}

// The block is moved only after it has passed the check, so on failure the caller keeps its data.
// It must not be this image's own dib_, which Release empties before the view reads it.
bool DibImage::Attach(PackedDib&& dib) {
    Release();
    const platform::DibView view(dib.data(), dib.size());
    if (!view.IsValid()) {
        return false;
    }
    width_ = view.Width();
    height_ = view.Height();
    bits_ = static_cast<int32_t>(view.Bits());
    dib_ = std::move(dib);
    return true;
}

void DibImage::Release() {
    // clear alone would keep the memory allocated; shrink_to_fit asks for it to be given back.
    dib_.clear();
    dib_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
    bits_ = 0;
}

bool DibImage::LoadBmp(const char* path, int mode, const PackBlock* block) {
    Release();
    ByteStream stream;
    if (!stream.Open(path, mode, block)) {
        return false;
    }
    uint8_t fileHeader[kBmpFileHeaderSize] = {};
    if (stream.Read(fileHeader, sizeof(fileHeader)) != static_cast<int>(sizeof(fileHeader)) ||
        (fileHeader[0] | (fileHeader[1] << 8)) != kBmpType) {
        return false;
    }
    uint8_t infoHeader[platform::kBitmapInfoHeaderSize] = {};
    if (stream.Read(infoHeader, sizeof(infoHeader)) != static_cast<int>(sizeof(infoHeader))) {
        return false;
    }
    const platform::BitmapInfoHeader header = platform::LoadBitmapInfoHeader(infoHeader);
    if (header.size != platform::kBitmapInfoHeaderSize || header.compression != platform::kBiRgb) {
        return false;
    }
    // The palette and rows the header asks for must be in the stream before memory is set
    // aside for them (sides beyond kMaxSide are refused by Create).
    const uint64_t width = static_cast<uint64_t>(std::clamp<int32_t>(header.width, 0, kMaxSide));
    const uint64_t rows = std::min<uint64_t>(RowsOf(header), kMaxSide);
    // Computed in 64 bits so that large header values cannot wrap. A 24-bit row of 10 pixels takes
    // (240 + 31) / 32 x 4 = 32 bytes.
    const uint64_t needed = 4ull * platform::DibPaletteEntries(header.bitCount) +
                            (header.bitCount * width + 31u) / 32u * 4u * rows;
    const int64_t available = stream.Size() - stream.Tell();
    if (available < 0 || needed > static_cast<uint64_t>(available)) {
        return false;
    }
    // Width, height and bit count are all that is kept of the file's header; Create writes a new
    // one.
    if (!Create(header.width, header.height, header.bitCount)) {
        return false;
    }
    const size_t payload = dib_.size() - platform::kBitmapInfoHeaderSize;
    // Read takes an int, so a larger payload is refused before the cast. A short read must not
    // leave a half-filled image.
    if (payload > static_cast<size_t>(INT32_MAX) ||
        stream.Read(dib_.data() + platform::kBitmapInfoHeaderSize, static_cast<int>(payload)) !=
            static_cast<int>(payload)) {
        Release();
        return false;
    }
    return true;
}

bool DibImage::LoadTga(const char* path, int mode, const PackBlock* block) {
    Release();
    ByteStream stream;
    if (!stream.Open(path, mode, block)) {
        return false;
    }
    const std::unique_ptr<TgaImage> tga = stream.ReadTgaImage();
    // The pixel data must hold the whole image before the DIB is made, so a header alone
    // cannot set aside up to 1 GiB.
    const size_t imageBytes =
        size_t{4} * (tga ? tga->header.width : 0u) * (tga ? tga->header.height : 0u);
    // The null test comes first because the others read through tga, and Create comes last so that
    // it allocates only after they have passed.
    if (!tga || tga->header.imageType != 2 || tga->header.pixelDepth != 32 ||
        tga->pixels.size() < imageBytes || !Create(tga->header.width, tga->header.height, 32)) {
        Release();
        return false;
    }
    if (imageBytes > 0) {
        // One copy is enough, as 32-bit rows need no padding and there is no palette. The height
        // given to Create is positive, so the first row of the TGA pixels becomes the bottom row.
        std::memcpy(DibBits(dib_), tga->pixels.data(), imageBytes);
    }
    return true;
}
