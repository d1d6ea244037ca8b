/*
 * Checks the clock functions against a hand-driven time source and the random generator against a
 * known sequence. A scoped source replaces the system clock until its test ends, so Seconds,
 * TimeGetTime and Sleep work on the same manual time.
 */
#include "platform/base/Clock.h"
#include "platform/base/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, ManualSourceDrivesEveryReader) {
    platform::ManualTimeSource manual;
    platform::ScopedTimeSource scope(manual);
    const double start = platform::Seconds();
    const uint32_t startMs = platform::TimeGetTime();
    manual.Advance(0.25);
    platform::Sleep(5);
    // Sleep moves the manual time instead of waiting: 0.25 s and 5 ms make 0.255 s.
    EXPECT_NEAR(platform::Seconds() - start, 0.255, 1e-9);
    EXPECT_EQ(platform::TimeGetTime() - startMs, 255u);
}

TEST(ClockTest, MissingCounterFallsBackToMilliseconds) {
    platform::ManualTimeSource manual;
    manual.SetCounterAvailable(false);
    platform::ScopedTimeSource scope(manual);
    int64_t frequency = 0;
    EXPECT_FALSE(platform::QueryPerformanceFrequency(frequency));
    manual.Advance(1.5);
    // The manual source starts at 1 second, so 1.5 more reads 2.5.
    EXPECT_DOUBLE_EQ(platform::Seconds(), 2.5);
}

TEST(ClockTest, SystemClockIsMonotonic) {
    const double a = platform::Seconds();
    platform::Sleep(2);
    EXPECT_GT(platform::Seconds(), a);
}

TEST(RandomTest, FifteenBitSequenceFromSeed) {
    // The classic sequence after srand(1).
    platform::Srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) {
        EXPECT_EQ(platform::Rand(), value);
    }
    platform::Srand(12345);
    for (int i = 0; i < 1000; ++i) {
        const int r = platform::Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, platform::kRandMax);
    }
}

} // namespace
