#include "services/core/FrameClock.h"

#include "platform/base/Clock.h"

#include <algorithm>

namespace {
constexpr double kStartRate = 30.0;
// One frame's share in the smoothed delta is capped at this many seconds.
constexpr double kMaxSmoothedStep = 0.1;
} // namespace

FrameClock& FrameClock::Instance() {
    // The handle allocator must outlive the clock, whose pending events hold blocks.
    CountBlock::PrepareAllocator();
    static FrameClock clock;
    return clock;
}

FrameClock::FrameClock() {
    Initialise();
}

void FrameClock::Initialise() {
    int64_t frequency = 0;
    counterAvailable_ = platform::QueryPerformanceFrequency(frequency) && frequency > 0;
    if (counterAvailable_) {
        secondsPerCount_ = 1.0 / static_cast<double>(frequency);
    }
    Reset(kStartRate);
}

void FrameClock::ReinitialiseForTest() {
    Initialise();
}

double FrameClock::ReadTime() {
    if (counterAvailable_) {
        int64_t count = 0;
        platform::QueryPerformanceCounter(count);
        absoluteReadTime_ = static_cast<double>(count) * secondsPerCount_;
        return static_cast<double>(count - counterBase_) * secondsPerCount_;
    }
    const double t = platform::TimeGetTime() * 0.001;
    absoluteReadTime_ = t;
    return t - millisecondBase_;
}

void FrameClock::Reset(double rate) {
    rate_ = rate;
    rawDelta_ = 1.0 / rate;
    smoothedDelta_ = 1.0 / rate;
    if (counterAvailable_) {
        platform::QueryPerformanceCounter(counterBase_);
    } else {
        millisecondBase_ = platform::TimeGetTime() * 0.001;
    }
    time_ = 0.0;
    events_.clear();
}

bool FrameClock::Tick(float minimumStep) {
    const double now = ReadTime();
    const double d = now - time_;
    if (!(d > minimumStep)) {
        return false;
    }
    rawDelta_ = d;
    smoothedDelta_ = 0.8 * smoothedDelta_ + 0.2 * std::min(d, kMaxSmoothedStep);
    time_ = now;
    rate_ = 1.0 / d;
    absoluteTickTime_ = absoluteReadTime_;
    RunDueEvents();
    return true;
}

bool FrameClock::ScheduleEvent(float delay, WeakHandle<ClockEvent> event) {
    if (!(delay >= 0.0f)) {
        return false;
    }
    events_.emplace(time_ + delay, event);
    return true;
}

void FrameClock::RunDueEvents() {
    // Always continues from the earliest entry: an event may schedule others, or reset the clock,
    // while it fires.
    while (!events_.empty()) {
        const auto first = events_.begin();
        if (!first->second.IsLive()) {
            events_.erase(first);
            continue;
        }
        if (!(first->first < time_)) {
            break;
        }
        // Held strongly while it fires, so an event whose owner lets go of it meanwhile finishes
        // its call first.
        const SharedHandle<ClockEvent> event = first->second.Lock();
        events_.erase(first);
        event->Fire(*this);
    }
}
