/*
 * Adds steps to an elapsed time and clamps it once it passes the duration.
 */
#include "services/core/Timer.h"

bool Timer::Advance(double dt) {
    if (!(elapsed < duration)) {
        return false;
    }
    elapsed += dt;
    if (elapsed <= duration) {
        return true;
    }
    elapsed = duration;
    return false;
}

void Timer::Restart(double newDuration) {
    elapsed = 0.0;
    duration = newDuration;
}
