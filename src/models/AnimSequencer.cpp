/*
 * Poses a tree of frames from animation sets, with a motion track that can take over the pose or
 * fade in and out over the other tracks. Binding a root registers the named frames of its tree as
 * controller outputs. SetMotionSet starts the motion track as exclusive; FadeMotionTrack turns it
 * into an overlay that fades out, or raises its weight until a keyed event makes it exclusive
 * again. UpdateAndPose updates the tracks, places the root and computes the world matrices last.
 */
#include "models/AnimSequencer.h"

#include "services/math/Matrix4.h"

#include <vector>

const char* const AnimSequencer::kRootChannel = "Scene_Root";

namespace {

// Registers an output for a frame, then for its next siblings in chain order, then the
// children's trees of those frames (the last sibling's first). Bare nodes have no name of
// their own but lead on to their siblings and children. Walks the sibling chain in a loop and
// recurses only into children, so the depth is the tree's.
class FrameOutputVisitor : public FrameVisitor {
public:
    explicit FrameOutputVisitor(AnimController& controller) : controller_(controller) {}

    void VisitChain(FrameNodeBase* first) {
        std::vector<FrameNodeBase*> chain;
        for (FrameNodeBase* node = first; node != nullptr; node = node->NextSibling()) {
            chain.push_back(node);
            node->Accept(*this);
        }
        for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
            if ((*node)->FirstChild() != nullptr) {
                VisitChain((*node)->FirstChild());
            }
        }
    }

    // When two frames share a name, the one visited later becomes the output's target.
    void VisitFrameNode(FrameNode& node) override { controller_.RegisterOutput(node.Name(), node); }

private:
    AnimController& controller_;
};

} // namespace

AnimSequencer::AnimSequencer(AnimationSetList sets) : SequencePlayer(std::move(sets)) {}

AnimSequencer::AnimSequencer(const AnimSequencer& other)
    : SequencePlayer(other), frameRoot_(other.frameRoot_) {
    // A copied controller starts without outputs, so they are registered again, on the same frames
    // since the root handle is shared.
    RegisterFrames();
}

bool AnimSequencer::BindFrameRoot(const SharedHandle<FrameNode>& root) {
    frameRoot_ = root;
    RegisterFrames();
    return true;
}

void AnimSequencer::RegisterFrames() {
    if (frameRoot_) {
        FrameOutputVisitor(*this).VisitChain(frameRoot_.Get());
    }
}

bool AnimSequencer::SetMotionSet(const SharedHandle<AnimationSet>& set) {
    if (motionTrack_ == -1) {
        motionTrack_ = AddTrack(set);
    } else {
        SetTrackAnimationSet(motionTrack_, set);
    }
    TrackDesc desc;
    desc.weight = 1.0f;
    desc.speed = 1.0f;
    desc.position = 0.0;
    desc.enabled = true;
    desc.priority = kExclusivePriority;
    SetTrackDesc(motionTrack_, desc);
    return true;
}

bool AnimSequencer::MotionFadeInKeyed() const {
    // An unfired key to priority 1 marks a fade-in still under way. The motion track must exist,
    // which FadeMotionTrack checks first.
    return Track(motionTrack_).timeline.AnyUnfired([](const TrackEvent& event) {
        const auto* priority = dynamic_cast<const PriorityKeyEvent*>(&event);
        return priority != nullptr && priority->Priority() == kExclusivePriority;
    });
}

bool AnimSequencer::FadeMotionTrack(bool fadeOut, double seconds) {
    if (motionTrack_ == -1) {
        return false;
    }
    TrackDesc desc = GetTrackDesc(motionTrack_);
    const double now = LastUpdateTime();
    if (fadeOut) {
        if (!desc.enabled) {
            return false;
        }
        // Leaving exclusive play starts at full weight; a track already fading keeps its weight,
        // so one at 0.4 goes down from 0.4.
        if (desc.priority != kOverlayPriority) {
            desc.weight = 1.0f;
            desc.priority = kOverlayPriority;
        }
        // Keys left from an earlier fade would interfere with this one. The values are stored
        // before keying because the ramp starts from the stored weight. With now 10 and seconds 2,
        // the weight falls from 10 to 12 and the track is disabled at 12.
        UnkeyAllTrackEvents(motionTrack_);
        SetTrackDesc(motionTrack_, desc);
        KeyTrackWeight(motionTrack_, 0.0f, now, seconds);
        KeyTrackEnable(motionTrack_, false, now + seconds);
        return true;
    }
    if (desc.priority == kExclusivePriority || MotionFadeInKeyed()) {
        return false;
    }
    // Enabled directly, since a disabled track's timeline does not advance and an enable key would
    // not fire.
    if (!desc.enabled) {
        desc.enabled = true;
        desc.weight = 0.0f;
    }
    UnkeyAllTrackEvents(motionTrack_);
    SetTrackDesc(motionTrack_, desc);
    KeyTrackWeight(motionTrack_, 1.0f, now, seconds);
    KeyTrackPriority(motionTrack_, kExclusivePriority, now + seconds);
    return true;
}

void AnimSequencer::UpdateAndPose() {
    Update();
    if (!frameRoot_) {
        return;
    }
    // While the motion track is not exclusive, the root takes the motion's own placement,
    // unweighted. This comes after Update, so that it replaces a blended root matrix, and before
    // the world matrices that derive from it.
    if (motionTrack_ != -1 && GetTrackDesc(motionTrack_).priority != kExclusivePriority) {
        const SharedHandle<AnimationSet>& motion = GetTrackSetSlot(motionTrack_);
        const int channel = motion ? motion->AnimationIndex(kRootChannel) : -1;
        SrtTransform sample;
        if (channel != -1 && motion->Sample(sample, channel, GetTrackDesc(motionTrack_).position)) {
            Matrix4 matrix;
            sample.ToMatrix(matrix);
            frameRoot_->SetLocalMatrix(matrix);
        }
    }
    frameRoot_->UpdateWorldMatrices(*IdentityMatrix());
}
