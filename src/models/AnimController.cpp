/*
 * Blends the animation sets playing on several tracks into one transform per named frame and
 * writes it as the frame's local matrix. AdvanceTime drives this: it moves the clock and the
 * tracks, fires key events, rebuilds the table of which tracks animate which output if it is
 * stale, then blends. Bindings store track and channel indices, so giving a track another set has
 * to raise bindingsDirty_ before the next blend. Tracks are only appended, which keeps their
 * indices valid.
 */
#include "models/AnimController.h"

#include "models/FrameNode.h"
#include "services/math/Matrix4.h"

#include <algorithm>

namespace {

// Above this weight a single normal sample is taken as it is. Weights are compared in the
// tracks' single precision, so a track at 0.99 or an overlay at 0.001 is at the threshold.
constexpr float kFullWeight = 0.99f;
// An overlay at or below this weight has no effect.
constexpr float kOverlayThreshold = 0.001f;

// One sample of a blend. Every blend starts its samples at the identity, so a set that writes
// nothing contributes the identity rather than what another output sampled before.
struct BlendSample {
    float weight = 0.0f;
    SrtTransform transform;
};

bool OutputNameLess(const AnimOutput& output, const std::string& name) {
    return output.frameName < name;
}

} // namespace

AnimController::AnimController(double startTime)
    : time_(startTime), setList_(MakeHandle<AnimationSetList>()) {}

AnimController::AnimController(const AnimController& other)
    : time_(other.time_), setList_(other.setList_) {}

AnimController::~AnimController() = default;

int AnimController::AddTrack(const SharedHandle<AnimationSet>& set) {
    tracks_.emplace_back();
    tracks_.back().set = set;
    bindingsDirty_ = true;
    return static_cast<int>(tracks_.size()) - 1;
}

int AnimController::RegisterAnimationSet(const SharedHandle<AnimationSet>& set) {
    AnimationSetList& list = *setList_;
    const auto found = std::find(list.begin(), list.end(), set);
    if (found != list.end()) {
        return static_cast<int>(found - list.begin());
    }
    list.push_back(set);
    return static_cast<int>(list.size()) - 1;
}

bool AnimController::SetTrackDesc(int i, const TrackDesc& desc) {
    AnimTrack& track = tracks_[i];
    if (desc.enabled != track.desc.enabled) {
        bindingsDirty_ = true;
    }
    // exclusiveTrack_ mirrors the one track with priority 1, so it changes together with the
    // stored values; setting priority 1 again on the same track is accepted.
    if (desc.priority == kExclusivePriority) {
        if (exclusiveTrack_ != -1 && exclusiveTrack_ != i) {
            return false;
        }
        exclusiveTrack_ = i;
    } else if (exclusiveTrack_ == i) {
        exclusiveTrack_ = -1;
    }
    track.desc = desc;
    return true;
}

bool AnimController::SetTrackAnimationSet(int i, const SharedHandle<AnimationSet>& set) {
    AnimTrack& track = tracks_[i];
    if (track.set != set) {
        track.set = set;
        bindingsDirty_ = true;
    }
    return true;
}

void AnimController::InsertEvent(int i, double time, TrackEvent* event) {
    tracks_[i].timeline.InsertEvent(time, SmartPtr<TrackEvent>(event));
}

bool AnimController::KeyTrackEnable(int i, bool enabled, double time) {
    InsertEvent(i, time, new EnableKeyEvent(enabled));
    return true;
}

bool AnimController::KeyTrackPriority(int i, int priority, double time) {
    InsertEvent(i, time, new PriorityKeyEvent(priority, this, i));
    return true;
}

bool AnimController::KeyTrackWeight(int i, float target, double t0, double duration) {
    // The starting weight is read now, not at t0, so a caller that also changes the weight must
    // store it first. From 0.25 to a target of 1 the event gets a change of 0.75.
    const float start = tracks_[i].desc.weight;
    InsertEvent(i, t0, new RampKeyEvent(start, target - start, t0, duration));
    return true;
}

bool AnimController::UnkeyAllTrackEvents(int i) {
    tracks_[i].timeline.Clear();
    return true;
}

bool AnimController::RegisterOutput(const std::string& frameName, FrameNodeBase& frame) {
    // A new name goes in at the place the search found, which keeps outputs_ sorted for the next
    // search; a known name only gets a new target and keeps its bindings.
    auto place = std::lower_bound(outputs_.begin(), outputs_.end(), frameName, OutputNameLess);
    const bool added = place == outputs_.end() || place->frameName != frameName;
    if (added) {
        place = outputs_.insert(place, AnimOutput());
        place->frameName = frameName;
    }
    place->target = &frame;
    return added;
}

