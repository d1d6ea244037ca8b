/*
 * Checks gradient noise from the inside out: the permutation table, the gradient choice, the noise
 * function, the octave sums built on it, and the precomputed loops. Where a full reference is not
 * practical, the tests use properties instead, such as zeros at whole coordinates, bounded steps
 * and sums that differ by a known octave.
 */
#include "services/math/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(NoiseTest, PermutationIsTheReferenceTableTwice) {
    const int* p = NoisePermutation();
    // 256 values within 0 to 255 and no repeats make a permutation. The range checks are fatal
    // because a value outside it would index past this array.
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(p[i], 0);
        ASSERT_LE(p[i], 255);
        EXPECT_FALSE(seen[p[i]]) << "value " << p[i] << " twice";
        seen[p[i]] = true;
        // The second copy lets a table value plus a small offset be used as an index without
        // wrapping.
        EXPECT_EQ(p[256 + i], p[i]);
    }
    EXPECT_EQ(p[0], 151);
    EXPECT_EQ(p[1], 160);
    EXPECT_EQ(p[2], 137);
    EXPECT_EQ(p[3], 91);
    EXPECT_EQ(p[254], 156);
    EXPECT_EQ(p[255], 180);
}

TEST(NoiseTest, GradientPicksTheTwelveEdgeDirections) {
    // (x, y, z) = (1, 2, 4): hashes 12 and 14 use x as v; 13 and 15 use z.
    const double expected[16] = {3, 1, -1, -3, 5, 3, -3, -5, 6, 2, -2, -6, 3, 2, 1, -6};
    for (int h = 0; h < 16; ++h) {
        EXPECT_EQ(NoiseGradient(h, 1.0, 2.0, 4.0), expected[h]) << "hash " << h;
        EXPECT_EQ(NoiseGradient(h + 16 * 7, 1.0, 2.0, 4.0), expected[h]) << "hash " << h;
    }
}

TEST(NoiseTest, ReferenceValueAndLatticeZeros) {
    // The value the reference implementation gives at this point.
    EXPECT_NEAR(PerlinNoise(3.14, 42.0, 7.0), 0.13691995878400012, 1e-12);
    // At whole coordinates the offset to the nearest corner is zero and the other corners have no
    // weight, so the result is exactly 0. Negative values and those past 255 also cover the wrap
    // into the table.
    const double lattice[][3] = {{0, 0, 0},       {1, 2, 3},     {-1, -7, 12},
                                 {255, 256, 257}, {1000, 0, -3}, {-300, 45, 9}};
    for (const auto& p : lattice) {
        EXPECT_EQ(PerlinNoise(p[0], p[1], p[2]), 0.0) << p[0] << "," << p[1] << "," << p[2];
    }
}

TEST(NoiseTest, SmoothAndBounded) {
    double largest = 0.0;
    // This start lies slightly off the line that the loop follows, so the first step is a little
    // longer than the rest; the limit of 0.05 covers it.
    double previous = PerlinNoise(0.05, 0.3, 0.7);
    for (int i = 1; i < 4000; ++i) {
        const double x = 0.05 + i * 0.01;
        const double value = PerlinNoise(x, 0.3 + x * 0.5, 0.7 - x * 0.25);
        ASSERT_LE(std::fabs(value), 1.1);
        ASSERT_LT(std::fabs(value - previous), 0.05) << x;
        largest = std::max(largest, std::fabs(value));
        previous = value;
    }
    // Rules out a function that passes the bounds by being almost flat.
    EXPECT_GT(largest, 0.3);
}

TEST(NoiseTest, TurbulenceOctaves) {
    // The sum with start f minus the sum with start 2f is the first octave; the octave loops end
    // below 2048 and 256 / 3.
    const double x = 0.37;
    const double y = 0.11;
    const double z = 0.83;
    // Frequencies double from the start value, and each term is divided by its frequency. At
    // frequency 1 the divisor is 1, so the difference is the plain absolute noise.
    EXPECT_NEAR(NoiseTurbulence(x, y, z, 1.0) - NoiseTurbulence(x, y, z, 2.0),
                std::fabs(PerlinNoise(x, y, z)), 1e-12);
    // 1024 is the last octave below 2048, so the sum has one term. Starting at 2048 leaves none
    // and gives 0.
    EXPECT_DOUBLE_EQ(NoiseTurbulence(x, y, z, 1024.0),
                     std::fabs(PerlinNoise(1024 * x, 1024 * y, 1024 * z)) / 1024.0);
    EXPECT_EQ(NoiseTurbulence(x, y, z, 2048.0), 0.0);
    // The centred sum starts at -0.5 and stops below 85.33, so 64 is its last octave and 128 adds
    // nothing.
    EXPECT_DOUBLE_EQ(NoiseTurbulenceCentered(x, y, z, 64.0),
                     -0.5 + std::fabs(PerlinNoise(64 * x, 64 * y, 64 * z)) / 64.0);
    EXPECT_EQ(NoiseTurbulenceCentered(x, y, z, 128.0), -0.5);
    // From 1 the centred form sums octaves 1 to 64. Taking the tail from 128 off the full sum
    // leaves the same terms.
    EXPECT_NEAR(NoiseTurbulenceCentered(x, y, z, 1.0),
                NoiseTurbulence(x, y, z, 1.0) - 0.5 - NoiseTurbulence(x, y, z, 128.0), 1e-12);
}

TEST(NoiseTest, GlobalLoopsHaveZeroMeanAndRepeatEvery24) {
    for (const NoiseLoop& loop : g_noiseLoops) {
        ASSERT_EQ(loop.Count(), kNoiseLoopSamples);
        // A double keeps the rounding of the running sum well below the 1e-6 limit on the mean.
        double sum = 0.0;
        float spread = 0.0f;
        for (int i = 0; i < loop.Count(); ++i) {
            sum += loop.Sample(i);
            spread = std::max(spread, std::fabs(loop.Sample(i)));
            // The guard stops the comparison at the end of the loop. 256 is not a multiple of 24,
            // so the repeat is not checked across the wrap from the last sample to the first.
            if (i + 24 < loop.Count()) {
                ASSERT_NEAR(loop.Sample(i), loop.Sample(i + 24), 1e-4f) << i;
            }
        }
        EXPECT_NEAR(sum / loop.Count(), 0.0, 1e-6);
        // A loop of zeros would pass the mean and repeat checks, so some variation is required.
        EXPECT_GT(spread, 0.01f);
    }
    // Each loop starts from its own angle.
    EXPECT_NE(g_noiseLoops[0].Sample(0), g_noiseLoops[1].Sample(0));
    EXPECT_NE(g_noiseLoops[1].Sample(0), g_noiseLoops[2].Sample(0));
}

} // namespace
