#pragma once

#include <cstdint>

// Smooth value noise for generated textures that tile: lattice values repeat every `period`
// cells, so the noise over u, v in [0, 1) wraps seamlessly at both edges.
namespace tools {

// A well-mixed 32-bit hash of a lattice point and a seed.
uint32_t LatticeHash(uint32_t x, uint32_t y, uint32_t seed);

// Noise in [0, 1] at u, v with period lattice cells across [0, 1) (smoothstep interpolation).
float TileValueNoise(float u, float v, int period, uint32_t seed);

// Five octaves of TileValueNoise from period 4 up, each half as strong, in [0, 1].
float TileFractal(float u, float v, uint32_t seed);

} // namespace tools
