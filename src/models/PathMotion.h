#pragma once

#include "models/KeyedAnimationSet.h"
#include "models/MotionSource.h"

// A motion that plays a keyed path from its start time: behaviours and events reset it, fill it
// with keys timed in seconds after the new start, and hand it to a mover. The time is the frame
// clock's.
class PathMotion : public MotionSource {
public:
    // Starts now, with an empty path and no velocity.
    PathMotion();

    // Removes every key and starts again now: no sample yet, velocity 0.
    void Reset();

    // Samples the path at the time elapsed since the start (in single precision) into the
    // output; an empty path leaves the output as it was. The first sample after a start reports
    // velocity 0; a later one at another elapsed time the change of translation per second since
    // the sample before; at the same elapsed time nothing changes.
    const SrtTransform* Advance() override;
    // True once the time since the start exceeds the path's last key time less 0.001 s (at once
    // for an empty path).
    bool IsFinished() const override;
    const Vector3* GetVelocity() const override { return &velocity_; }
    // Draws the path's keys (KeyedAnimationSet::DebugDraw).
    void DebugDraw(platform::gfx::Device* device) override;

    KeyedAnimationSet& Path() { return path_; }
    const KeyedAnimationSet& Path() const { return path_; }
    float StartTime() const { return startTime_; }
    const SrtTransform& Output() const { return output_; }

private:
    // Seconds since the start by the frame clock, in single precision.
    float Elapsed() const;

    float startTime_ = 0.0f;
    SrtTransform output_;
    KeyedAnimationSet path_;
    Vector3 velocity_;
    // The elapsed time of the last sample; 0 means none yet.
    float lastSampleTime_ = 0.0f;
};
