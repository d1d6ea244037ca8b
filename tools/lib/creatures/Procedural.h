#pragma once

#include <cstdint>

// Deterministic noise and colours for painting generated skins: the same bytes on every build.
namespace tools::creatures {

uint32_t Hash3(int32_t x, int32_t y, int32_t z, uint32_t seed);
// Smooth value noise in [0, 1] on an integer lattice.
float ValueNoise(float x, float y, float z, uint32_t seed);
// Several octaves of value noise, in [0, 1].
float FractalNoise(float x, float y, float z, uint32_t seed, int octaves);
// Distance to the nearest of one jittered point per lattice cell, in cells; the cell's own
// random value in [0, 1] through cellValue. The lattice wraps in x with the given period (0:
// no wrap), so spots continue across a texture seam.
float CellDistance(float x, float y, int periodX, uint32_t seed, float* cellValue);

struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Rgb FromHex(uint32_t rgb);
Rgb Mix(const Rgb& a, const Rgb& b, float t);
Rgb Scale(const Rgb& c, float factor);
// 0xAARRGGBB with the alpha given.
uint32_t ToArgb(const Rgb& c, uint8_t alpha = 0xFF);

} // namespace tools::creatures
