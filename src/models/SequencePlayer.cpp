/*
 * Steps through a string of letters by cross-fading two controller tracks. PlaySequence,
 * PlayAnimationSet and ReturnToIdle store the sequence state and then call CrossFadeTo, which
 * reads speedFactor_, so the factor has to be set before the call. Update advances the controller
 * and hands over to PlayNextLetter shortly before the active set runs out. Fades are keyed from
 * lastUpdateTime_, the clock reading of the last step taken.
 */
#include "models/SequencePlayer.h"

#include "platform/base/Random.h"
#include "services/core/FrameClock.h"

#include <cfloat>

namespace {
// Advances shorter than this are skipped.
constexpr double kMinimumStep = 0.00001;
// A weight at or above this plays the whole sequence.
constexpr double kWholeWeight = 0.9999;
// Idle starts at a random phase within this share of set 0's period.
constexpr double kIdlePhaseShare = 0.8;
constexpr char kRepeat = 'x';
constexpr int kPlayTracks = 3;
const char* const kIdleSequence = "A";

// The speed that makes a set time of total last duration; 1 when no duration is asked for or
// there is no set time to stretch.
double SpeedFactorFor(double total, float duration) {
    // Sets totalling 3 s that are asked to last 1.5 s give 2, twice the normal speed.
    return duration > 0.0f && total > 0.0 ? total / duration : 1.0;
}
} // namespace

SequencePlayer::SequencePlayer(AnimationSetList sets)
    : AnimController(FrameClock::Instance().Time()),
      lastUpdateTime_(FrameClock::Instance().Time()) {
    for (const SharedHandle<AnimationSet>& set : sets) {
        RegisterAnimationSet(set);
    }
    if (!sets.empty()) {
        Init();
    }
}

SequencePlayer::SequencePlayer(const SequencePlayer& other)
    : AnimController(other), lastUpdateTime_(other.lastUpdateTime_) {
    Init();
}

void SequencePlayer::Init() {
    for (int i = 0; i < kPlayTracks; ++i) {
        AddTrack(SharedHandle<AnimationSet>());
    }
    elapsed_ = 0.0;
    scaledLength_ = 0.0;
    speedFactor_ = 1.0;
    weight_ = 1.0;
    if (SetCount() == 0) {
        return;
    }
    activeTrack_ = 0;
    SetTrackAnimationSet(0, GetSetEntry(0));
    sequence_ = kIdleSequence;
    position_ = 0;
    TrackDesc desc;
    desc.weight = 1.0f;
    desc.speed = static_cast<float>(speedFactor_);
    // With Rand at half its maximum and a period of 5 s the start lies at 0.5 x 5 x 0.8 = 2 s.
    desc.position = platform::Rand() / static_cast<double>(platform::kRandMax) *
                    GetSetEntry(0)->Period() * kIdlePhaseShare;
    desc.enabled = true;
    desc.priority = 0;
    SetTrackDesc(0, desc);
}

bool SequencePlayer::ValidLetters(const std::string& letters) const {
    if (letters.empty()) {
        return false;
    }
    for (const char c : letters) {
        // With 3 sets 'A' to 'C' pass and 'D' fails. An 'x' passes in any place, so PlaySequence
        // tests the first letter itself.
        if (c != kRepeat && (c < 'A' || c >= 'A' + SetCount())) {
            return false;
        }
    }
    return true;
}

bool SequencePlayer::ValidateSequence() const {
    return ValidLetters(sequence_);
}

const SharedHandle<AnimationSet>& SequencePlayer::SetOfLetter(char letter) const {
    // No range check here: callers pass only letters already found to name a set.
    return GetSetEntry(letter - 'A');
}

double SequencePlayer::TotalPeriod(const std::string& letters) const {
    double total = 0.0;
    for (const char c : letters) {
        if (c >= 'A' && c < 'A' + SetCount()) {
            total += SetOfLetter(c)->Period();
        }
    }
    return total;
}

double SequencePlayer::SequenceDuration(const std::string& letters) const {
    if (!letters.empty() && letters.back() == kRepeat) {
        return FLT_MAX;
    }
    return TotalPeriod(letters);
}

bool SequencePlayer::PlaySequence(const std::string& letters, float duration, float weight,
                                  float fade) {
    // Refused letters leave the previous sequence, its queued set included, playing.
    if (!ValidLetters(letters) || letters.front() == kRepeat) {
        return false;
    }
    // A looping set left here would be replayed after the last letter instead of the return to
    // idle.
    queuedSet_.Reset();
    sequence_ = letters;
    weight_ = weight;
    elapsed_ = 0.0;
    const double total = TotalPeriod(letters);
    speedFactor_ = SpeedFactorFor(total, duration);
    // Measured in set time: weight 0.5 on a total of 4 s ends the sequence after 2 s of it.
    scaledLength_ = weight * total;
    position_ = 0;
    return CrossFadeTo(SetOfLetter(letters.front()), fade);
}

