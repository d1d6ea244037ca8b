#pragma once

#include "services/core/Handles.h"

#include <cstddef>
#include <cstdint>
#include <map>

class FrameClock;

// An object that can be scheduled on the frame clock. The clock holds it only weakly, so it never
// keeps an event alive; an event destroyed before its time is dropped without being called.
class ClockEvent {
public:
    virtual ~ClockEvent() = default;
    // Called once, on the first tick whose time is past the event's due time.
    virtual void Fire(FrameClock& clock) = 0;
};

// The global clock of the simulation: seconds as doubles from the performance counter (the
// millisecond timer when there is none), a smoothed frame step and a queue of timed events. Main
// thread only.
class FrameClock {
public:
    // The one clock, made on the first call (time counts from then) and destroyed at exit.
    static FrameClock& Instance();

    // Seconds since the last reset; also records the absolute read time.
    double ReadTime();
    // Rate, raw and smoothed delta to 1 / rate, a new time base, time 0, no pending events.
    void Reset(double rate);
    // Advances the clock when more than minimumStep seconds passed since the last tick, then fires
    // the events that are due; returns whether it ticked.
    bool Tick(float minimumStep);
    // Schedules the event at time + delay (fired by the first tick after that time). Returns false
    // and keeps nothing for a negative (or not-a-number) delay.
    bool ScheduleEvent(float delay, WeakHandle<ClockEvent> event);

    // The step every moving thing multiplies its speeds by, seconds.
    double SmoothedDelta() const { return smoothedDelta_; }
    // Seconds since the last reset, as of the last tick.
    double Time() const { return time_; }
    // Seconds between the last two ticks.
    double RawDelta() const { return rawDelta_; }
    // Frames per second: 1 / raw delta of the last tick.
    double Rate() const { return rate_; }
    // Absolute seconds (since the counter's origin) at the last tick and at the last read.
    double AbsoluteTickTime() const { return absoluteTickTime_; }
    double AbsoluteReadTime() const { return absoluteReadTime_; }
    bool CounterAvailable() const { return counterAvailable_; }
    std::size_t PendingEventCount() const { return events_.size(); }

    // Tests only: reads the counter's availability and frequency again from the current time source
    // and resets with the start rate, as at construction.
    void ReinitialiseForTest();

    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

private:
    FrameClock();
    void Initialise();
    void RunDueEvents();

    double rate_ = 0.0;
    double rawDelta_ = 0.0;
    double smoothedDelta_ = 0.0;
    double absoluteTickTime_ = 0.0;
    double time_ = 0.0;
    int64_t counterBase_ = 0;
    double millisecondBase_ = 0.0;
    bool counterAvailable_ = false;
    double secondsPerCount_ = 0.0;
    double absoluteReadTime_ = 0.0;
    // Due time (on the time scale) to event; equal times keep the order of scheduling.
    std::multimap<double, WeakHandle<ClockEvent>> events_;
};
