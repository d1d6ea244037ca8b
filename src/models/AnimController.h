#pragma once

#include "models/AnimationSet.h"
#include "models/TrackTimeline.h"
#include "services/core/Handles.h"
#include "services/core/SmartPtr.h"
#include "services/math/SrtTransform.h"

#include <string>
#include <vector>

class FrameNodeBase;

// Track priorities: the one exclusive track alone decides every output it animates; overlays
// are mixed in last, over the others; any other value is a normal track.
constexpr int kExclusivePriority = 1;
constexpr int kOverlayPriority = 2;

// The five values of a track that are read and written as one.
struct TrackDesc {
    float weight = 1.0f;
    float speed = 1.0f;
    // Seconds in the set's time.
    double position = 0.0;
    bool enabled = false;
    int priority = 0;
};

// One track of a controller: its values, the set it plays (may be empty) and its key events.
struct AnimTrack {
    TrackDesc desc;
    SharedHandle<AnimationSet> set;
    TrackTimeline timeline;
};

// Which track animates an output, and under which channel index its set knows the frame.
struct TrackBinding {
    int track = 0;
    int animation = 0;
};

// One registered frame: the blend of the tracks bound to it is written into the frame's local
// matrix. The blended value is made at the first binding and kept between blends.
struct AnimOutput {
    std::string frameName;
    // Not owned; the frame outlives the controller's use of it.
    FrameNodeBase* target = nullptr;
    std::vector<TrackBinding> bindings;
    SmartPtr<SrtTransform> blendedValue;
};

// The animation sets a controller knows, in registration order.
using AnimationSetList = std::vector<SharedHandle<AnimationSet>>;

// The blending animation controller: tracks, each playing one animation set at its own weight,
// speed and position, with changes keyed in time on the tracks' timelines (this is how
// cross-fades are made), and outputs, one per named frame, into which each advance writes the
// transform blended from the tracks that animate the frame. At most two normal tracks take part
// in one output's blend (a third is left out). Track indices are those AddTrack returned; none is
// range-checked. Main thread only; blending is not re-entrant.
class AnimController {
public:
    // No tracks, no outputs, an empty set list of its own; time starts at startTime (seconds on
    // the scale key events are timed on).
    explicit AnimController(double startTime);
    // Copies the time and shares the other's set list; tracks and outputs start empty, for the
    // owner to rebuild.
    AnimController(const AnimController& other);
    AnimController& operator=(const AnimController&) = delete;
    ~AnimController();

    // Appends a track (weight 1, speed 1, position 0, disabled, priority 0) playing the set,
    // which may be empty; marks the bindings dirty and returns the new index.
    int AddTrack(const SharedHandle<AnimationSet>& set);
    // The index of the set in the set list, appending it when it is not there yet.
    int RegisterAnimationSet(const SharedHandle<AnimationSet>& set);
    // Entry i of the set list.
    const SharedHandle<AnimationSet>& GetSetEntry(int i) const { return (*setList_)[i]; }
    int SetCount() const { return static_cast<int>(setList_->size()); }
    // The set of track i.
    const SharedHandle<AnimationSet>& GetTrackSetSlot(int i) const { return tracks_[i].set; }

    // Writes the five values into track i. A change of the enabled flag marks the bindings
    // dirty, even when the call is refused. Priority 1 while another track is exclusive is
    // refused: false, and the track keeps its values. A track that leaves priority 1 is no
    // longer exclusive.
    bool SetTrackDesc(int i, const TrackDesc& desc);
    const TrackDesc& GetTrackDesc(int i) const { return tracks_[i].desc; }
    // Gives track i another set; a different set marks the bindings dirty. Always true.
    bool SetTrackAnimationSet(int i, const SharedHandle<AnimationSet>& set);
    // Plain stores; none marks the bindings dirty.
    void SetTrackPosition(int i, double seconds) { tracks_[i].desc.position = seconds; }
    void SetTrackEnable(int i, bool enabled) { tracks_[i].desc.enabled = enabled; }
    void SetTrackWeight(int i, float weight) { tracks_[i].desc.weight = weight; }
    void SetTrackSpeed(int i, float speed) { tracks_[i].desc.speed = speed; }

    // Key events on track i at a controller time. The weight ramp starts from the track's weight
    // now and reaches target after duration seconds from t0. Always true.
    bool KeyTrackEnable(int i, bool enabled, double time);
    bool KeyTrackPriority(int i, int priority, double time);
    bool KeyTrackWeight(int i, float target, double t0, double duration);
    // Removes every key event of track i, fired, due or pending. Always true.
    bool UnkeyAllTrackEvents(int i);

    // Makes the frame the target of the output of that name, adding the output when there is
    // none (it is bound at the next rebind). True when the output is new.
    bool RegisterOutput(const std::string& frameName, FrameNodeBase& frame);

    // The per-frame step: time grows by dt; every track's position by speed x dt; the key events
    // of the enabled tracks fire; the outputs are rebound when dirty; then every output is
    // blended into its frame. Always true.
    bool AdvanceTime(double dt);

    double Time() const { return time_; }
    int TrackCount() const { return static_cast<int>(tracks_.size()); }
    const AnimTrack& Track(int i) const { return tracks_[i]; }
    // The track with priority 1, or -1.
    int ExclusiveTrack() const { return exclusiveTrack_; }
    bool BindingsDirty() const { return bindingsDirty_; }
    // Sorted by frame name.
    const std::vector<AnimOutput>& Outputs() const { return outputs_; }

private:
    void AdvanceTrack(AnimTrack& track, double dt);
    void RebindOutputs();
    void BlendOutput(AnimOutput& output);
    void InsertEvent(int i, double time, TrackEvent* event);

    double time_ = 0.0;
    bool bindingsDirty_ = false;
    std::vector<AnimTrack> tracks_;
    // Shared by copies of the controller.
    SharedHandle<AnimationSetList> setList_;
    std::vector<AnimOutput> outputs_;
    int exclusiveTrack_ = -1;
};
