/*
 * Converts single 4x4 DXT blocks to 16 ARGB pixels and back. DXT1 blocks are 8 bytes of colour;
 * the other formats put 8 bytes of alpha in front of the same kind of colour part. Encoder and
 * decoder build their palettes with the same two functions, so the encoder chooses each index
 * against the very values that decoding will yield. The order of the two stored endpoints selects
 * the palette mode, so they cannot be swapped without choosing the indices anew. No state is kept
 * between calls.
 */
#include "platform/xfile/BlockCompression.h"

#include "platform/base/LittleEndian.h"

#include <algorithm>
#include <cstdlib>

namespace platform::xfile {

namespace {

// Scales each field to 0..255 with rounding, and sets alpha to 255. A 5-bit 16 gives (16 * 255 +
// 15) / 31 = 132.
uint32_t Expand565(uint16_t c) {
    const uint32_t r = ((c >> 11) & 31u) * 255u;
    const uint32_t g = ((c >> 5) & 63u) * 255u;
    const uint32_t b = (c & 31u) * 255u;
    return 0xFF000000u | (((r + 15u) / 31u) << 16) | (((g + 31u) / 63u) << 8) | ((b + 15u) / 31u);
}

// The rounded inverse of Expand565; alpha is dropped. Red 132 gives (132 * 31 + 127) / 255 = 16
// again.
uint16_t Pack565(uint32_t argb) {
    const uint32_t r = ((argb >> 16) & 0xFFu) * 31u + 127u;
    const uint32_t g = ((argb >> 8) & 0xFFu) * 63u + 127u;
    const uint32_t b = (argb & 0xFFu) * 31u + 127u;
    return static_cast<uint16_t>(((r / 255u) << 11) | ((g / 255u) << 5) | (b / 255u));
}

uint32_t Channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

// Weighted mix of two opaque colours: (wa * a + wb * b) / (wa + wb) per channel.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t out = 0xFF000000u;
    const uint32_t total = wa + wb;
    for (int shift = 0; shift < 24; shift += 8) {
        // Half the total is added so that the division rounds to nearest: 255 and 0 with weights 2
        // and 1 give (510 + 1) / 3 = 170.
        const uint32_t c = (Channel(a, shift) * wa + Channel(b, shift) * wb + total / 2u) / total;
        out |= c << shift;
    }
    return out;
}

// Index 3 is a real colour only in the four-colour mode; in the other it is transparent black,
// with alpha 0.
void ColourPalette(uint16_t c0, uint16_t c1, bool fourColours, uint32_t palette[4]) {
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    if (fourColours) {
        palette[2] = Mix(palette[0], palette[1], 2, 1);
        palette[3] = Mix(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1);
        palette[3] = 0;
    }
}

// The order of the endpoints picks the mode. 255 and 0 give six steps between them, 219 down to
// 36. 0 and 255 give only four, 51, 102, 153 and 204, followed by fixed 0 and 255.
void AlphaPalette(uint32_t a0, uint32_t a1, uint32_t palette[8]) {
    palette[0] = a0;
    palette[1] = a1;
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) {
            palette[i + 1] = ((7u - i) * a0 + i * a1 + 3u) / 7u;
        }
    } else {
        for (uint32_t i = 1; i < 5; ++i) {
            palette[i + 1] = ((5u - i) * a0 + i * a1 + 2u) / 5u;
        }
        palette[6] = 0;
        palette[7] = 255;
    }
}

uint32_t Distance(uint32_t a, uint32_t b) {
    uint32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift));
        sum += static_cast<uint32_t>(d * d);
    }
    return sum;
}

void DecodeColour(const uint8_t* block, bool fourColours, uint32_t pixels[16]) {
    ByteReader colors(block, 4);
    const uint16_t c0 = static_cast<uint16_t>(colors.U16());
    const uint16_t c1 = static_cast<uint16_t>(colors.U16());
    uint32_t palette[4] = {};
    // DXT1 reads the mode from the endpoint order; the other formats pass true and use four
    // colours whatever the order.
    ColourPalette(c0, c1, fourColours || c0 > c1, palette);
    for (int i = 0; i < 16; ++i) {
        // Each row has one byte, with the leftmost pixel in the lowest two bits. Pixel 6 is in
        // block[5], shifted right by 4.
        const uint32_t index = (block[4 + i / 4] >> (2 * (i % 4))) & 3u;
        pixels[i] = palette[index];
    }
}

