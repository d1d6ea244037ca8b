// Truevision TGA files: without colour map the image types 2 (true colour), 3 (grey), 10 and
// 11 (their run-length forms); with colour map the types 1 (colour-mapped) and 9 (its
// run-length form). Every other combination is refused.

#include "platform/xfile/ImageReaders.h"

namespace platform::xfile::detail {

namespace {

// When this descriptor bit is set the first stored row is the top one; when clear, rows run from
// the bottom up. The next bit does the same for columns, and ReadTga undoes both while copying.
constexpr uint32_t kOriginTop = 0x20;
constexpr uint32_t kOriginRight = 0x10;

struct TgaHeader {
    uint32_t idLength = 0;
    uint32_t colourMapType = 0;
    uint32_t imageType = 0;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapEntryBits = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelBits = 0;
    uint32_t descriptor = 0;
};

bool Accepted(const TgaHeader& h) {
    if (h.colourMapType == 0) {
        return h.imageType == 2 || h.imageType == 3 || h.imageType == 10 || h.imageType == 11;
    }
    return h.colourMapType == 1 && (h.imageType == 1 || h.imageType == 9);
}

// Format of true-colour and grey pixels as the file stores them; unknown when unsupported.
gfx::Format StoredFormat(const TgaHeader& h) {
    // The run-length types differ from the plain ones by 8, so the mask folds 10 into 2 and 11
    // into 3. Colour-mapped types give 1 and end as unknown, which ReadTga replaces with a format
    // chosen from the map.
    const uint32_t base = h.imageType & 7u;
    if (base == 2) {
        switch (h.pixelBits) {
        case 32:
            return gfx::FmtA8R8G8B8;
        case 24:
            return gfx::FmtR8G8B8;
        case 16:
            // The low four descriptor bits count the alpha bits; with none, the top bit of a
            // 16-bit pixel carries no alpha.
            return (h.descriptor & 15u) ? gfx::FmtA1R5G5B5 : gfx::FmtX1R5G5B5;
        case 15:
            return gfx::FmtX1R5G5B5;
        default:
            return gfx::FmtUnknown;
        }
    }
    if (base == 3) {
        return h.pixelBits == 8 ? gfx::FmtL8 : h.pixelBits == 16 ? gfx::FmtA8L8 : gfx::FmtUnknown;
    }
    return gfx::FmtUnknown;
}

// Unlike StoredFormat, this takes a 16-bit entry as having alpha without consulting the
// descriptor.
gfx::Format MapEntryFormat(uint32_t bits) {
    switch (bits) {
    case 32:
        return gfx::FmtA8R8G8B8;
    case 24:
        return gfx::FmtR8G8B8;
    case 16:
        return gfx::FmtA1R5G5B5;
    case 15:
        return gfx::FmtX1R5G5B5;
    default:
        return gfx::FmtUnknown;
    }
}

// Expands run-length packets into count pixels of pixelBytes each; false when the data ends
// early or a packet runs past the last pixel.
bool Unpack(ByteReader& r, size_t count, uint32_t pixelBytes, std::vector<uint8_t>& out) {
    out.resize(count * pixelBytes);
    size_t done = 0;
    while (done < count) {
        const uint32_t packet = r.U8();
        // The low seven bits hold the length minus one, and the top bit marks a run: 0x83 is a run
        // of 4 pixels, 0x03 is 4 separate pixels.
        const size_t length = (packet & 0x7Fu) + 1u;
        if (!r.ok() || length > count - done) {
            return false;
        }
        const bool run = (packet & 0x80u) != 0;
        // A run stores one pixel that the loop repeats; a raw packet stores each of its pixels.
        const uint8_t* src = r.Bytes(run ? pixelBytes : length * pixelBytes);
        if (src == nullptr) {
            return false;
        }
        for (size_t i = 0; i < length; ++i) {
            std::memcpy(&out[(done + i) * pixelBytes], run ? src : src + i * pixelBytes,
                        pixelBytes);
        }
        done += length;
    }
    return true;
}

} // namespace

// Checks the header and the amount of data before it writes info, so a later failure in the pixels
// returns kInvalidData with info already filled. With a null image the pixels are not decoded.
HResult ReadTga(const uint8_t* data, size_t size, ImageInfo* info, Image* image) {
    ByteReader r(data, size);
    TgaHeader h;
    h.idLength = r.U8();
    h.colourMapType = r.U8();
    h.imageType = r.U8();
    h.mapFirst = r.U16();
    h.mapLength = r.U16();
    h.mapEntryBits = r.U8();
    r.U16(); // x origin
    r.U16(); // y origin
    h.width = r.U16();
    h.height = r.U16();
    h.pixelBits = r.U8();
    h.descriptor = r.U8();
    if (!r.ok() || !Accepted(h) || h.width == 0 || h.height == 0 || h.width > kMaxImageSide ||
        h.height > kMaxImageSide) {
        return kInvalidData;
    }
    const bool mapped = h.colourMapType == 1;
    const gfx::Format mapFormat = MapEntryFormat(h.mapEntryBits);
    gfx::Format stored = StoredFormat(h);
    if (mapped) {
        if (h.pixelBits != 8 || mapFormat == gfx::FmtUnknown || h.mapLength == 0) {
            return kInvalidData;
        }
        // Colour-mapped pixels are expanded to 32 bits here, keeping alpha when the map entries
        // have it.
        stored = mapFormat == gfx::FmtA8R8G8B8 || mapFormat == gfx::FmtA1R5G5B5 ? gfx::FmtA8R8G8B8
                                                                                : gfx::FmtX8R8G8B8;
    } else if (stored == gfx::FmtUnknown) {
        return kInvalidData;
    }
    // Steps over the identification field, since the colour map or the pixels follow it directly.
    r.Bytes(h.idLength);
    // Rounds up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2.
    const uint32_t mapEntryBytes = (h.mapEntryBits + 7u) / 8u;
    const uint8_t* map =
        mapped ? r.Bytes(static_cast<size_t>(mapEntryBytes) * h.mapLength) : nullptr;
    const uint32_t pixelBytes = (h.pixelBits + 7u) / 8u;
    const size_t pixelCount = static_cast<size_t>(h.width) * h.height;
    const bool packed = h.imageType >= 9;
    // A packet of one byte and a pixel gives at most 128 pixels, so packed data that could not
    // hold the image is refused before anything is allocated.
    if (!r.ok() || (!packed && r.remaining() < pixelCount * pixelBytes) ||
        (packed && r.remaining() / (1u + pixelBytes) * 128u < pixelCount)) {
        return kInvalidData;
    }
    *info = MakeInfo(h.width, h.height, 1, mapped ? gfx::FmtP8 : stored, ImageFileFormat::Tga);
    if (image == nullptr) {
        return kOk;
    }

    // Declared outside the branch because pixels may point into it until the copy below ends.
    std::vector<uint8_t> unpacked;
    const uint8_t* pixels = nullptr;
    if (packed) {
        if (!Unpack(r, pixelCount, pixelBytes, unpacked)) {
            return kInvalidData;
        }
        pixels = unpacked.data();
    } else {
        pixels = r.Bytes(pixelCount * pixelBytes);
    }
    const gfx::PixelLayout* mapLayout = mapped ? gfx::FindPixelLayout(mapFormat) : nullptr;
    ImageLevel level = MakeLevel(stored, h.width, h.height);
    const uint32_t storedBytes = mapped ? 4u : pixelBytes;
    for (uint32_t y = 0; y < h.height; ++y) {
        // Output rows run from the top. In a bottom-up image of height 4, row 0 comes from file
        // row 3.
        const uint32_t fileRow = (h.descriptor & kOriginTop) ? y : h.height - 1u - y;
        const uint8_t* src = pixels + static_cast<size_t>(fileRow) * h.width * pixelBytes;
        uint8_t* dst = level.bytes.data() + level.pitch * y;
        for (uint32_t x = 0; x < h.width; ++x) {
            const uint32_t fileColumn = (h.descriptor & kOriginRight) ? h.width - 1u - x : x;
            const uint8_t* p = src + static_cast<size_t>(fileColumn) * pixelBytes;
            if (!mapped) {
                std::memcpy(dst + static_cast<size_t>(x) * storedBytes, p, pixelBytes);
                continue;
            }
            // Indices count from mapFirst: with mapFirst 16 and mapLength 4, 16 to 19 are valid.
            // The first test keeps the unsigned subtraction from wrapping.
            if (*p < h.mapFirst || *p - h.mapFirst >= h.mapLength) {
                return kInvalidData;
            }
            const uint8_t* entry = map + static_cast<size_t>(*p - h.mapFirst) * mapEntryBytes;
            uint32_t argb = gfx::ReadPixel(*mapLayout, entry);
            // The map has no alpha in this case, so the top byte is set to opaque.
            if (stored == gfx::FmtX8R8G8B8) {
                argb |= 0xFF000000u;
            }
            StoreArgb(dst + 4u * x, argb);
        }
    }
    SetSingleLevel(image, stored, std::move(level));
    return kOk;
}

} // namespace platform::xfile::detail
