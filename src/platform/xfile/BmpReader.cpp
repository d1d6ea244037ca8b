// Windows bitmap files: core (12-byte) and info (40-byte and longer) headers; 1, 4 and 8-bit
// palette images and 16, 24 and 32-bit images, uncompressed or with bit-field masks.
// Run-length compressed bitmaps are refused.

#include "platform/xfile/ImageReaders.h"

namespace platform::xfile::detail {

namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// A mask of 0 means that the channel is absent.
struct Masks {
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// A bit-field mask as (shift, bits); false when its bits are not contiguous.
bool SplitMask(uint32_t mask, uint32_t& shift, uint32_t& bits) {
    shift = 0;
    bits = 0;
    // An absent channel is valid and has 0 bits. It must leave here, since the loop below would
    // never end on 0.
    if (mask == 0) {
        return true;
    }
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
    // Anything left over lies beyond a gap. 0x07E0 gives shift 5 and 6 bits; 0x0500 leaves a bit
    // behind and is refused.
    return mask == 0;
}

// The stored format whose layout the masks match exactly, or unknown.
gfx::Format FormatForMasks(uint32_t bitCount, const Masks& m) {
    struct Entry {
        uint32_t bits;
        Masks masks;
        gfx::Format format;
    };
    static const Entry kEntries[] = {
        {16, {0x7C00, 0x03E0, 0x001F, 0}, gfx::FmtX1R5G5B5},
        {16, {0x7C00, 0x03E0, 0x001F, 0x8000}, gfx::FmtA1R5G5B5},
        {16, {0xF800, 0x07E0, 0x001F, 0}, gfx::FmtR5G6B5},
        {16, {0x0F00, 0x00F0, 0x000F, 0xF000}, gfx::FmtA4R4G4B4},
        {16, {0x0F00, 0x00F0, 0x000F, 0}, gfx::FmtX4R4G4B4},
        {32, {0xFF0000, 0xFF00, 0xFF, 0}, gfx::FmtX8R8G8B8},
        {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, gfx::FmtA8R8G8B8},
        {32, {0xFF, 0xFF00, 0xFF0000, 0}, gfx::FmtX8B8G8R8},
        {32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, gfx::FmtA8B8G8R8},
    };
    for (const Entry& e : kEntries) {
        if (e.bits == bitCount && e.masks.red == m.red && e.masks.green == m.green &&
            e.masks.blue == m.blue && e.masks.alpha == m.alpha) {
            return e.format;
        }
    }
    return gfx::FmtUnknown;
}

// Scales a masked field to 0..255 with rounding, or returns absent when there is no mask. ReadBmp
// has checked the masks, so the result of SplitMask is not tested again.
uint32_t ScaleField(uint32_t value, uint32_t mask, uint32_t absent) {
    uint32_t shift = 0;
    uint32_t bits = 0;
    SplitMask(mask, shift, bits);
    if (bits == 0) {
        return absent;
    }
    // 64 bits are needed because a mask may cover all 32 bits, and the field is then multiplied by
    // 255. A 5-bit field of 16 gives (4080 + 15) / 31 = 132.
    const uint64_t max = (uint64_t{1} << bits) - 1u;
    const uint64_t field = (value & mask) >> shift;
    return static_cast<uint32_t>((field * 255u + max / 2u) / max);
}

} // namespace

HResult ReadBmp(const uint8_t* data, size_t size, ImageInfo* info, Image* image) {
    ByteReader r(data, size);
    r.U16(); // "BM"
    r.U32(); // File size; writers disagree about it, the other fields decide.
    r.U32();
    const uint32_t pixelOffset = r.U32();
    const uint32_t headerSize = r.U32();
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t bitCount = 0;
    uint32_t compression = kCompressionNone;
    uint32_t paletteCount = 0;
    uint32_t paletteEntryBytes = 4;
    Masks masks;
    // The core header has unsigned 16-bit sizes, so it cannot describe a top-down image, and its
    // palette entries have 3 bytes instead of 4.
    if (headerSize == 12) {
        width = r.U16();
        height = r.U16();
        planes = r.U16();
        bitCount = r.U16();
        paletteEntryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= size) {
        width = r.I32();
        height = r.I32();
        planes = r.U16();
        bitCount = r.U16();
        compression = r.U32();
        r.U32(); // Image size.
        r.U32();
        r.U32();
        paletteCount = r.U32();
        r.U32();
        // Headers of 52 bytes and more contain the masks. After a shorter one they follow as extra
        // fields, and only when the compression asks for them.
        const bool masksInHeader = headerSize >= 52;
        const bool masksAfterHeader = !masksInHeader && (compression == kCompressionBitFields ||
                                                         compression == kCompressionAlphaBitFields);
        if (masksInHeader || masksAfterHeader) {
            masks.red = r.U32();
            masks.green = r.U32();
            masks.blue = r.U32();
            if (headerSize >= 56 || compression == kCompressionAlphaBitFields) {
                masks.alpha = r.U32();
            }
        }
        if (masksInHeader) {
            // Skips the rest of a longer header, so that the reader stands at the palette; 14 is
            // the size of the file header before it.
            r.Seek(14u + headerSize);
        }
    } else {
        return kInvalidData;
    }
    // The header reads above are not tested one by one; this is where a truncated header is
    // caught.
    if (!r.ok() || planes != 1 || width <= 0 || height == 0) {
        return kInvalidData;
    }
    const bool topDown = height < 0;
    if (topDown) {
        // A negative height marks rows stored top first. The value is held in 64 bits, so even the
        // smallest 32-bit number can be negated.
        height = -height;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return kInvalidData;
    }
    const bool palette = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!palette && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return kInvalidData;
    }
    const bool withMasks =
        compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
    if (compression != kCompressionNone && !(withMasks && (bitCount == 16 || bitCount == 32))) {
        return kInvalidData;
    }
    // Masks found in a long header count only with a bit-field compression; otherwise the standard
    // layout for the depth replaces them.
    if (!withMasks) {
        masks =
            bitCount == 16 ? Masks{0x7C00, 0x03E0, 0x001F, 0} : Masks{0xFF0000, 0xFF00, 0xFF, 0};
    }
    uint32_t shift = 0;
    uint32_t bits = 0;
    for (uint32_t mask : {masks.red, masks.green, masks.blue, masks.alpha}) {
        // Gaps are refused, and so is a 16-bit image whose mask reaches beyond the 16 bits of a
        // pixel.
        if (!SplitMask(mask, shift, bits) || (bitCount == 16 && mask > 0xFFFFu)) {
            return kInvalidData;
        }
    }

