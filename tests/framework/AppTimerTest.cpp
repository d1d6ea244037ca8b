#include "framework/AppTimer.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

namespace {

// Runs each test on the performance counter and on the millisecond time.
class AppTimerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { manual.SetCounterAvailable(GetParam()); }
    platform::ManualTimeSource manual;
    platform::ScopedTimeSource scope{manual};
    AppTimer timer;
};

TEST_P(AppTimerTest, StopAdvanceStartContinuesFromTheStoppedValue) {
    timer.Control(kTimerReset);
    manual.Advance(1.0);
    timer.Control(kTimerStop);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 1.0, 1e-9);

    // While stopped, the application time and elapsed time stand still.
    manual.Advance(3.0);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 1.0, 1e-9);
    EXPECT_NEAR(timer.Control(kTimerGetElapsedTime), 0.0, 1e-9);
    // Absolute time always reads the real time.
    const double absolute = timer.Control(kTimerGetAbsoluteTime);
    EXPECT_NEAR(absolute, manual.Now(), 1e-3);

    timer.Control(kTimerAdvance);
    timer.Control(kTimerAdvance);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 1.2, 1e-9);
    timer.Control(kTimerStart);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 1.2, 1e-9);

    // It lags the real time since the reset (4 s) by the stopped duration minus 0.2 s.
    manual.Advance(0.5);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 1.7, 1e-9);
    EXPECT_NEAR(timer.Control(kTimerGetElapsedTime), 0.5, 1e-9);
}

TEST_P(AppTimerTest, ElapsedTimeIsSinceTheLastQuery) {
    timer.Control(kTimerReset);
    EXPECT_EQ(timer.Control(kTimerGetElapsedTime), 0.0);
    manual.Advance(0.25);
    EXPECT_NEAR(timer.Control(kTimerGetElapsedTime), 0.25, 1e-9);
    EXPECT_EQ(timer.Control(kTimerGetElapsedTime), 0.0);
    manual.Advance(0.125);
    timer.Control(kTimerStop);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 0.375, 1e-9);
    // A second stop keeps the first stop time.
    manual.Advance(1.0);
    timer.Control(kTimerStop);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 0.375, 1e-9);
    // Starting a running timer moves nothing.
    timer.Control(kTimerStart);
    timer.Control(kTimerStart);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 0.375, 1e-9);
}

TEST_P(AppTimerTest, ApplicationTimeCountsFromTheFirstCommand) {
    manual.Advance(5000.0);
    timer.Control(kTimerStop); // the framework's first command: it is constructed paused
    manual.Advance(2.0);
    timer.Control(kTimerStart);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 0.0, 1e-9);
    manual.Advance(0.5);
    EXPECT_NEAR(timer.Control(kTimerGetAppTime), 0.5, 1e-9);
}

TEST_P(AppTimerTest, CommandResults) {
    EXPECT_EQ(timer.Control(kTimerReset), 0.0);
    EXPECT_EQ(timer.Control(kTimerStop), 0.0);
    EXPECT_EQ(timer.Control(kTimerAdvance), 0.0);
    EXPECT_EQ(timer.Control(kTimerStart), 0.0);
    EXPECT_EQ(timer.Control(7), -1.0);
    EXPECT_EQ(timer.Control(-1), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Clocks, AppTimerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Counter" : "Milliseconds";
                         });

} // namespace
