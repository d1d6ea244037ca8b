/*
 * Computes repeatable noise and converts colours without any stored state. The noise functions
 * hash integer lattice coordinates with a seed, so the same input gives the same value in whatever
 * order points are asked for. Value noise blends the hashes at a cell's corners, fractal noise
 * sums it at rising frequencies, and the cell distance places one hashed point in each cell.
 */
#include "lib/creatures/Procedural.h"

#include <algorithm>
#include <cmath>

namespace tools::creatures {

uint32_t Hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    // The casts to unsigned make negative coordinates and overflowing products wrap modulo 2^32,
    // which is well defined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(z) * 2147483647u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

namespace {

// Takes the low 16 bits alone, so both 0 and 1 can be reached and the high half is left for a
// second value.
float Unit(uint32_t h) {
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// The slope is zero at 0 and 1, so the noise shows no crease where two lattice cells meet.
float Fade(float t) {
    return t * t * (3.0f - 2.0f * t);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

float ValueNoise(float x, float y, float z, uint32_t seed) {
    // Floor, not truncation, keeps the fraction in range below zero: x = -0.25 gives cell -1 and
    // fraction 0.75.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float fz = std::floor(z);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iy = static_cast<int32_t>(fy);
    const int32_t iz = static_cast<int32_t>(fz);
    const float tx = Fade(x - fx);
    const float ty = Fade(y - fy);
    const float tz = Fade(z - fz);
    float corner[2][2][2] = {};
    for (int dz = 0; dz < 2; ++dz) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                corner[dz][dy][dx] = Unit(Hash3(ix + dx, iy + dy, iz + dz, seed));
            }
        }
    }
    const float y0 = Lerp(Lerp(corner[0][0][0], corner[0][0][1], tx),
                          Lerp(corner[0][1][0], corner[0][1][1], tx), ty);
    const float y1 = Lerp(Lerp(corner[1][0][0], corner[1][0][1], tx),
                          Lerp(corner[1][1][0], corner[1][1][1], tx), ty);
    return Lerp(y0, y1, tz);
}

// Dividing by the summed weights keeps the result in [0, 1]: three octaves weigh 0.5, 0.25 and
// 0.125, 0.875 in total. octaves must be at least 1, or the division is 0 by 0. The seed changes
// per octave so that the layers do not repeat one another's lattice values.
float FractalNoise(float x, float y, float z, uint32_t seed, int octaves) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    float scale = 1.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight * ValueNoise(x * scale, y * scale, z * scale, seed + 17u * octave);
        total += weight;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    return sum / total;
}

float CellDistance(float x, float y, int periodX, uint32_t seed, float* cellValue) {
    const int32_t cx = static_cast<int32_t>(std::floor(x));
    const int32_t cy = static_cast<int32_t>(std::floor(y));
    float best = 1e9f;
    float value = 0.0f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int32_t gx = cx + dx;
            const int32_t gy = cy + dy;
            // The second remainder brings negative cells into range: with period 8, cell -1
            // becomes 7. Only the hash sees the wrapped index; the point's position uses gx, so
            // distances stay right across the seam.
            const int32_t hx = periodX > 0 ? ((gx % periodX) + periodX) % periodX : gx;
            const uint32_t h = Hash3(hx, gy, 0, seed);
            const float px = static_cast<float>(gx) + 0.15f + 0.7f * Unit(h);
            // Swapping the halves of the hash gives y a jitter from other bits than x. Both stay
            // between 0.15 and 0.85 of the cell.
            const float py = static_cast<float>(gy) + 0.15f + 0.7f * Unit(h >> 16 | h << 16);
            const float d = std::hypot(px - x, py - y);
            if (d < best) {
                best = d;
                value = Unit(Hash3(hx, gy, 1, seed));
            }
        }
    }
    if (cellValue != nullptr) {
        *cellValue = value;
    }
    return best;
}

// Bits above the low 24 are ignored, so an alpha byte does no harm.
Rgb FromHex(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f};
}

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}

// The result is not clamped and may pass 1; ToArgb clamps when the colour is packed.
Rgb Scale(const Rgb& c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor};
}

uint32_t ToArgb(const Rgb& c, uint8_t alpha) {
    auto byte = [](float v) {
        // Rounding rather than truncating lets a byte from FromHex come back unchanged.
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return (static_cast<uint32_t>(alpha) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

} // namespace tools::creatures