// Colour part of a block. With transparent set, pixels of alpha below 128 take index 3 of
// the three-colour mode.
void EncodeColour(const uint32_t pixels[16], bool allowTransparent, uint8_t* block) {
    bool transparent[16] = {};
    bool anyTransparent = false;
    // The limits start crossed, so lo stays above hi only if no opaque pixel was seen; the test
    // after the loop relies on that.
    uint32_t lo[3] = {255, 255, 255};
    uint32_t hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        transparent[i] = allowTransparent && (pixels[i] >> 24) < 128u;
        anyTransparent = anyTransparent || transparent[i];
        if (transparent[i]) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = Channel(pixels[i], 16 - 8 * c);
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    if (lo[0] > hi[0]) {
        // Every pixel is transparent.
        StoreLe16(block, 0);
        StoreLe16(block + 2, 0);
        for (int i = 0; i < 4; ++i) {
            block[4 + i] = 0xFF;
        }
        return;
    }
    // Pick the diagonal of the colour box that follows the colours: red and blue run
    // against green when their covariance with it is negative.
    int64_t mean[3] = {0, 0, 0};
    int count = 0;
    for (int i = 0; i < 16; ++i) {
        if (!transparent[i]) {
            for (int c = 0; c < 3; ++c) {
                // These are sums, not yet means. Below, each value is multiplied by count instead
                // of dividing the sum, which keeps the covariance exact in integers.
                mean[c] += Channel(pixels[i], 16 - 8 * c);
            }
            ++count;
        }
    }
    int64_t covRg = 0;
    int64_t covBg = 0;
    for (int i = 0; i < 16; ++i) {
        if (!transparent[i]) {
            const int64_t r = Channel(pixels[i], 16) * count - mean[0];
            const int64_t g = Channel(pixels[i], 8) * count - mean[1];
            const int64_t b = Channel(pixels[i], 0) * count - mean[2];
            covRg += r * g;
            covBg += b * g;
        }
    }
    // One red and one green pixel give a box from black to yellow, with negative covariance.
    // Swapping the red limits turns the endpoints into pure green and pure red, the colours really
    // present.
    if (covRg < 0) {
        std::swap(lo[0], hi[0]);
    }
    if (covBg < 0) {
        std::swap(lo[2], hi[2]);
    }
    const uint32_t high = 0xFF000000u | (hi[0] << 16) | (hi[1] << 8) | hi[2];
    const uint32_t low = 0xFF000000u | (lo[0] << 16) | (lo[1] << 8) | lo[2];
    uint16_t c0 = Pack565(high);
    uint16_t c1 = Pack565(low);
    const bool fourColours = !anyTransparent;
    // Four colours need c0 > c1 and the transparent mode needs c0 <= c1, because a DXT1 decoder
    // sees only this order.
    if (fourColours ? c0 < c1 : c0 > c1) {
        std::swap(c0, c1);
    }
    uint32_t palette[4] = {};
    ColourPalette(c0, c1, fourColours && c0 != c1, palette);
    // Equal endpoints fall into the three-colour mode. There index 3 is transparent, so opaque
    // pixels choose among the first three entries only.
    const uint32_t choices = (fourColours && c0 != c1) ? 4u : 3u;
    StoreLe16(block, c0);
    StoreLe16(block + 2, c1);
    for (int i = 0; i < 4; ++i) {
        block[4 + i] = 0;
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 3;
        if (!transparent[i]) {
            best = 0;
            for (uint32_t k = 1; k < choices; ++k) {
                if (Distance(pixels[i], palette[k]) < Distance(pixels[i], palette[best])) {
                    best = k;
                }
            }
        }
        block[4 + i / 4] = static_cast<uint8_t>(block[4 + i / 4] | (best << (2 * (i % 4))));
    }
}

// The maximum goes first, so unequal endpoints always select the eight-value palette.
void EncodeInterpolatedAlpha(const uint32_t pixels[16], uint8_t* block) {
    uint32_t a0 = 0;
    uint32_t a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, pixels[i] >> 24);
        a1 = std::min(a1, pixels[i] >> 24);
    }
    block[0] = static_cast<uint8_t>(a0);
    block[1] = static_cast<uint8_t>(a1);
    uint32_t palette[8] = {};
    AlphaPalette(a0, a1, palette);
    uint64_t bits = 0;
    // With equal endpoints all indices stay 0, which already gives the exact alpha.
    for (int i = 0; i < 16 && a0 != a1; ++i) {
        const int a = static_cast<int>(pixels[i] >> 24);
        uint64_t best = 0;
        for (uint64_t k = 1; k < 8; ++k) {
            if (std::abs(a - static_cast<int>(palette[k])) <
                std::abs(a - static_cast<int>(palette[best]))) {
                best = k;
            }
        }
        // The 3-bit indices are packed from the lowest bit up, 48 bits in all, and stored below as
        // six bytes, lowest first.
        bits |= best << (3 * i);
    }
    for (int i = 0; i < 6; ++i) {
        block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

} // namespace

void DecodeBlock(gfx::Format format, const uint8_t* block, uint32_t pixels[16]) {
    if (format == gfx::FmtDxt1) {
        DecodeColour(block, false, pixels);
        return;
    }
    DecodeColour(block + 8, true, pixels);
    uint32_t alpha[16] = {};
    if (format == gfx::FmtDxt2 || format == gfx::FmtDxt3) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15u;
            // 17 spreads 0..15 over the full range, as 15 * 17 = 255.
            alpha[i] = nibble * 17u;
        }
    } else {
        uint32_t palette[8] = {};
        AlphaPalette(block[0], block[1], palette);
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) {
            bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        }
        for (int i = 0; i < 16; ++i) {
            alpha[i] = palette[(bits >> (3 * i)) & 7u];
        }
    }
    for (int i = 0; i < 16; ++i) {
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | (alpha[i] << 24);
    }
}

void EncodeBlock(gfx::Format format, const uint32_t pixels[16], uint8_t* block) {
    if (format == gfx::FmtDxt1) {
        EncodeColour(pixels, true, block);
        return;
    }
    if (format == gfx::FmtDxt2 || format == gfx::FmtDxt3) {
        for (int i = 0; i < 8; ++i) {
            // Rounds to the nearest of 16 levels: alpha 128 gives (1920 + 127) / 255 = 8, which
            // decodes to 136. The even pixel takes the low nibble, as DecodeBlock expects.
            const uint32_t lo = ((pixels[2 * i] >> 24) * 15u + 127u) / 255u;
            const uint32_t hi = ((pixels[2 * i + 1] >> 24) * 15u + 127u) / 255u;
            block[i] = static_cast<uint8_t>(lo | (hi << 4));
        }
    } else {
        EncodeInterpolatedAlpha(pixels, block);
    }
    // Alpha is already stored in the first half, so pixels of low alpha keep their colour here and
    // no index is set aside for transparency.
    EncodeColour(pixels, false, block + 8);
}

} // namespace platform::xfile
