/*
 * Plays a keyed path against the frame clock. The seconds since the start pick the sample, and two
 * samples at different times give the velocity, so the last output and its time are kept between
 * calls. Keys go in after Reset, which empties the path.
 */
#include "models/PathMotion.h"

#include "services/core/FrameClock.h"

namespace {
// A path counts as finished this long before its last key.
constexpr double kFinishMargin = 0.001;
} // namespace

PathMotion::PathMotion() : startTime_(static_cast<float>(FrameClock::Instance().Time())) {}

void PathMotion::Reset() {
    path_.Clear();
    startTime_ = static_cast<float>(FrameClock::Instance().Time());
    lastSampleTime_ = 0.0f;
    velocity_ = Vector3();
}

float PathMotion::Elapsed() const {
    return static_cast<float>(FrameClock::Instance().Time() - startTime_);
}

const SrtTransform* PathMotion::Advance() {
    const float elapsed = Elapsed();
    // A first call at elapsed 0 stores 0 again, so the next call still counts as the first.
    if (lastSampleTime_ == 0.0f) {
        path_.Sample(output_, 0, elapsed);
        velocity_ = Vector3();
        lastSampleTime_ = elapsed;
    } else if (elapsed != lastSampleTime_) {
        // Sample overwrites output_, so the old translation is saved first: x from 1 to 3 in 0.5 s
        // gives 4.
        const Vector3 before = output_.translation;
        path_.Sample(output_, 0, elapsed);
        const float step = elapsed - lastSampleTime_;
        velocity_ = Vector3{(output_.translation.x - before.x) / step,
                            (output_.translation.y - before.y) / step,
                            (output_.translation.z - before.z) / step};
        lastSampleTime_ = elapsed;
    }
    return &output_;
}

bool PathMotion::IsFinished() const {
    return FrameClock::Instance().Time() - startTime_ > path_.Period() - kFinishMargin;
}

void PathMotion::DebugDraw(platform::gfx::Device* device) {
    path_.DebugDraw(device);
}
