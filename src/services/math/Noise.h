#pragma once

#include <vector>

// Improved gradient noise (the 2002 reference algorithm) and the turbulence sums built on it.

// Noise at a point, roughly in -1..1; 0 at every integer lattice point.
double PerlinNoise(double x, double y, double z);
// The gradient term of a corner: the hash's low 4 bits pick one of 12 edge directions.
double NoiseGradient(int hash, double x, double y, double z);
// Sum of |PerlinNoise(f p)| / f for f = start, 2 start, 4 start, ... while f < 2048.
double NoiseTurbulence(double x, double y, double z, double startFrequency);
// -0.5 plus the same sum while f < 256 / 3.
double NoiseTurbulenceCentered(double x, double y, double z, double startFrequency);
// The 512-entry permutation: the reference 256 values stored twice. Made on first use.
const int* NoisePermutation();

// Precomputed centred turbulence samples around a small circle, mean 0, for slow drift looked up by
// time. The samples repeat every 24 entries (15 degree steps).
class NoiseLoop {
public:
    // Draws a random start angle from the program's generator and fills count samples.
    explicit NoiseLoop(int count);
    virtual ~NoiseLoop() = default;

    int Count() const { return static_cast<int>(samples_.size()); }
    // Sample i, 0 <= i < Count().
    float Sample(int i) const { return samples_[static_cast<std::size_t>(i)]; }
    const float* Samples() const { return samples_.data(); }

private:
    std::vector<float> samples_;
};

// Samples in each of the global noise loops.
constexpr int kNoiseLoopSamples = 256;
// The three loops of the drift lookups, built at program start in this order, each from its own
// random start angle.
extern NoiseLoop g_noiseLoops[3];
