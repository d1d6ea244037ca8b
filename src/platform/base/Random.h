#pragma once

namespace platform {

// The C library's generator as the program was written against: a linear congruential
// generator with 15-bit results, so u = Rand() / 32767.0 lies in [0, 1].
constexpr int kRandMax = 32767;

// Next value in [0, kRandMax].
int Rand();
// Restarts the sequence; the sequence after Srand(1) is the one a fresh process sees.
void Srand(unsigned int seed);

} // namespace platform