bool SequencePlayer::PlayAnimationSet(const SharedHandle<AnimationSet>& set, bool loop,
                                      float duration, float weight, float fade) {
    if (!set || SetCount() == 0) {
        return false;
    }
    // With 3 sets this is 'E', past the last set letter 'C'. It keeps IsIdle false, and its length
    // of one sends PlayNextLetter straight to its end-of-sequence branch.
    sequence_ = std::string(1, static_cast<char>(SetCount() + kSingleSetOffset));
    weight_ = weight;
    elapsed_ = 0.0;
    const double period = set->Period();
    speedFactor_ = SpeedFactorFor(period, duration);
    position_ = 0;
    scaledLength_ = period * weight;
    queuedSet_ = loop ? set : SharedHandle<AnimationSet>();
    return CrossFadeTo(set, fade);
}

bool SequencePlayer::ReturnToIdle(double fade) {
    if (SetCount() == 0 || IsIdle()) {
        return false;
    }
    queuedSet_.Reset();
    sequence_ = kIdleSequence;
    speedFactor_ = 1.0;
    weight_ = 1.0;
    position_ = 0;
    CrossFadeTo(GetSetEntry(0), fade);
    return true;
}

bool SequencePlayer::PlayNextLetter() {
    if (sequence_.empty()) {
        return false;
    }
    // At factor 2 the fade takes 0.0625 s.
    const double fade = kLetterFade / speedFactor_;
    if (position_ == static_cast<int>(sequence_.size()) - 1) {
        if (queuedSet_) {
            return CrossFadeTo(queuedSet_, fade);
        }
        if (sequence_ != kIdleSequence) {
            ReturnToIdle(kIdleFade);
            return false;
        }
        position_ = 0;
        return CrossFadeTo(GetSetEntry(0), fade);
    }
    // In "ABx" the position stays on B, so B is faded in again and the last character is never
    // reached.
    if (sequence_[position_ + 1] != kRepeat) {
        ++position_;
    }
    return CrossFadeTo(SetOfLetter(sequence_[position_]), fade);
}

bool SequencePlayer::CrossFadeTo(const SharedHandle<AnimationSet>& set, double fade) {
    // The real time the set lasts: a 1 s set at factor 2 allows a fade of at most 0.5 s.
    const double longest = set->Period() / speedFactor_;
    if (fade > longest) {
        fade = longest;
    }
    const int outgoing = activeTrack_;
    // Flips between tracks 0 and 1.
    const int incoming = 1 - activeTrack_;
    SetTrackAnimationSet(incoming, set);

    UnkeyAllTrackEvents(outgoing);
    KeyTrackEnable(outgoing, false, lastUpdateTime_ + fade);
    KeyTrackWeight(outgoing, 0.0f, lastUpdateTime_, fade);

    // This track may still hold the disable key from its own fade-out, which would switch the new
    // set off.
    UnkeyAllTrackEvents(incoming);
    SetTrackEnable(incoming, true);
    SetTrackSpeed(incoming, static_cast<float>(speedFactor_));
    SetTrackPosition(incoming, 0.0);
    SetTrackWeight(incoming, 0.0f);
    KeyTrackWeight(incoming, 1.0f, lastUpdateTime_, fade);

    activeTrack_ = incoming;
    return true;
}

bool SequencePlayer::Update() {
    const double dt = FrameClock::Instance().Time() - lastUpdateTime_;
    // lastUpdateTime_ stays put on a skipped step, so tiny steps add up until they count.
    if (dt < kMinimumStep) {
        return true;
    }
    lastUpdateTime_ += dt;
    AdvanceTime(dt);
    if (sequence_.empty()) {
        return true;
    }
    if (weight_ < kWholeWeight) {
        // Counted in set time, like scaledLength_: 0.1 s at factor 2 adds 0.2.
        elapsed_ += dt * speedFactor_;
        if (sequence_ != kIdleSequence && elapsed_ > scaledLength_ && sequence_.back() != kRepeat) {
            ReturnToIdle(scaledLength_);
        }
    }
    // Read after the possible return to idle above, which makes the other track the active one.
    const SharedHandle<AnimationSet>& active = GetTrackSetSlot(activeTrack_);
    // At factor 1 a 2 s set hands over once its position passes 1.875 s.
    if (active &&
        active->Period() - kLetterFade / speedFactor_ < GetTrackDesc(activeTrack_).position) {
        PlayNextLetter();
    }
    return true;
}