    gfx::Format fileFormat = gfx::FmtR8G8B8;
    gfx::Format stored = gfx::FmtR8G8B8;
    // Rows are copied unchanged only when the file's layout is exactly the stored one; every
    // other layout is converted pixel by pixel through its masks.
    bool copyRows = !palette;
    if (palette) {
        // A count of 0 stands for the full palette, 16 entries at 4 bits.
        if (paletteCount == 0) {
            paletteCount = 1u << bitCount;
        }
        if (paletteCount > (1u << bitCount)) {
            return kInvalidData;
        }
        fileFormat = gfx::FmtP8;
        stored = gfx::FmtX8R8G8B8;
    } else if (bitCount != 24) {
        fileFormat = FormatForMasks(bitCount, masks);
        stored = fileFormat;
        if (fileFormat == gfx::FmtUnknown) {
            // No stored format has this layout, so the pixels are expanded to 32 bits. The
            // reported file format still tells whether the file had alpha.
            fileFormat = masks.alpha ? gfx::FmtA8R8G8B8 : gfx::FmtX8R8G8B8;
            stored = gfx::FmtA8R8G8B8;
            copyRows = false;
        }
    }

    // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes and take
    // 16.
    const uint64_t fileStride = ((static_cast<uint64_t>(width) * bitCount + 31u) / 32u) * 4u;
    // The offset is tested first, because size - pixelOffset would wrap around if it were larger.
    // After this test every row read below lies within the data.
    if (pixelOffset > size || fileStride * static_cast<uint64_t>(height) > size - pixelOffset) {
        return kInvalidData;
    }
    const uint8_t* colours = nullptr;
    if (palette) {
        // The palette directly follows the header and any masks, so the reader must not have moved
        // since.
        colours = r.Bytes(static_cast<size_t>(paletteCount) * paletteEntryBytes);
        if (colours == nullptr) {
            return kInvalidData;
        }
    }
    *info = MakeInfo(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, fileFormat,
                     ImageFileFormat::Bmp);
    // Without an image only the description is wanted; the headers, palette and data size have
    // been checked by then.
    if (image == nullptr) {
        return kOk;
    }

    ImageLevel level = MakeLevel(stored, info->width, info->height);
    const uint32_t bytesPerPixel = bitCount / 8u;
    for (uint32_t y = 0; y < info->height; ++y) {
        // Rows normally run bottom to top. In an image 3 rows high, output row 0 comes from file
        // row 2.
        const uint32_t fileRow = topDown ? y : info->height - 1u - y;
        const uint8_t* src = data + pixelOffset + fileStride * fileRow;
        uint8_t* dst = level.bytes.data() + level.pitch * y;
        if (copyRows) {
            std::memcpy(dst, src, level.pitch);
            continue;
        }
        for (uint32_t x = 0; x < info->width; ++x) {
            uint32_t argb = 0;
            if (palette) {
                const uint32_t perByte = 8u / bitCount;
                const uint32_t byte = src[x / perByte];
                // The leftmost pixel is in the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 0 shifts by 7.
                const uint32_t index =
                    (byte >> (8u - bitCount * (x % perByte + 1u))) & ((1u << bitCount) - 1u);
                // The palette may be shorter than the depth allows, so an index can point beyond
                // it. The image is still untouched at this point, but info has been filled.
                if (index >= paletteCount) {
                    return kInvalidData;
                }
                const uint8_t* c = colours + static_cast<size_t>(index) * paletteEntryBytes;
                // Palette entries are stored blue, green, red. A fourth byte, if present, is
                // ignored and the pixel is made opaque.
                argb = 0xFF000000u | (uint32_t{c[2]} << 16) | (uint32_t{c[1]} << 8) | c[0];
            } else {
                uint32_t value = 0;
                for (uint32_t i = 0; i < bytesPerPixel; ++i) {
                    value |= uint32_t{src[x * bytesPerPixel + i]} << (8u * i);
                }
                // A missing alpha channel counts as opaque, a missing colour channel as 0.
                argb = (ScaleField(value, masks.alpha, 255u) << 24) |
                       (ScaleField(value, masks.red, 0u) << 16) |
                       (ScaleField(value, masks.green, 0u) << 8) |
                       ScaleField(value, masks.blue, 0u);
            }
            StoreArgb(dst + 4u * x, argb);
        }
    }
    SetSingleLevel(image, stored, std::move(level));
    return kOk;
}

} // namespace platform::xfile::detail
