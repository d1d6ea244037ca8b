/*
 * Computes repeatable noise from hashed grid points, with no stored tables or state. TileFractal
 * sums TileValueNoise at doubling periods, which blends four Lattice values per sample, and
 * Lattice wraps the coordinates before LatticeHash sees them. That wrap is what makes opposite
 * edges match.
 */
#include "lib/TileNoise.h"

#include <cmath>

namespace tools {

namespace {

float Lattice(int x, int y, int period, uint32_t seed) {
    // The second modulo handles negative coordinates: with period 4, -1 gives 3 and 4 gives 0. The
    // period must be positive.
    const int wx = ((x % period) + period) % period;
    const int wy = ((y % period) + period) % period;
    return static_cast<float>(
               LatticeHash(static_cast<uint32_t>(wx), static_cast<uint32_t>(wy), seed) & 0xFFFF) /
           65535.0f;
}

} // namespace

uint32_t LatticeHash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float TileValueNoise(float u, float v, int period, uint32_t seed) {
    const float x = u * static_cast<float>(period);
    const float y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    // Smoothstep flattens the slope at cell borders, hiding the grid; fx = 0.2 becomes 0.104.
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = Lattice(x0, y0, period, seed);
    const float b = Lattice(x0 + 1, y0, period, seed);
    const float c = Lattice(x0, y0 + 1, period, seed);
    const float d = Lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float TileFractal(float u, float v, uint32_t seed) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < 5; ++octave) {
        // Periods run 4, 8, 16, 32, 64, all whole, so the sum still tiles. A seed per octave keeps
        // their patterns from lining up.
        sum += weight * TileValueNoise(u, v, 4 << octave, seed + static_cast<uint32_t>(octave));
        total += weight;
        weight *= 0.5f;
    }
    // The weights add up to 0.96875, so dividing by the total restores the full range.
    return sum / total;
}

} // namespace tools
