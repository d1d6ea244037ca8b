/*
 * Applies keyed changes to one animation track as the controller's time moves on. The timeline
 * keeps its entries sorted by time, and currentIndex_ splits the fired ones from those still to
 * come. AdvanceTo first retries unfinished events, then fires what has come due and parks in
 * pending_ whatever reports false. Pending events are raw pointers, valid because fired entries
 * stay in entries_ until Clear empties both lists.
 */
#include "models/TrackTimeline.h"

#include "models/AnimController.h"

#include <algorithm>

bool EnableKeyEvent::Fire(AnimTrack& track, double time) {
    track.desc.enabled = enabled_ != 0;
    return true;
}

bool PriorityKeyEvent::Fire(AnimTrack& track, double time) {
    TrackDesc desc = track.desc;
    desc.priority = priority_;
    controller_->SetTrackDesc(track_, desc);
    return true;
}

bool RampKeyEvent::Fire(AnimTrack& track, double time) {
    // A ramp without a positive duration has nothing to ramp over: it ends at once rather than
    // giving a weight that is not a number or runs away.
    const double a = duration_ > 0.0 ? (time - t0_) / duration_ : 1.0;
    if (a >= 1.0) {
        track.desc.weight = start_ + delta_;
        return true;
    }
    // Start 0.2, delta 0.6, t0 4 and duration 2 give at time 5 a = 0.5 and a weight of 0.5.
    track.desc.weight = static_cast<float>(start_ + a * delta_);
    return false;
}

void TrackTimeline::InsertEvent(double time, const SmartPtr<TrackEvent>& event) {
    if (entries_.empty()) {
        entries_.push_back(Entry{time, event});
        currentIndex_ = 0;
        return;
    }
    auto place = std::upper_bound(entries_.begin(), entries_.end(), time,
                                  [](double t, const Entry& entry) { return t < entry.time; });
    // Never among the fired entries, which would fire again.
    place = std::max(place, entries_.begin() + currentIndex_);
    entries_.insert(place, Entry{time, event});
}

void TrackTimeline::RetryPending(AnimTrack& track, double time) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        TrackEvent* event = pending_[i];
        if (!event->Fire(track, time)) {
            // Compacts in place: kept never passes i, so no event still to be retried is
            // overwritten.
            pending_[kept++] = event;
        }
    }
    pending_.resize(kept);
}

bool TrackTimeline::AdvanceTo(AnimTrack& track, double time) {
    if (entries_.empty()) {
        return false;
    }
    // Retrying comes first so that an event which becomes pending below is not fired twice in one
    // advance.
    RetryPending(track, time);
    std::size_t due = currentIndex_;
    while (due < entries_.size() && !(entries_[due].time > time)) {
        ++due;
    }
    for (; static_cast<std::size_t>(currentIndex_) < due; ++currentIndex_) {
        TrackEvent* event = GetImpl(entries_[currentIndex_].event);
        if (!event->Fire(track, time)) {
            pending_.push_back(event);
        }
    }
    return true;
}

void TrackTimeline::Clear() {
    entries_.clear();
    pending_.clear();
    currentIndex_ = -1;
}
