#pragma once

#include "models/AnimationSet.h"
#include "services/core/Timer.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

// The body of a plain mover: a world matrix turned by timed yaw and pitch changes and moved
// forward at a ramped speed. As an animation set it is endless, with one channel, "Scene_Root",
// whose sample is the world matrix at the body's scale. Owned through a SharedHandle by its mover
// and shared with the entity's sequencer.
class RootMotionSet : public AnimationSet {
public:
    // A timed ramp of the forward speed toward a target, in body sizes per second.
    struct SpeedRamp {
        Timer timer;
        float current = 0.0f;
        float target = 0.0f;
    };

    // 1.
    int AnimationCount() const override { return 1; }
    // 0 for "Scene_Root", -1 for every other name.
    int AnimationIndex(const std::string& frameName) const override;
    // The world matrix split into scale, rotation and translation, with the scale replaced by
    // the body's scale, whatever the channel and time; true.
    bool Sample(SrtTransform& out, int channel, double seconds) const override;
    // The largest float: the body never ends.
    double Period() const override;

    // One free step of dt seconds: the yaw and pitch rates decay by (1 - dt) and gain from
    // their running timers (full gain in the middle 40 % of a timer, falling to 0 at both ends);
    // the axes turn about the world Y axis by dt x the yaw rate and about their own side axis by
    // dt x the pitch rate (no further nose-up above a forward y of 0.4, nor nose-down below
    // -0.4); the speed ramp moves on; the translation moves forward by dt x scale.z x size x
    // speed.
    void Advance(float dt);

    // The amounts of the current timed yaw and pitch changes, radians.
    float yawRequest = 0.0f;
    float pitchRequest = 0.0f;
    // Radians turned per second.
    float yawRate = 0.0f;
    float pitchRate = 0.0f;
    Timer yawTimer;
    Timer pitchTimer;
    // Row 2 is the forward axis, row 0 the side axis, row 3 the translation.
    Matrix4 world;
    SpeedRamp speedRamp;
    // The body-size unit in world units (1 until the mover measures its model).
    float size = 1.0f;
    Vector3 scale{1.0f, 1.0f, 1.0f};
};
