#pragma once

#include "models/FrameNode.h"
#include "models/SequencePlayer.h"
#include "services/core/Handles.h"

// The animation player of one model entity: a SequencePlayer over the model's sets, a motion
// track that plays the entity's procedural motion (its mover's or swimmer's set), and the
// model's frame tree, which it poses once per drawn frame. The motion track is exclusive while
// no played animation should show, and is faded to an overlay and out while one does; either
// way the root frame follows the motion at full weight. Owned through a SharedHandle by its
// entity; main thread only.
class AnimSequencer : public SequencePlayer {
public:
    // The channel of a motion set that moves the root frame.
    static const char* const kRootChannel;

    // A player of the sets, without a motion track or a frame tree.
    explicit AnimSequencer(AnimationSetList sets);
    // Shares the other's sets and frame tree (registering an output for each of its frames),
    // starts idle at a phase of its own and has no motion track until the owner gives it one.
    AnimSequencer(const AnimSequencer& other);

    // Keeps the tree and registers an output for every named frame in it. Always true.
    bool BindFrameRoot(const SharedHandle<FrameNode>& root);
    // The first call adds the motion track with the set, later ones give it the set; then the
    // track is enabled and exclusive at weight 1, speed 1, position 0. Always true.
    bool SetMotionSet(const SharedHandle<AnimationSet>& set);
    // Fade out: the motion track becomes an overlay ramped to weight 0 and disabled after the
    // seconds; false when it is disabled. Fade in: it ramps to weight 1 and becomes exclusive
    // after the seconds; false when it is exclusive already or a fade-in is under way. False
    // without a motion track.
    bool FadeMotionTrack(bool fadeOut, double seconds);
    // The per-frame step: Update, then (unless the motion track is exclusive, when the blend
    // does it) the root frame takes the motion set's "Scene_Root" channel at the motion track's
    // position, then the tree's world matrices are updated from the root with the identity as
    // parent. Nothing is posed without a frame tree.
    void UpdateAndPose();

    // The motion track's index, -1 while there is none.
    int MotionTrack() const { return motionTrack_; }
    const SharedHandle<FrameNode>& FrameRoot() const { return frameRoot_; }

private:
    // Registers an output for every named frame of the tree.
    void RegisterFrames();
    // True while a fade-in of the motion track is keyed and has not ended.
    bool MotionFadeInKeyed() const;

    int motionTrack_ = -1;
    SharedHandle<FrameNode> frameRoot_;
};
