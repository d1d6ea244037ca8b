// DirectDraw surface files holding one 2D texture with its mip levels: DXT1 to DXT5, and
// uncompressed RGB, luminance and alpha layouts that match a known format. Cube maps, volume
// textures and the extended header are refused.

#include "platform/xfile/ImageReaders.h"

namespace platform::xfile::detail {

namespace {

constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kFlagMipCount = 0x20000;
// The kPixel values are bits of the pixel format's flags word. They decide whether the
// four-character code or the channel masks describe the pixels.
constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelAlpha = 0x2;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

// The bits of one channel within a pixel: 5 bits at shift 11 give 31 << 11 = 0xF800. The 64-bit
// shift keeps a width of 32 well defined, and a channel of no bits gives 0.
uint32_t Mask(uint8_t bits, uint8_t shift) {
    return bits == 0 ? 0u : static_cast<uint32_t>(((uint64_t{1} << bits) - 1u) << shift);
}

// Finds the known format whose bit count and channel masks equal the file's, or FmtUnknown when
// none matches exactly. A 32-bit file with the usual red, green and blue masks but alpha 0 passes
// over A8R8G8B8 and ends at X8R8G8B8.
gfx::Format FormatForLayout(uint32_t flags, uint32_t bitCount, uint32_t red, uint32_t green,
                            uint32_t blue, uint32_t alpha) {
    static const gfx::Format kCandidates[] = {
        gfx::FmtA8R8G8B8, gfx::FmtX8R8G8B8, gfx::FmtA8B8G8R8, gfx::FmtX8B8G8R8, gfx::FmtR8G8B8,
        gfx::FmtR5G6B5,   gfx::FmtA1R5G5B5, gfx::FmtX1R5G5B5, gfx::FmtA4R4G4B4, gfx::FmtX4R4G4B4,
        gfx::FmtL8,       gfx::FmtA8L8,     gfx::FmtA8};
    const bool luminance = (flags & kPixelLuminance) != 0;
    // Without an alpha flag the alpha mask has no meaning, so a leftover value there must not
    // spoil the match.
    if (!(flags & (kPixelAlphaPixels | kPixelAlpha))) {
        alpha = 0;
    }
    for (gfx::Format candidate : kCandidates) {
        const gfx::PixelLayout* l = gfx::FindPixelLayout(candidate);
        // Luminance formats are compared by the red mask alone; the file's green and blue masks
        // are ignored for them.
        if (l->bitsPerPixel == bitCount && l->luminance == luminance &&
            Mask(l->redBits, l->redShift) == red &&
            (luminance || (Mask(l->greenBits, l->greenShift) == green &&
                           Mask(l->blueBits, l->blueShift) == blue)) &&
            Mask(l->alphaBits, l->alphaShift) == alpha) {
            return candidate;
        }
    }
    return gfx::FmtUnknown;
}

} // namespace

HResult ReadDds(const uint8_t* data, size_t size, ImageInfo* info, Image* image) {
    // The fields are read in file order without single checks. A short file makes the reads yield
    // 0 and is caught by the one ok() test below. The reads take 4 + 124 bytes, which leaves the
    // cursor on the first pixel.
    ByteReader r(data, size);
    r.U32(); // "DDS "
    const uint32_t headerSize = r.U32();
    const uint32_t flags = r.U32();
    const uint32_t height = r.U32();
    const uint32_t width = r.U32();
    r.U32(); // Pitch or linear size: recomputed from the format.
    r.U32(); // Depth.
    const uint32_t mipCount = r.U32();
    r.Bytes(11 * 4);
    const uint32_t pixelFormatSize = r.U32();
    const uint32_t pixelFlags = r.U32();
    const uint32_t fourCc = r.U32();
    const uint32_t bitCount = r.U32();
    const uint32_t red = r.U32();
    const uint32_t green = r.U32();
    const uint32_t blue = r.U32();
    const uint32_t alpha = r.U32();
    r.U32(); // Caps.
    const uint32_t caps2 = r.U32();
    r.Bytes(3 * 4);
    if (!r.ok() || headerSize != kHeaderSize || pixelFormatSize != kPixelFormatSize ||
        (caps2 & (kCaps2CubeMap | kCaps2Volume)) || width == 0 || height == 0 ||
        width > kMaxImageSide || height > kMaxImageSide) {
        return kInvalidData;
    }
    gfx::Format format = gfx::FmtUnknown;
    if (pixelFlags & kPixelFourCc) {
        // A four-character code is the format's number.
        const gfx::Format coded = static_cast<gfx::Format>(fourCc);
        if (gfx::IsKnownFormat(coded)) {
            format = coded;
        }
    } else if (pixelFlags & (kPixelRgb | kPixelLuminance | kPixelAlpha)) {
        format = FormatForLayout(pixelFlags, bitCount, red, green, blue, alpha);
    }
    if (format == gfx::FmtUnknown) {
        return kInvalidData;
    }
    // Levels down to 1x1, counted on the longer side: 256x64 gives 9. A larger count in the file
    // is cut to this.
    uint32_t fullChain = 1;
    for (uint32_t side = width > height ? width : height; side > 1; side >>= 1) {
        ++fullChain;
    }
    uint32_t levels = (flags & kFlagMipCount) && mipCount > 0 ? mipCount : 1u;
    if (levels > fullChain) {
        levels = fullChain;
    }
    // Sums the tight size of the levels, with sides never below 1. An 8x2 A8R8G8B8 image with 4
    // levels takes 64 + 16 + 8 + 4 = 92 bytes.
    size_t total = 0;
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i) {
        total += gfx::TightRowBytes(format, w) * gfx::RowCount(format, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // This check also runs when only the header is wanted. It comes before info is written, and it
    // guarantees that Bytes() in the copy loop below never returns null.
    if (r.remaining() < total) {
        return kInvalidData;
    }
    *info = MakeInfo(width, height, levels, format, ImageFileFormat::Dds);
    if (image == nullptr) {
        return kOk;
    }
    image->pixelFormat = format;
    image->levels.clear();
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i) {
        ImageLevel level = MakeLevel(format, w, h);
        std::memcpy(level.bytes.data(), r.Bytes(level.bytes.size()), level.bytes.size());
        image->levels.push_back(std::move(level));
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return kOk;
}

} // namespace platform::xfile::detail
