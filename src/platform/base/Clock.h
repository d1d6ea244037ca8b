#pragma once

#include <cstdint>

namespace platform {

// A source of time. The process uses the system's monotonic clock; tests install their own
// source to drive everything that reads the time on fixed steps.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // High-resolution counter and its frequency in counts per second; false when unavailable.
    virtual bool QueryCounter(int64_t& count) = 0;
    virtual bool QueryFrequency(int64_t& frequency) = 0;
    // Milliseconds since an arbitrary origin, wrapping at 2^32 like the multimedia timer.
    virtual uint32_t Milliseconds() = 0;
    // Blocks the calling thread for about the given milliseconds (a manual source just advances).
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The source in use. Never null; the system clock unless a test installed another.
TimeSource& CurrentTimeSource();
// Installs a source (not owned) or, with nullptr, goes back to the system clock.
void SetTimeSource(TimeSource* source);

// Convenience wrappers over the current source.
bool QueryPerformanceCounter(int64_t& count);
bool QueryPerformanceFrequency(int64_t& frequency);
uint32_t TimeGetTime();
void Sleep(uint32_t milliseconds);
// Monotonic seconds since an arbitrary origin, from the counter of the current source.
double Seconds();

// A manual time source: time only moves when the test says so. Counts are nanoseconds.
class ManualTimeSource : public TimeSource {
public:
    bool QueryCounter(int64_t& count) override;
    bool QueryFrequency(int64_t& frequency) override;
    uint32_t Milliseconds() override;
    void Sleep(uint32_t milliseconds) override;

    void Advance(double seconds);
    void SetCounterAvailable(bool available) { counterAvailable_ = available; }
    double Now() const { return static_cast<double>(nanoseconds_) * 1e-9; }

private:
    int64_t nanoseconds_ = 1000000000;
    bool counterAvailable_ = true;
};

// Installs a manual source for the lifetime of the guard and restores the previous one after.
class ScopedTimeSource {
public:
    explicit ScopedTimeSource(TimeSource& source);
    ~ScopedTimeSource();
    ScopedTimeSource(const ScopedTimeSource&) = delete;
    ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
    TimeSource* previous_ = nullptr;
};

} // namespace platform
