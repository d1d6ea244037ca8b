#pragma once

#include "services/math/Vector3.h"

#include <cstdint>

// Slow pseudo-random drift read from the three global noise loops by the frame clock's time:
// the same phase and frequency give the same value within a frame, and the value moves smoothly
// as time goes on (it repeats every 256 / frequency seconds).

// With c = frequency x the frame clock's time + phase, i = c truncated and f = c - i: the first
// loop's sample i (mod 256) blended toward sample i + 1 by f.
float SampleLoopNoise(uint8_t phase, float frequency);
// The same lookup with one c for all three components: x from the first loop, y from the
// second, z from the third.
Vector3 SampleLoopNoiseVec3(uint8_t phase, float frequency);
