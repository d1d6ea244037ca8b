#pragma once

#include "creatures/FrameSource.h"
#include "services/core/Handles.h"
#include "services/math/Vector3.h"

#include <cfloat>
#include <vector>

class AnimSequencer;
class Behaviour;
class MotionSource;

// Told by a behaviour of its progress or its end (the behaviour, or null when the step
// failed). Requests hold listeners weakly: a listener that is gone is simply not called.
class BehaviourListener {
public:
    virtual ~BehaviourListener() = default;
    virtual void Notify(Behaviour* behaviour) = 0;
};

// Follow a timed motion, normally a path.
struct FollowPathRequest {
    SharedHandle<MotionSource> motion;
    WeakHandle<BehaviourListener> progressListener;
    WeakHandle<BehaviourListener> finishedListener;
};

// Swim back to a target frame, through the waypoints first.
struct GoOnStageRequest {
    SharedHandle<FrameSource> target;
    // The arrival distance; every caller sets it.
    float tolerance = 0.0f;
    std::vector<Vector3> points;
    WeakHandle<BehaviourListener> listener;
};

// Play a letter sequence of the creature's animations, optionally placed at a target frame.
struct PlayAnimRequest {
    // The creature's sequencer, not owned.
    AnimSequencer* sequencer = nullptr;
    // May be empty.
    SharedHandle<FrameSource> target;
    // The longest the animation may run, seconds.
    float duration = FLT_MAX;
    // The cross-fade into the animation, seconds.
    float fadeTime = 1.0f;
    // The letter sequence; null counts as empty.
    const char* letters = nullptr;
    WeakHandle<BehaviourListener> listener;
};
