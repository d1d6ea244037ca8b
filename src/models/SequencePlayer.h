#pragma once

#include "models/AnimController.h"

#include <string>

// Plays a model's animation sets through the controller as letter-coded sequences, where the
// letter 'A' + i names set i of the set list and an 'x' after a letter repeats that letter for
// ever, or as single sets played once or in a loop. Changes cross-fade between play tracks 0
// and 1 (track 2 is made empty and stays so). Idle is the sequence "A": set 0 in a loop. Time is
// the frame clock's; main thread only.
class SequencePlayer : public AnimController {
public:
    // The single-character sequence of a set played by PlayAnimationSet is set count + this.
    static constexpr char kSingleSetOffset = 'B';
    // The time before a set's end at which the next letter starts fading in, at speed factor 1.
    static constexpr double kLetterFade = 0.125;
    // The fade back to idle after a sequence's last letter.
    static constexpr double kIdleFade = 0.1;

    // Registers the sets in order and, when there are any, starts idle (Init). A player without
    // sets has no play tracks and plays nothing.
    explicit SequencePlayer(AnimationSetList sets);
    // Shares the other's set list and starts idle at a random phase of its own.
    SequencePlayer(const SequencePlayer& other);

    // Makes the three tracks and starts idle: set 0 on track 0, enabled, at weight 1 and a
    // random position within the first 0.8 of its period (Rand() / 32767 x period x 0.8).
    void Init();

    // Plays the letters. With a duration above 0 the speed factor makes the sets' total last that
    // long; with a weight below 0.9999 the sequence ends early, fading to idle, once weight x the
    // total of set time has passed. The first letter fades in over the fade time. Empty letters,
    // a letter beyond the sets, a first 'x' or any other character: false, and the previous
    // sequence goes on as it was.
    bool PlaySequence(const std::string& letters, float duration, float weight, float fade);
    // Plays one set once, or each time it ends again when loop is true, with duration and weight
    // as PlaySequence. False, changing nothing, for an empty set or a player without sets.
    bool PlayAnimationSet(const SharedHandle<AnimationSet>& set, bool loop, float duration,
                          float weight, float fade);
    // Fades to idle over the fade time. False, changing nothing, when already idle or when the
    // player has no sets.
    bool ReturnToIdle(double fade);

    // The largest float when the letters end with 'x'; else the sum of the periods of the sets
    // they name ('x' skipped; a letter beyond the sets counts 0).
    double SequenceDuration(const std::string& letters) const;
    // True when every character of the current sequence names a set or is 'x'.
    bool ValidateSequence() const;
    const SharedHandle<AnimationSet>& GetAnimationSet(int i) const { return GetSetEntry(i); }

    // The per-frame step by the frame clock: advances the controller by the time since the last
    // update (nothing below 0.00001 s), ends a partial-weight sequence that has run its scaled
    // length, and starts the next letter when less than 0.125 / speed factor of the active set
    // remains. Always true.
    bool Update();
    // Goes on to the next letter (see the class comment); at the end of a sequence other than
    // idle it returns to idle and answers false.
    bool PlayNextLetter();
    // Fades the active play track out and the other in with the set, over the fade time capped
    // at the set's period / speed factor; the other track becomes the active one. Always true.
    bool CrossFadeTo(const SharedHandle<AnimationSet>& set, double fade);

    double LastUpdateTime() const { return lastUpdateTime_; }
    int ActiveTrack() const { return activeTrack_; }
    int Position() const { return position_; }
    const std::string& Sequence() const { return sequence_; }
    double SpeedFactor() const { return speedFactor_; }
    double Weight() const { return weight_; }
    const SharedHandle<AnimationSet>& QueuedSet() const { return queuedSet_; }
    bool IsIdle() const { return sequence_ == "A" && !queuedSet_; }

private:
    // True when every character names a set or is 'x'.
    bool ValidLetters(const std::string& letters) const;
    // The set a letter names.
    const SharedHandle<AnimationSet>& SetOfLetter(char letter) const;
    // The sum of the periods of the sets the letters name.
    double TotalPeriod(const std::string& letters) const;

    double lastUpdateTime_ = 0.0;
    SharedHandle<AnimationSet> queuedSet_;
    int activeTrack_ = 0;
    int position_ = 0;
    std::string sequence_;
    double speedFactor_ = 1.0;
    double elapsed_ = 0.0;
    double scaledLength_ = 0.0;
    double weight_ = 1.0;
};
