/*
 * Checks that loop noise is a linear blend of two neighbouring samples, picked by frame time x
 * frequency + phase. The fixture swaps in a manual time source, so each case decides the time that
 * the lookups read from the shared FrameClock. The expected values are built from the same global
 * loops, so the test covers the lookup and not the noise itself.
 */
#include "services/math/LoopNoise.h"

#include "platform/base/Clock.h"
#include "services/core/FrameClock.h"
#include "services/math/Noise.h"

#include <gtest/gtest.h>

namespace {

// The lookups read the frame clock's time: each case sets it by ticking a manual source.
class LoopNoiseTest : public ::testing::Test {
protected:
    // The manual source is installed by scope_ before the body runs, so the frame clock restarts
    // on it. The destructor resets the shared clock so that its state does not leak into other
    // tests.
    LoopNoiseTest() : scope_(clock_) { FrameClock::Instance().ReinitialiseForTest(); }
    ~LoopNoiseTest() override { FrameClock::Instance().Reset(30.0); }

    // Advance takes a step, not a time, so the current time is subtracted. Tick then makes the
    // frame clock pick up the new time. The cases are in ascending order, which keeps the step
    // from going negative.
    void SetTime(double seconds) {
        clock_.Advance(seconds - FrameClock::Instance().Time());
        FrameClock::Instance().Tick(0.0f);
    }

    // Must stay declared before scope_, which is constructed from it and has to be destroyed
    // first.
    platform::ManualTimeSource clock_;
    platform::ScopedTimeSource scope_;
};

TEST_F(LoopNoiseTest, BlendsNeighbouringSamplesOfTheLoopsByTimeTimesFrequencyPlusPhase) {
    const NoiseLoop& first = g_noiseLoops[0];
    // The position wraps at 256: 10 x 0.75 + 250 = 257.5 becomes sample 1 with fraction 0.5.
    const struct {
        double time;
        uint8_t phase;
        float frequency;
        int index;
        float fraction;
    } cases[] = {
        {2.0, 24, 0.5f, 25, 0.0f},   // c = 25
        {2.5, 24, 1.0f, 26, 0.5f},   // c = 26.5
        {10.0, 250, 0.75f, 1, 0.5f}, // c = 257.5: wraps
        {10.0, 255, 0.1f, 0, 0.0f},  // c = 256
        {12.0, 7, 0.0f, 7, 0.0f},    // no frequency: the phase alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        SetTime(c.time);
        const float a = first.Sample(c.index);
        // The modulo makes the last sample blend into the first.
        const float b = first.Sample((c.index + 1) % kNoiseLoopSamples);
        EXPECT_NEAR(SampleLoopNoise(c.phase, c.frequency), a + c.fraction * (b - a), 1e-4f);
        // The vector form reads loops 0, 1 and 2 for x, y and z at one shared position, so x
        // equals the scalar result.
        const Vector3 v = SampleLoopNoiseVec3(c.phase, c.frequency);
        EXPECT_NEAR(v.x, a + c.fraction * (b - a), 1e-4f);
        const float ya = g_noiseLoops[1].Sample(c.index);
        const float yb = g_noiseLoops[1].Sample((c.index + 1) % kNoiseLoopSamples);
        EXPECT_NEAR(v.y, ya + c.fraction * (yb - ya), 1e-4f);
        const float za = g_noiseLoops[2].Sample(c.index);
        const float zb = g_noiseLoops[2].Sample((c.index + 1) % kNoiseLoopSamples);
        EXPECT_NEAR(v.z, za + c.fraction * (zb - za), 1e-4f);
    }
}

} // namespace
