/*
 * Turns raw clock ticks into application, absolute and elapsed seconds, with one shared timer
 * behind ControlAppTimer. The first command picks the clock source, and later commands only move
 * the base, stop and last tick marks that the queries subtract.
 */
#include "framework/AppTimer.h"

#include "platform/base/Clock.h"

int64_t AppTimer::ReadTicks() const {
    if (useCounter_) {
        int64_t count = 0;
        platform::QueryPerformanceCounter(count);
        return count;
    }
    return static_cast<int64_t>(platform::TimeGetTime());
}

double AppTimer::Control(int32_t command) {
    if (!decided_) {
        decided_ = true;
        int64_t frequency = 0;
        useCounter_ = platform::QueryPerformanceFrequency(frequency) && frequency > 0;
        frequency_ = useCounter_ ? frequency : 1000;
        // Application time counts from the first command, so it starts near 0 and keeps its
        // precision when the frame loop stores it as a 32-bit float.
        baseTicks_ = ReadTicks();
        lastTicks_ = baseTicks_;
    }
    if (command < kTimerReset || command > kTimerGetElapsedTime) {
        return -1.0;
    }
    const bool realTime = command == kTimerStart || command == kTimerGetAbsoluteTime;
    // A stopped timer answers from the stop mark, so application time stands still and elapsed
    // time reads 0.
    const int64_t now = stopped_ && !realTime ? stopTicks_ : ReadTicks();
    const double toSeconds = 1.0 / static_cast<double>(frequency_);

    switch (command) {
    case kTimerReset:
        baseTicks_ = now;
        lastTicks_ = now;
        stopTicks_ = 0;
        stopped_ = false;
        return 0.0;
    case kTimerStart:
        if (stopped_) {
            // Moves the origin by the length of the pause: base 100, stopped at 500 and started at
            // 800 gives base 400, so application time goes on from 400 ticks.
            baseTicks_ += now - stopTicks_;
        }
        stopTicks_ = 0;
        lastTicks_ = now;
        stopped_ = false;
        return 0.0;
    case kTimerStop:
        if (!stopped_) {
            stopTicks_ = now;
            lastTicks_ = now;
            stopped_ = true;
        }
        return 0.0;
    case kTimerAdvance:
        // A tenth of a second, which shows only while stopped, since the next stop overwrites the
        // mark.
        stopTicks_ += frequency_ / 10;
        return 0.0;
    case kTimerGetAbsoluteTime:
        return static_cast<double>(now) * toSeconds;
    case kTimerGetAppTime:
        return static_cast<double>(now - baseTicks_) * toSeconds;
    default: {
        const double elapsed = static_cast<double>(now - lastTicks_) * toSeconds;
        lastTicks_ = now;
        return elapsed;
    }
    }
}

double ControlAppTimer(int32_t command) {
    static AppTimer timer;
    return timer.Control(command);
}
