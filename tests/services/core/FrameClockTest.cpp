#include "services/core/FrameClock.h"

#include "platform/base/Clock.h"
#include "services/core/Timer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Appends its id to a shared log when fired; optionally schedules a follow-up.
class RecordingEvent : public ClockEvent {
public:
    RecordingEvent(std::vector<int>* log, int id) : log_(log), id_(id) {}
    void Fire(FrameClock& clock) override {
        log_->push_back(id_);
        if (followUp_) {
            clock.ScheduleEvent(0.0f, followUp_);
        }
    }
    void SetFollowUp(const SharedHandle<ClockEvent>& followUp) { followUp_ = followUp; }

private:
    std::vector<int>* log_;
    int id_;
    SharedHandle<ClockEvent> followUp_;
};

// The clock on a manual time source, freshly reset.
class FrameClockTest : public ::testing::Test {
protected:
    FrameClockTest() : scope_(manual_) {}
    void SetUp() override {
        manual_.SetCounterAvailable(counterAvailable_);
        clock_.ReinitialiseForTest();
    }
    void TearDown() override { clock_.Reset(30.0); }

    // Advances the source and ticks with the scene graph's minimum step.
    bool StepAndTick(double seconds) {
        manual_.Advance(seconds);
        return clock_.Tick(0.01f);
    }

    SharedHandle<RecordingEvent> MakeEvent(int id) { return MakeHandle<RecordingEvent>(&log_, id); }

    platform::ManualTimeSource manual_;
    platform::ScopedTimeSource scope_;
    bool counterAvailable_ = true;
    FrameClock& clock_ = FrameClock::Instance();
    std::vector<int> log_;
};

TEST_F(FrameClockTest, InstanceIsOneClockStartingAtThirtyFrames) {
    EXPECT_EQ(&FrameClock::Instance(), &clock_);
    EXPECT_TRUE(clock_.CounterAvailable());
    EXPECT_EQ(clock_.Time(), 0.0);
    EXPECT_DOUBLE_EQ(clock_.Rate(), 30.0);
    EXPECT_DOUBLE_EQ(clock_.RawDelta(), 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(clock_.SmoothedDelta(), 1.0 / 30.0);
    manual_.Advance(0.25);
    EXPECT_NEAR(clock_.ReadTime(), 0.25, 1e-12);
}

TEST_F(FrameClockTest, RefusesStepsUpToTheMinimum) {
    ASSERT_TRUE(StepAndTick(0.1));
    const double smoothed = clock_.SmoothedDelta();
    EXPECT_FALSE(StepAndTick(0.005));
    EXPECT_NEAR(clock_.Time(), 0.1, 1e-12);
    EXPECT_NEAR(clock_.RawDelta(), 0.1, 1e-12);
    EXPECT_EQ(clock_.SmoothedDelta(), smoothed);
    // The refused read still records the absolute time; the tick time stays.
    EXPECT_NEAR(clock_.AbsoluteReadTime(), manual_.Now(), 1e-12);
    EXPECT_NEAR(clock_.AbsoluteTickTime(), manual_.Now() - 0.005, 1e-12);
    // The next tick measures from the last tick, not from the refused read.
    ASSERT_TRUE(StepAndTick(0.01));
    EXPECT_NEAR(clock_.RawDelta(), 0.015, 1e-12);
    EXPECT_NEAR(clock_.AbsoluteTickTime(), manual_.Now(), 1e-12);
}

TEST_F(FrameClockTest, SmoothsAndCapsEachFrameShare) {
    struct Step {
        double seconds;
        double smoothed;
    };
    // 1/30 start; 0.8 x old + 0.2 x min(step, 0.1).
    const Step steps[] = {
        {2.0, 0.8 / 30.0 + 0.02},
        {0.05, 0.8 * (0.8 / 30.0 + 0.02) + 0.01},
        {0.1, 0.8 * (0.8 * (0.8 / 30.0 + 0.02) + 0.01) + 0.02},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(StepAndTick(step.seconds));
        EXPECT_NEAR(clock_.RawDelta(), step.seconds, 1e-12);
        EXPECT_NEAR(clock_.Rate(), 1.0 / step.seconds, 1e-9);
        EXPECT_NEAR(clock_.SmoothedDelta(), step.smoothed, 1e-12);
    }
    EXPECT_NEAR(clock_.Time(), 2.15, 1e-12);

    // Steady frames pull the smoothed delta to the frame time; a long pause lifts it by at most
    // 0.02 s per tick.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(StepAndTick(0.02));
    }
    EXPECT_NEAR(clock_.SmoothedDelta(), 0.02, 1e-9);
    ASSERT_TRUE(StepAndTick(60.0));
    EXPECT_NEAR(clock_.RawDelta(), 60.0, 1e-9);
    EXPECT_NEAR(clock_.SmoothedDelta(), 0.8 * 0.02 + 0.02, 1e-9);
}

