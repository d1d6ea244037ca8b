#pragma once

#include <cstdint>

// Commands of the application timer.
enum AppTimerCommand : int32_t {
    kTimerReset = 0,
    kTimerStart = 1,
    kTimerStop = 2,
    kTimerAdvance = 3,
    kTimerGetAbsoluteTime = 4,
    kTimerGetAppTime = 5,
    kTimerGetElapsedTime = 6,
};

// The clock of the device framework's frame loop and status text. Reads the performance counter
// of platform/base/Clock.h, or the millisecond time when the counter is missing (decided at the
// first command, for the life of the timer). Application time counts from the first command
// until a reset moves its origin. While stopped, "now" is the stop time for every
// command but start and absolute time.
class AppTimer {
public:
    // Queries return seconds; the other commands return 0; an unknown command returns -1.
    double Control(int32_t command);

private:
    int64_t ReadTicks() const;

    bool decided_ = false;
    bool useCounter_ = false;
    // Ticks per second: the counter's frequency, or 1000 on the millisecond time.
    int64_t frequency_ = 1000;
    int64_t baseTicks_ = 0;
    int64_t stopTicks_ = 0;
    int64_t lastTicks_ = 0;
    bool stopped_ = false;
};

// The process-wide application timer.
double ControlAppTimer(int32_t command);
