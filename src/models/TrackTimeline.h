#pragma once

#include "services/core/SmartPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AnimController;
struct AnimTrack;

// A change keyed in time on one track of an animation controller.
class TrackEvent {
public:
    virtual ~TrackEvent() = default;
    // Applies the event to the track at the controller's time; true when it is finished, false
    // when it must be fired again at the next advance.
    virtual bool Fire(AnimTrack& track, double time) = 0;
};

// Writes the enabled flag into the track (the controller's bindings are not marked dirty).
class EnableKeyEvent : public TrackEvent {
public:
    explicit EnableKeyEvent(bool enabled) : enabled_(enabled) {}
    bool Fire(AnimTrack& track, double time) override;

private:
    uint8_t enabled_ = 0;
};

// Gives a track of the controller a new priority through AnimController::SetTrackDesc, so a
// second exclusive track is silently refused.
class PriorityKeyEvent : public TrackEvent {
public:
    PriorityKeyEvent(int priority, AnimController* controller, int track)
        : priority_(priority), controller_(controller), track_(track) {}
    bool Fire(AnimTrack& track, double time) override;
    int Priority() const { return priority_; }

private:
    int priority_ = 0;
    AnimController* controller_ = nullptr;
    int track_ = 0;
};

// Ramps the track's weight from start to start + delta over the duration from t0: the weight at
// a time is start + a x delta with a = (time - t0) / duration, and start + delta once a reaches
// 1, which finishes the ramp. A ramp of no (or negative) duration finishes at its first firing.
class RampKeyEvent : public TrackEvent {
public:
    RampKeyEvent(float start, float delta, double t0, double duration)
        : start_(start), delta_(delta), t0_(t0), duration_(duration) {}
    bool Fire(AnimTrack& track, double time) override;

private:
    float start_ = 0.0f;
    float delta_ = 0.0f;
    double t0_ = 0.0;
    double duration_ = 0.0;
};

// The key events of one track, in time order. An entry fires once, at the first advance whose
// time reaches or passes its own; an event that reports it is not finished is fired again at
// every later advance, before the entries newly due, until it is.
class TrackTimeline {
public:
    struct Entry {
        double time = 0.0;
        SmartPtr<TrackEvent> event;
    };

    // Inserts the event after every entry of the same or an earlier time, so events of equal
    // times fire in the order they were keyed. An event keyed before the time of the last
    // advance goes after the fired entries and fires at the next advance.
    void InsertEvent(double time, const SmartPtr<TrackEvent>& event);
    // Fires the pending events and then the entries due at the time. False, doing nothing, when
    // the timeline has no entries.
    bool AdvanceTo(AnimTrack& track, double time);
    // Fires each pending event once, in the order they became pending, and drops those that
    // finish.
    void RetryPending(AnimTrack& track, double time);
    // Removes every entry and pending event.
    void Clear();

    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The first entry not fired yet; -1 after Clear until the next insertion.
    int CurrentIndex() const { return currentIndex_; }
    std::size_t PendingCount() const { return pending_.size(); }
    // True when an entry not fired yet holds an event for which the predicate (called with a
    // const TrackEvent&) is true.
    template <class Predicate> bool AnyUnfired(Predicate predicate) const;

private:
    int currentIndex_ = -1;
    std::vector<Entry> entries_;
    // Fired but unfinished events, still held by their entries.
    std::vector<TrackEvent*> pending_;
};

template <class Predicate> bool TrackTimeline::AnyUnfired(Predicate predicate) const {
    const std::size_t first = currentIndex_ < 0 ? entries_.size() : currentIndex_;
    for (std::size_t i = first; i < entries_.size(); ++i) {
        if (predicate(*GetImpl(entries_[i].event))) {
            return true;
        }
    }
    return false;
}
