/*
 * Gives the process one replaceable clock. The free functions forward to the source that
 * g_timeSource points to, or to a steady system clock while that pointer is null. The manual
 * source keeps its own nanosecond count, which moves only through Sleep and Advance, and the
 * scoped guard swaps the pointer and puts it back.
 */
#include "platform/base/Clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class SystemTimeSource : public TimeSource {
public:
    bool QueryCounter(int64_t& count) override {
        count = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
        return true;
    }
    bool QueryFrequency(int64_t& frequency) override {
        frequency = 1000000000;
        return true;
    }
    uint32_t Milliseconds() override {
        int64_t count = 0;
        QueryCounter(count);
        // The cast keeps the low 32 bits, so the value returns to 0 after 4294967295 ms, about
        // 49.7 days.
        return static_cast<uint32_t>(count / 1000000);
    }
    void Sleep(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

SystemTimeSource& SystemSource() {
    // Built on first use, so the clock also works when another file's static initialiser asks for
    // the time.
    static SystemTimeSource source;
    return source;
}

TimeSource* g_timeSource = nullptr;

} // namespace

TimeSource& CurrentTimeSource() {
    return g_timeSource != nullptr ? *g_timeSource : SystemSource();
}

void SetTimeSource(TimeSource* source) {
    g_timeSource = source;
}

bool QueryPerformanceCounter(int64_t& count) {
    return CurrentTimeSource().QueryCounter(count);
}
bool QueryPerformanceFrequency(int64_t& frequency) {
    return CurrentTimeSource().QueryFrequency(frequency);
}
uint32_t TimeGetTime() {
    return CurrentTimeSource().Milliseconds();
}
void Sleep(uint32_t milliseconds) {
    CurrentTimeSource().Sleep(milliseconds);
}

double Seconds() {
    int64_t count = 0;
    int64_t frequency = 0;
    TimeSource& source = CurrentTimeSource();
    // The frequency is tested before it divides. Without a usable counter the result comes from
    // the millisecond timer, where 1500 gives 1.5.
    if (source.QueryCounter(count) && source.QueryFrequency(frequency) && frequency > 0) {
        return static_cast<double>(count) / static_cast<double>(frequency);
    }
    return source.Milliseconds() * 0.001;
}

bool ManualTimeSource::QueryCounter(int64_t& count) {
    count = nanoseconds_;
    return counterAvailable_;
}

bool ManualTimeSource::QueryFrequency(int64_t& frequency) {
    frequency = 1000000000;
    return counterAvailable_;
}

uint32_t ManualTimeSource::Milliseconds() {
    return static_cast<uint32_t>(nanoseconds_ / 1000000);
}

void ManualTimeSource::Sleep(uint32_t milliseconds) {
    // Widened before multiplying: 5000 ms is 5000000000 ns, more than 32 bits hold.
    nanoseconds_ += static_cast<int64_t>(milliseconds) * 1000000;
}

void ManualTimeSource::Advance(double seconds) {
    // The cast truncates toward zero, so half a count is added away from zero first to round to
    // the nearest nanosecond, for negative steps too.
    nanoseconds_ += static_cast<int64_t>(seconds * 1e9 + (seconds >= 0.0 ? 0.5 : -0.5));
}

// previous_ is saved before the pointer changes, so nested guards unwind in reverse order.
ScopedTimeSource::ScopedTimeSource(TimeSource& source) : previous_(g_timeSource) {
    g_timeSource = &source;
}

ScopedTimeSource::~ScopedTimeSource() {
    g_timeSource = previous_;
}

} // namespace platform
