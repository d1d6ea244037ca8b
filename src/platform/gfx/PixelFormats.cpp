#include "platform/gfx/PixelFormats.h"

#include <cmath>
#include <cstring>

namespace platform::gfx {

namespace {

uint32_t Channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFF;
}

// Scales an 8-bit channel to n bits and back, rounding to nearest.
uint32_t To(uint32_t value, uint32_t bits) {
    return (value * ((1u << bits) - 1) + 127) / 255;
}
uint32_t From(uint32_t value, uint32_t bits) {
    return (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

void Store16(uint8_t* out, uint32_t v) {
    uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(out, &s, 2);
}

uint32_t Load16(const uint8_t* in) {
    uint16_t s = 0;
    std::memcpy(&s, in, 2);
    return s;
}

} // namespace

bool EncodePixel(Format format, uint32_t argb, uint8_t* out) {
    uint32_t a = Channel(argb, 24);
    uint32_t r = Channel(argb, 16);
    uint32_t g = Channel(argb, 8);
    uint32_t b = Channel(argb, 0);
    switch (format) {
    case FmtA8R8G8B8:
    case FmtX8R8G8B8:
        std::memcpy(out, &argb, 4);
        return true;
    case FmtR8G8B8:
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
        return true;
    case FmtR5G6B5:
        Store16(out, (To(r, 5) << 11) | (To(g, 6) << 5) | To(b, 5));
        return true;
    case FmtX1R5G5B5:
    case FmtA1R5G5B5:
        Store16(out, ((a >= 128 ? 1u : 0u) << 15) | (To(r, 5) << 10) | (To(g, 5) << 5) | To(b, 5));
        return true;
    case FmtA4R4G4B4:
        Store16(out, (To(a, 4) << 12) | (To(r, 4) << 8) | (To(g, 4) << 4) | To(b, 4));
        return true;
    case FmtR32F: {
        float f = static_cast<float>(r) / 255.0f;
        std::memcpy(out, &f, 4);
        return true;
    }
    default:
        return false;
    }
}

uint32_t DecodePixel(Format format, const uint8_t* in) {
    switch (format) {
    case FmtA8R8G8B8: {
        uint32_t v = 0;
        std::memcpy(&v, in, 4);
        return v;
    }
    case FmtX8R8G8B8: {
        uint32_t v = 0;
        std::memcpy(&v, in, 4);
        return v | 0xFF000000u;
    }
    case FmtR8G8B8:
        return ColorArgb(0xFF, in[2], in[1], in[0]);
    case FmtR5G6B5: {
        uint32_t v = Load16(in);
        return ColorArgb(0xFF, From(v >> 11, 5), From((v >> 5) & 0x3F, 6), From(v & 0x1F, 5));
    }
    case FmtX1R5G5B5:
    case FmtA1R5G5B5: {
        uint32_t v = Load16(in);
        uint32_t alpha = format == FmtX1R5G5B5 || (v & 0x8000) ? 0xFF : 0;
        return ColorArgb(alpha, From((v >> 10) & 0x1F, 5), From((v >> 5) & 0x1F, 5),
                         From(v & 0x1F, 5));
    }
    case FmtA4R4G4B4: {
        uint32_t v = Load16(in);
        return ColorArgb(From(v >> 12, 4), From((v >> 8) & 0xF, 4), From((v >> 4) & 0xF, 4),
                         From(v & 0xF, 4));
    }
    case FmtR32F: {
        float f = 0.0f;
        std::memcpy(&f, in, 4);
        float c = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        return ColorArgb(0xFF, static_cast<uint32_t>(std::lround(c * 255.0f)), 0xFF, 0xFF);
    }
    default:
        return 0;
    }
}

bool FillPixels(PixelStore& store, const Rect& rect, uint32_t argb) {
    uint8_t pixel[16] = {};
    if (!EncodePixel(store.format, argb, pixel)) {
        return false;
    }
    uint32_t bpp = BytesPerPixel(store.format);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = store.bytes.data() + static_cast<size_t>(y) * store.pitch;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            std::memcpy(row + static_cast<size_t>(x) * bpp, pixel, bpp);
        }
    }
    ++store.version;
    return true;
}

uint32_t StencilBitsOf(Format format) {
    switch (format) {
    case FmtD24S8:
    case FmtD24FS8:
        return 8;
    case FmtD24X4S4:
        return 4;
    case FmtD15S1:
        return 1;
    default:
        return 0;
    }
}

} // namespace platform::gfx