bool AnimController::AdvanceTime(double dt) {
    // The clock moves first because the timelines are advanced to the new time, and the rebind
    // follows the events so that a change they mark dirty counts in the same step. The loop holds
    // references into tracks_, so an event must not add a track.
    time_ += dt;
    for (AnimTrack& track : tracks_) {
        AdvanceTrack(track, dt);
    }
    if (bindingsDirty_) {
        RebindOutputs();
    }
    for (AnimOutput& output : outputs_) {
        BlendOutput(output);
    }
    return true;
}

void AnimController::AdvanceTrack(AnimTrack& track, double dt) {
    // The position moves on disabled tracks too, but their timelines stand still: an enable key on
    // a disabled track cannot fire until the track has been enabled directly.
    track.desc.position += track.desc.speed * dt;
    if (track.desc.enabled) {
        track.timeline.AdvanceTo(track, time_);
    }
}

void AnimController::RebindOutputs() {
    for (AnimOutput& output : outputs_) {
        output.bindings.clear();
        // BlendOutput can mix with the kept value, so a blend made under the old bindings must not
        // carry over.
        if (output.blendedValue) {
            *output.blendedValue = SrtTransform();
        }
        // Disabled tracks are bound as well, so SetTrackEnable takes effect without a rebind. The
        // bindings come out in track order.
        for (int i = 0; i < TrackCount(); ++i) {
            const SharedHandle<AnimationSet>& set = tracks_[i].set;
            if (!set) {
                continue;
            }
            const int animation = set->AnimationIndex(output.frameName);
            if (animation == -1) {
                continue;
            }
            output.bindings.push_back(TrackBinding{i, animation});
            if (!output.blendedValue) {
                output.blendedValue = SmartPtr<SrtTransform>(new SrtTransform());
            }
        }
    }
    bindingsDirty_ = false;
}

void AnimController::BlendOutput(AnimOutput& output) {
    if (output.bindings.empty()) {
        return;
    }
    SrtTransform& value = *output.blendedValue;
    BlendSample normal[2];
    BlendSample overlay;
    int normalCount = 0;
    bool overlaySampled = false;
    bool exclusive = false;
    bool written = false;
    // The first two enabled normal tracks in index order are taken; of several overlays a later
    // one replaces the earlier. Only tracks with a set are bound, and a changed set forces a
    // rebind, so track.set is not null here.
    for (const TrackBinding& binding : output.bindings) {
        const AnimTrack& track = tracks_[binding.track];
        if (!track.desc.enabled) {
            continue;
        }
        if (binding.track == exclusiveTrack_) {
            track.set->Sample(value, binding.animation, track.desc.position);
            exclusive = true;
            written = true;
            break;
        }
        if (track.desc.priority == kOverlayPriority) {
            overlay = BlendSample();
            track.set->Sample(overlay.transform, binding.animation, track.desc.position);
            overlay.weight = track.desc.weight;
            overlaySampled = true;
        } else if (normalCount < 2) {
            BlendSample& sample = normal[normalCount];
            track.set->Sample(sample.transform, binding.animation, track.desc.position);
            sample.weight = track.desc.weight;
            ++normalCount;
        }
    }
    if (!exclusive) {
        if (normalCount == 1) {
            // A weight of 0.8 takes four fifths of the sample and one fifth of the previous blend,
            // so the value closes in on the sample over several advances.
            const float w = normal[0].weight;
            if (w > kFullWeight) {
                value = normal[0].transform;
            } else {
                // The sample weighted w, mixed with the output's previous blend.
                value.Interpolate(normal[0].transform, value, 1.0f - w);
            }
            written = true;
        } else if (normalCount == 2) {
            const double sum = static_cast<double>(normal[0].weight) + normal[1].weight;
            // Both weights 0 (two fades starting at one instant) keep the previous blend.
            if (sum != 0.0) {
                // The last argument is the second sample's share: weights 0.5 and 1.5 give 1 - 0.5
                // / 2 = 0.75.
                value.Interpolate(normal[0].transform, normal[1].transform,
                                  static_cast<float>(1.0 - normal[0].weight / sum));
                written = true;
            }
        }
    }
    if (overlaySampled && overlay.weight > kOverlayThreshold) {
        value.Interpolate(value, overlay.transform, overlay.weight);
        written = true;
    }
    // When nothing was blended the frame keeps its local matrix, including one set from elsewhere.
    if (written) {
        Matrix4 matrix;
        value.ToMatrix(matrix);
        output.target->SetLocalMatrix(matrix);
    }
}
