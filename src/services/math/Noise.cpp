/*
 * Evaluates gradient noise from a doubled permutation table and adds octaves of it into
 * turbulence. PerlinNoise hashes the eight corners of the point's unit cell through the table,
 * takes a NoiseGradient term at each and blends them with faded weights; TurbulenceSum repeats
 * that at doubling frequencies. NoiseLoop samples the sum around a circle and removes the mean.
 * The table is built on first use, so the global loops can be filled during static initialisation.
 */
#include "services/math/Noise.h"

#include "platform/base/Random.h"

#include <cmath>

namespace {

// The published reference permutation of improved noise.
constexpr int kReferencePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

// Two copies end to end let lookups run past 255 without wrapping: p[cx] + cy is at most 510, and
// the + 1 corners reach 511, the last entry.
struct Permutation {
    int p[512] = {};
    Permutation() {
        for (int i = 0; i < 256; ++i) {
            p[i] = kReferencePermutation[i];
            p[256 + i] = kReferencePermutation[i];
        }
    }
};

const Permutation& InitNoisePermutation() {
    static const Permutation permutation;
    return permutation;
}

// Blend weight for t in 0..1. Its first and second derivatives are 0 at both ends, so neighbouring
// cells join smoothly; Fade(0.5) = 0.125 x 4 = 0.5.
double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double Lerp(double t, double a, double b) {
    return a + t * (b - a);
}

// startFrequency must be above 0: from 0 the doubling makes no progress and the loop would not
// end. From 1, a limit of 2048 adds 11 octaves (1 to 1024) and a limit of 85.33 adds 7 (1 to 64).
double TurbulenceSum(double x, double y, double z, double startFrequency, double endFrequency) {
    double sum = 0.0;
    for (double f = startFrequency; f < endFrequency; f *= 2.0) {
        sum += std::fabs(PerlinNoise(f * x, f * y, f * z)) / f;
    }
    return sum;
}

} // namespace

const int* NoisePermutation() {
    return InitNoisePermutation().p;
}

// u and v pick two of the three offsets, and bits 0 and 1 give their signs: hash 14 yields y - x.
// Codes 12 to 15 repeat the directions of 0, 9, 1 and 11, which fills 16 codes from 12 directions.
double NoiseGradient(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) != 0 ? -u : u) + ((h & 2) != 0 ? -v : v);
}

double PerlinNoise(double x, double y, double z) {
    const int* p = InitNoisePermutation().p;
    const double floorX = std::floor(x);
    const double floorY = std::floor(y);
    const double floorZ = std::floor(z);
    // The cell index modulo 256 (two's complement masking, also for negative cells).
    const int cx = static_cast<int>(static_cast<long long>(floorX) & 255);
    const int cy = static_cast<int>(static_cast<long long>(floorY) & 255);
    const int cz = static_cast<int>(static_cast<long long>(floorZ) & 255);
    // From here x, y and z are offsets inside the cell, from 0 up to 1: x = -0.25 has floor -1,
    // table index 255 and offset 0.75.
    x -= floorX;
    y -= floorY;
    z -= floorZ;
    const double u = Fade(x);
    const double v = Fade(y);
    const double w = Fade(z);
    const int a = p[cx] + cy;
    const int aa = p[a] + cz;
    const int ab = p[a + 1] + cz;
    const int b = p[cx + 1] + cy;
    const int ba = p[b] + cz;
    const int bb = p[b + 1] + cz;
    return Lerp(
        w,
        Lerp(v, Lerp(u, NoiseGradient(p[aa], x, y, z), NoiseGradient(p[ba], x - 1, y, z)),
             Lerp(u, NoiseGradient(p[ab], x, y - 1, z), NoiseGradient(p[bb], x - 1, y - 1, z))),
        Lerp(v,
             Lerp(u, NoiseGradient(p[aa + 1], x, y, z - 1),
                  NoiseGradient(p[ba + 1], x - 1, y, z - 1)),
             Lerp(u, NoiseGradient(p[ab + 1], x, y - 1, z - 1),
                  NoiseGradient(p[bb + 1], x - 1, y - 1, z - 1))));
}

double NoiseTurbulence(double x, double y, double z, double startFrequency) {
    return TurbulenceSum(x, y, z, startFrequency, 2048.0);
}

double NoiseTurbulenceCentered(double x, double y, double z, double startFrequency) {
    return -0.5 + TurbulenceSum(x, y, z, startFrequency, 85.333333);
}

NoiseLoop::NoiseLoop(int count) : samples_(static_cast<std::size_t>(count > 0 ? count : 0)) {
    // 3.0518509e-5 is 1 / 32767, so a Rand() of 32767 gives a full turn.
    const float start = static_cast<float>(platform::Rand()) * 3.0518509e-5f * 6.2831855f;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const float angle = start + static_cast<float>(2 * i) * 0.1308997f;
        const float sample = static_cast<float>(
            NoiseTurbulenceCentered(std::cos(angle) * 0.2f, 0.0, std::sin(angle) * 0.2f, 1.0));
        samples_[static_cast<std::size_t>(i)] = sample;
        sum += sample;
    }
    // The test avoids a division by 0; a zero or negative count leaves the loop empty.
    if (count > 0) {
        const float mean = static_cast<float>(sum / count);
        for (float& sample : samples_) {
            sample -= mean;
        }
    }
}

NoiseLoop g_noiseLoops[3] = {NoiseLoop(kNoiseLoopSamples), NoiseLoop(kNoiseLoopSamples),
                             NoiseLoop(kNoiseLoopSamples)};
