#include "models/RootMotionSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The body's set has one channel under the root frame's name.
const char* const kRootChannel = "Scene_Root";

// Steepness of the forward axis beyond which the pitch rate may only bring the nose back.
constexpr float kPitchBlockSlope = 0.4f;

// The gain a running timer adds to its rate this step: dt x request / duration, shaped so that
// it is full in the middle 40 % of the timer and falls to 0 at both ends. Advances the timer.
float RampGain(Timer& timer, float request, float dt) {
    if (!timer.IsRunning()) {
        return 0.0f;
    }
    timer.elapsed = std::min(timer.elapsed + dt, timer.duration);
    const float duration = static_cast<float>(timer.duration);
    const float progress = static_cast<float>(timer.elapsed) / duration;
    float gain = dt * request / duration;
    const float fromMiddle = std::fabs(progress - 0.5f) - 0.19999999f;
    if (fromMiddle > 0.0f) {
        const float falloff = (0.3f - fromMiddle) * 3.3333333f;
        gain *= falloff * falloff;
    }
    return gain;
}

} // namespace

int RootMotionSet::AnimationIndex(const std::string& frameName) const {
    return frameName == kRootChannel ? 0 : -1;
}

bool RootMotionSet::Sample(SrtTransform& out, int channel, double seconds) const {
    world.Decompose(out);
    out.scale = scale;
    return true;
}

double RootMotionSet::Period() const {
    return std::numeric_limits<float>::max();
}

void RootMotionSet::Advance(float dt) {
    yawRate *= 1.0f - dt;
    yawRate += RampGain(yawTimer, yawRequest, dt);
    world.RotateY(yawRate * dt, false);

    pitchRate *= 1.0f - dt;
    pitchRate += RampGain(pitchTimer, pitchRequest, dt);
    const float forwardY = world._32;
    const bool blocked = (forwardY > kPitchBlockSlope && pitchRate < 0.0f) ||
                         (forwardY < -kPitchBlockSlope && pitchRate > 0.0f);
    if (!blocked) {
        world.RotateAxis(world.GetRow(0), pitchRate * dt, false);
    }

    if (speedRamp.timer.IsRunning()) {
        speedRamp.timer.elapsed = std::min(speedRamp.timer.elapsed + dt, speedRamp.timer.duration);
        const float b = static_cast<float>(speedRamp.timer.elapsed / speedRamp.timer.duration);
        speedRamp.current = std::max(0.0f, (1.0f - b) * speedRamp.current + b * speedRamp.target);
    }

    world.SetRow(3, world.GetRow(3) + world.GetRow(2) * (dt * scale.z * size * speedRamp.current));
}
