#pragma once

#include <limits>

// An {elapsed, duration} pair in seconds, advanced by the frame clock's smoothed delta. It runs
// while elapsed is below duration.
struct Timer {
    // The duration of a timer that must never end.
    static constexpr double kEndless = std::numeric_limits<float>::max();

    double elapsed = 0.0;
    double duration = 0.0;

    // Adds dt while running: true on every step up to and including the one that reaches the
    // duration exactly; false (elapsed kept at the duration) from the step that would pass it.
    bool Advance(double dt);
    // elapsed 0 and a new duration.
    void Restart(double newDuration);
    // Due at once: elapsed = duration.
    void MakeDue() { elapsed = duration; }
    bool IsRunning() const { return elapsed < duration; }
};