TEST_F(FrameClockTest, EventsFireInTimeOrderAfterTheirDueTime) {
    const auto late = MakeEvent(3);
    const auto first = MakeEvent(1);
    const auto tied = MakeEvent(2);
    EXPECT_TRUE(clock_.ScheduleEvent(1.5f, late));
    EXPECT_TRUE(clock_.ScheduleEvent(1.0f, first));
    EXPECT_TRUE(clock_.ScheduleEvent(1.0f, tied));
    EXPECT_EQ(clock_.PendingEventCount(), 3u);
    // The clock holds events weakly.
    EXPECT_EQ(first.StrongCount(), 1);

    ASSERT_TRUE(StepAndTick(0.5));
    ASSERT_TRUE(StepAndTick(0.5)); // time 1.0: due, but not yet past
    EXPECT_TRUE(log_.empty());
    ASSERT_TRUE(StepAndTick(0.25));
    EXPECT_EQ(log_, (std::vector<int>{1, 2}));
    ASSERT_TRUE(StepAndTick(1.0));
    EXPECT_EQ(log_, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock_.PendingEventCount(), 0u);
}

TEST_F(FrameClockTest, ZeroDelayDuringATickFiresOnTheNextTick) {
    const auto followUp = MakeEvent(2);
    const auto first = MakeEvent(1);
    first->SetFollowUp(followUp);
    ASSERT_TRUE(clock_.ScheduleEvent(0.0f, first));
    ASSERT_TRUE(StepAndTick(0.02));
    EXPECT_EQ(log_, (std::vector<int>{1}));
    EXPECT_EQ(clock_.PendingEventCount(), 1u);
    ASSERT_TRUE(StepAndTick(0.02));
    EXPECT_EQ(log_, (std::vector<int>{1, 2}));
}

TEST_F(FrameClockTest, DeadEventsAreDroppedUncalled) {
    const auto kept = MakeEvent(1);
    {
        const auto destroyed = MakeEvent(2);
        ASSERT_TRUE(clock_.ScheduleEvent(0.1f, destroyed));
        const auto later = MakeEvent(3);
        ASSERT_TRUE(clock_.ScheduleEvent(5.0f, later));
    }
    ASSERT_TRUE(clock_.ScheduleEvent(0.2f, kept));
    ASSERT_TRUE(StepAndTick(0.5));
    EXPECT_EQ(log_, (std::vector<int>{1}));
    // The dead entry behind the walk's stop is erased once the walk reaches it.
    EXPECT_EQ(clock_.PendingEventCount(), 0u);
}

TEST_F(FrameClockTest, NegativeDelayIsRefused) {
    const auto event = MakeEvent(1);
    EXPECT_FALSE(clock_.ScheduleEvent(-0.5f, event));
    EXPECT_EQ(clock_.PendingEventCount(), 0u);
    EXPECT_EQ(event.WeakCount(), 1);
    ASSERT_TRUE(StepAndTick(1.0));
    EXPECT_TRUE(log_.empty());
}

TEST_F(FrameClockTest, ResetDropsPendingEvents) {
    const auto event = MakeEvent(1);
    ASSERT_TRUE(StepAndTick(1.0));
    ASSERT_TRUE(clock_.ScheduleEvent(0.5f, event));
    EXPECT_EQ(event.WeakCount(), 2);
    clock_.Reset(60.0);
    EXPECT_EQ(clock_.Time(), 0.0);
    EXPECT_DOUBLE_EQ(clock_.SmoothedDelta(), 1.0 / 60.0);
    EXPECT_EQ(clock_.PendingEventCount(), 0u);
    EXPECT_EQ(event.WeakCount(), 1);
}

class FrameClockWithoutCounterTest : public FrameClockTest {
protected:
    FrameClockWithoutCounterTest() { counterAvailable_ = false; }
};

TEST_F(FrameClockWithoutCounterTest, RunsOnTheMillisecondTimer) {
    EXPECT_FALSE(clock_.CounterAvailable());
    ASSERT_TRUE(StepAndTick(0.5));
    EXPECT_NEAR(clock_.Time(), 0.5, 1e-9);
    EXPECT_NEAR(clock_.AbsoluteTickTime(), manual_.Now(), 1e-9);
    // Below a millisecond the timer does not move.
    manual_.Advance(0.0004);
    EXPECT_NEAR(clock_.ReadTime(), 0.5, 1e-9);
}

// Events still pending when the program ends are released by the clock's destructor; the
// allocator of their blocks must still exist then. Runs in a fresh process, where the clock is
// made before any handle.
TEST(FrameClockExitTest, PendingEventsAreReleasedAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FrameClock& clock = FrameClock::Instance();
            std::vector<int> log;
            {
                const auto event = MakeHandle<RecordingEvent>(&log, 1);
                clock.ScheduleEvent(1.0f, event);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TimerTest, ReachesThenPassesItsDuration) {
    Timer timer{0.0, 1.0};
    EXPECT_TRUE(timer.Advance(0.5));
    EXPECT_TRUE(timer.Advance(0.5));
    EXPECT_EQ(timer.elapsed, 1.0);
    EXPECT_FALSE(timer.Advance(0.5));
    EXPECT_EQ(timer.elapsed, 1.0);
    EXPECT_FALSE(timer.IsRunning());

    // Passing the duration in one step ends it there.
    timer.Restart(0.3);
    EXPECT_EQ(timer.elapsed, 0.0);
    EXPECT_FALSE(timer.Advance(0.5));
    EXPECT_EQ(timer.elapsed, 0.3);
    EXPECT_FALSE(timer.Advance(0.1));
}

TEST(TimerTest, DueAndEndlessTimers) {
    Timer due{0.0, 60.0};
    due.MakeDue();
    EXPECT_FALSE(due.Advance(0.01));
    Timer unset;
    EXPECT_FALSE(unset.Advance(0.01));
    Timer endless;
    endless.Restart(Timer::kEndless);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(endless.Advance(1e6));
    }
}

} // namespace
