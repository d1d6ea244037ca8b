/*
 * Plays animation sets under a hand-stepped clock and checks when cross-fades start, how long they
 * last, what the tracks hold and how the frame tree ends up posed. The first fixture supplies five
 * sets of constant pose and a loop that steps the clock, updates the player and takes a change of
 * active track as the start of a fade. The second fixture derives from it and adds a frame tree
 * and a motion set for the sequencer tests. The clock has to be stepped before an update for that
 * update to see time pass. Random starting phases are made repeatable by seeding the generator
 * before a player is constructed.
 */
#include "models/SequencePlayer.h"

#include "models/AnimSequencer.h"
#include "models/FrameNode.h"
#include "models/KeyedAnimationSet.h"
#include "AnimTestSupport.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using anim_test::MakeSet;
using anim_test::Moved;
using anim_test::TranslationOf;
using model_test::ExpectNear;

// A power of two, so the step and its sums are exact in binary and 0.125 s is a whole number of
// steps. A change can be noticed only at a step, hence the tolerances of just over one step on the
// times below.
constexpr double kStep = 1.0 / 64.0;

// Five sets "A" to "E" of periods 1, 2, 1, 0.5 and 1 s over the frames "Scene_Root" and "S01",
// each holding the move 100 + its index; the clock at 0 and the generator seeded.
class SequencePlayerTest : public anim_test::ManualClockTest {
protected:
    // A snapshot taken when a cross-fade starts: the incoming set, the player's sequence and
    // position, the length of the fade and the clock time.
    struct Change {
        int set;
        std::string sequence;
        int position;
        double fade;
        double time;
    };

    // The base runs first to prepare the clock and the generator. The sets differ in their x, 100
    // for A up to 104 for E, so a posed frame shows which set moved it.
    void SetUp() override {
        ManualClockTest::SetUp();
        const double periods[] = {1.0, 2.0, 1.0, 0.5, 1.0};
        for (int i = 0; i < 5; ++i) {
            sets_.push_back(MakeSet({"Scene_Root", "S01"}, periods[i], Moved(100.0f + i)));
        }
    }

    // The index of track i's set among the sets, -1 for another or none.
    int SetIndex(const SequencePlayer& player, int track) const {
        for (size_t i = 0; i < sets_.size(); ++i) {
            // Compares handles, not contents, so two sets with equal keys still count as
            // different.
            if (player.GetTrackSetSlot(track) == sets_[i]) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int ActiveSet(const SequencePlayer& player) const {
        return SetIndex(player, player.ActiveTrack());
    }
    // The length of the last cross-fade: from the outgoing track's ramp to its keyed disable.
    static double LastFade(const SequencePlayer& player) {
        // The play tracks are 0 and 1 and take turns, so 1 minus the active one is the track being
        // faded out. An empty timeline means that no fade was keyed and gives -1, which cannot be
        // mistaken for a length.
        const auto& entries = player.Track(1 - player.ActiveTrack()).timeline.Entries();
        return entries.empty() ? -1.0 : entries.back().time - entries.front().time;
    }
    Change Current(const SequencePlayer& player) const {
        return Change{ActiveSet(player), player.Sequence(), player.Position(), LastFade(player),
                      Now()};
    }
    // Steps the clock for the seconds, updating the player at each step, and records every
    // cross-fade that the updates start.
    std::vector<Change> Run(SequencePlayer& player, double seconds) {
        // A fade is recognised by the active track's number changing across one update, so at most
        // one is recorded per step. The step count is rounded, so 0.25 + kStep gives exactly 17
        // steps.
        std::vector<Change> changes;
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i) {
            const int before = player.ActiveTrack();
            Step(kStep);
            player.Update();
            if (player.ActiveTrack() != before) {
                changes.push_back(Current(player));
            }
        }
        return changes;
    }
    static void ExpectChange(const Change& got, int set, const std::string& sequence, int position,
                             double fade) {
        // The time is left out because it depends on the step and needs a wider tolerance; tests
        // check it separately.
        EXPECT_EQ(got.set, set);
        EXPECT_EQ(got.sequence, sequence);
        EXPECT_EQ(got.position, position);
        EXPECT_NEAR(got.fade, fade, 1e-9);
    }

    AnimationSetList sets_;
};

} // namespace

TEST_F(SequencePlayerTest, StartsIdleOnSetZeroAtASeededPhase) {
    // Draws the number the constructor is going to draw, then seeds again so that the player
    // receives the same one. The factors are set A's period of 1 s and 0.8, so a draw of 32767
    // would start the idle set at 0.8 s.
    platform::Srand(7);
    const double phase = platform::Rand() / 32767.0 * 1.0 * 0.8;
    platform::Srand(7);
    SequencePlayer player(sets_);
    EXPECT_EQ(player.Sequence(), "A");
    EXPECT_TRUE(player.IsIdle());
    EXPECT_EQ(player.TrackCount(), 3);
    EXPECT_EQ(player.SetCount(), 5);
    EXPECT_EQ(player.ActiveTrack(), 0);
    EXPECT_EQ(SetIndex(player, 0), 0);
    // Tracks 1 and 2 exist from the start but hold no set until something is played on them.
    EXPECT_FALSE(player.GetTrackSetSlot(1));
    EXPECT_FALSE(player.GetTrackSetSlot(2));
    const TrackDesc& idle = player.GetTrackDesc(0);
    EXPECT_TRUE(idle.enabled);
    EXPECT_EQ(idle.weight, 1.0f);
    EXPECT_DOUBLE_EQ(idle.position, phase);
    // Refused because the player is idle already.
    EXPECT_FALSE(player.ReturnToIdle(0.1));
}

TEST_F(SequencePlayerTest, LettersPlayInOrderThenFadeToIdle) {
    SequencePlayer player(sets_);
    ASSERT_TRUE(player.PlaySequence("ABC", 0.0f, 1.0f, 0.125f));
    // The first letter starts fading in during the call itself, before any update, even though it
    // is the same set that idle was playing.
    ExpectChange(Current(player), 0, "ABC", 0, 0.125);
    const std::vector<Change> changes = Run(player, 6.0);
    // The changes are due at about 0.875, 2.75 and 3.625 s; the rest of the six seconds leaves
    // room for at least two more loops of idle.
    ASSERT_GE(changes.size(), 5u);
    ExpectChange(changes[0], 1, "ABC", 1, 0.125);
    ExpectChange(changes[1], 2, "ABC", 2, 0.125);
    // The fade into idle lasts 0.1 s whatever fade the sequence was given; the loops of idle after
    // it use 0.125 s again.
    ExpectChange(changes[2], 0, "A", 0, 0.1);
    // Each letter starts fading in 0.125 s before the end of the one before.
    EXPECT_NEAR(changes[0].time, 0.875, kStep * 1.01);
    EXPECT_NEAR(changes[1].time - changes[0].time, 1.875, kStep * 1.01);
    EXPECT_NEAR(changes[2].time - changes[1].time, 0.875, kStep * 1.01);
    // Idle goes on looping set 0.
    for (size_t i = 3; i < changes.size(); ++i) {
        ExpectChange(changes[i], 0, "A", 0, 0.125);
    }
}

TEST_F(SequencePlayerTest, LetterFollowedByXRepeatsForEver) {
    SequencePlayer player(sets_);
    ASSERT_TRUE(player.PlaySequence("ABx", 0.0f, 1.0f, 0.125f));
    const std::vector<Change> changes = Run(player, 8.0);
    // Set B starts at about 0.875 s and again every 1.875 s: 2.75, 4.625 and 6.5 s. The next
    // start, at 8.375 s, is outside the run. The position stays at 1, since the x sends the player
    // back to the letter before it.
    ASSERT_EQ(changes.size(), 4u);
    for (const Change& change : changes) {
        ExpectChange(change, 1, "ABx", 1, 0.125);
    }
    // A trailing x has no end and reports FLT_MAX. Inside a sequence it adds no time: "AxC" is 1 s
    // for A plus 1 s for C.
    EXPECT_DOUBLE_EQ(player.SequenceDuration("ABx"), FLT_MAX);
    EXPECT_DOUBLE_EQ(player.SequenceDuration("AB"), 3.0);
    EXPECT_DOUBLE_EQ(player.SequenceDuration("AxC"), 2.0);
}

TEST_F(SequencePlayerTest, RefusedLettersKeepThePreviousSequence) {
    SequencePlayer player(sets_);
    ASSERT_TRUE(player.PlayAnimationSet(sets_[3], true, 0.0f, 1.0f, 0.1f));
    const int active = player.ActiveTrack();
    // With five sets the valid letters are A to E. The list covers a letter past the end, nothing
    // at all, an x with no letter before it, a good letter followed by a bad one, a foreign
    // character and lower case. "AF" shows that the whole string is judged before anything
    // changes, because A alone would have been playable.
    for (const char* letters : {"F", "", "xA", "AF", "A?", "a"}) {
        SCOPED_TRACE(letters);
        EXPECT_FALSE(player.PlaySequence(letters, 0.0f, 1.0f, 0.1f));
        EXPECT_EQ(player.Sequence(), "G");
        EXPECT_EQ(player.QueuedSet(), sets_[3]);
        EXPECT_EQ(player.ActiveTrack(), active);
    }
    // An accepted sequence drops the set queued by PlayAnimationSet.
    EXPECT_TRUE(player.PlaySequence("E", 0.0f, 1.0f, 0.1f));
    EXPECT_FALSE(player.QueuedSet());
    EXPECT_TRUE(player.ValidateSequence());
}

TEST_F(SequencePlayerTest, DurationSetsTheSpeedFactorWhichShortensTheFades) {
    SequencePlayer player(sets_);
    // Two letters of 2 s each asked to last 2 s: speed factor 2.
    ASSERT_TRUE(player.PlaySequence("BB", 2.0f, 1.0f, 0.125f));
    // The factor is the natural length over the length asked for, 4 s / 2 s. Fades shrink by it
    // too, so 0.125 s becomes 0.0625 s. A duration of 0, as in the other tests, leaves the sets at
    // their own speed.
    EXPECT_DOUBLE_EQ(player.SpeedFactor(), 2.0);
    EXPECT_EQ(player.GetTrackDesc(player.ActiveTrack()).speed, 2.0f);
    const std::vector<Change> changes = Run(player, 2.5);
    ASSERT_GE(changes.size(), 2u);
    ExpectChange(changes[0], 1, "BB", 1, 0.0625);
    // The track left behind keeps the sequence's speed, while the player's own factor is back at 1
    // for idle.
    EXPECT_EQ(player.GetTrackDesc(1 - player.ActiveTrack()).speed, 2.0f);
    ExpectChange(changes[1], 0, "A", 0, 0.1);
    EXPECT_GT(changes[1].time, 1.9);
    EXPECT_LT(changes[1].time, 2.0);
    EXPECT_DOUBLE_EQ(player.SpeedFactor(), 1.0);
}

TEST_F(SequencePlayerTest, CrossFadeIsCappedAtThePeriod) {
    SequencePlayer capped(sets_);
    // The requested 5 s is cut to set A's period of 1 s.
    ASSERT_TRUE(capped.PlaySequence("A", 0.0f, 1.0f, 5.0f));
    EXPECT_NEAR(LastFade(capped), 1.0, 1e-12);

    // The two play tracks cross: the outgoing ramps down as the incoming ramps up, and is
    // disabled at the end.
    SequencePlayer player(sets_);
    ASSERT_TRUE(player.PlaySequence("B", 0.0f, 1.0f, 0.5f));
    // Halfway through the 0.5 s fade both weights are 0.5, so together they still make 1.
    Run(player, 0.25);
    EXPECT_NEAR(player.GetTrackDesc(player.ActiveTrack()).weight, 0.5f, 1e-5f);
    EXPECT_NEAR(player.GetTrackDesc(1 - player.ActiveTrack()).weight, 0.5f, 1e-5f);
    EXPECT_TRUE(player.GetTrackDesc(1 - player.ActiveTrack()).enabled);
    // One step beyond the end of the fade, so that the keyed disable has certainly been reached.
    Run(player, 0.25 + kStep);
    EXPECT_FALSE(player.GetTrackDesc(1 - player.ActiveTrack()).enabled);
    EXPECT_EQ(player.GetTrackDesc(1 - player.ActiveTrack()).weight, 0.0f);
    EXPECT_EQ(player.GetTrackDesc(player.ActiveTrack()).weight, 1.0f);
}

TEST_F(SequencePlayerTest, LoopedSetReplaysUntilReplaced) {
    SequencePlayer player(sets_);
    ASSERT_TRUE(player.PlayAnimationSet(sets_[3], true, 0.0f, 1.0f, 0.1f));
    // A set played directly has no letter of its own; the sequence shows 'B' plus the number of
    // sets, here "G", which lies outside the playable A to E.
    EXPECT_EQ(player.Sequence(), std::string(1, static_cast<char>(5 + 'B')));
    std::vector<Change> changes = Run(player, 2.0);
    // Set D lasts 0.5 s and overlaps itself by 0.1 s, so it starts again about every 0.4 s, five
    // times in 2 s.
    ASSERT_EQ(changes.size(), 5u);
    for (const Change& change : changes) {
        EXPECT_EQ(change.set, 3);
    }
    EXPECT_TRUE(player.ReturnToIdle(0.2));
    ExpectChange(Current(player), 0, "A", 0, 0.2);
    EXPECT_FALSE(player.ReturnToIdle(0.2));

    // Played once, the set ends in idle.
    ASSERT_TRUE(player.PlayAnimationSet(sets_[3], false, 0.0f, 1.0f, 0.1f));
    changes = Run(player, 1.0);
    ASSERT_GE(changes.size(), 1u);
    ExpectChange(changes[0], 0, "A", 0, 0.1);
    // An empty handle is refused.
    EXPECT_FALSE(player.PlayAnimationSet(SharedHandle<AnimationSet>(), true, 0.0f, 1.0f, 0.1f));
}

TEST_F(SequencePlayerTest, PartialWeightEndsAfterItsScaledLength) {
    SequencePlayer player(sets_);
    // Half of set B's 2 s: back to idle after 1 s, fading over the scaled length (capped at set
    // A's period of 1 s).
    ASSERT_TRUE(player.PlaySequence("B", 0.0f, 0.5f, 0.1f));
    const std::vector<Change> changes = Run(player, 1.5);
    // Idle needs most of its own 1 s before it loops, so the half second left in the run shows no
    // second change.
    ASSERT_EQ(changes.size(), 1u);
    ExpectChange(changes[0], 0, "A", 0, 1.0);
    EXPECT_NEAR(changes[0].time, 1.0, kStep * 1.01);
    // The weight of 0.5 belonged to the sequence; going idle restores 1.
    EXPECT_EQ(player.Weight(), 1.0);
}

TEST_F(SequencePlayerTest, ShortStepsAdvanceNothing) {
    SequencePlayer player(sets_);
    const double position = player.GetTrackDesc(0).position;
    // The first step of 5 microseconds is too short to be processed and leaves the last update
    // time alone. The time is not lost: the next update sees 5 + 6 = 11 microseconds together and
    // takes them in one go.
    Step(0.000005);
    player.Update();
    EXPECT_EQ(player.LastUpdateTime(), 0.0);
    EXPECT_EQ(player.GetTrackDesc(0).position, position);
    Step(0.000006);
    player.Update();
    EXPECT_NEAR(player.LastUpdateTime(), 0.000011, 1e-12);
    EXPECT_DOUBLE_EQ(player.Time(), player.LastUpdateTime());
}

namespace {

// A sequencer over the five sets with a frame tree "Scene_Root" > "S01" > "S02", and a motion
// set that moves the root by x = t along its ten seconds.
class AnimSequencerTest : public SequencePlayerTest {
protected:
    // The raw pointers to S01 and S02 are taken before ownership moves into the tree, and stay
    // valid as long as root_ keeps it alive. The motion's x equals its time in seconds, so the
    // root's x can be compared directly with the motion track's position.
    void SetUp() override {
        SequencePlayerTest::SetUp();
        root_ = SharedHandle<FrameNode>(new FrameNode("Scene_Root"));
        auto s01 = std::make_unique<FrameNode>("S01");
        s01_ = s01.get();
        s01_->SetLocalMatrix(model_test::Translation(0.0f, 1.0f, 0.0f));
        auto s02 = std::make_unique<FrameNode>("S02");
        s02_ = s02.get();
        s02_->SetLocalMatrix(model_test::Translation(0.0f, 0.0f, 2.0f));
        s01_->AddChild(std::move(s02));
        root_->AddChild(std::move(s01));
        auto* motion = new KeyedAnimationSet();
        motion->SetKey(0.0, Moved(0.0f));
        motion->SetKey(10.0, Moved(10.0f));
        motion_ = SharedHandle<AnimationSet>(motion);
    }

    float RootX() const { return TranslationOf(root_->LocalMatrix()).x; }

    SharedHandle<FrameNode> root_;
    FrameNode* s01_ = nullptr;
    FrameNode* s02_ = nullptr;
    SharedHandle<AnimationSet> motion_;
};

} // namespace

TEST_F(AnimSequencerTest, PosesTheTreeWithTheMotionAtTheRoot) {
    AnimSequencer sequencer(sets_);
    EXPECT_TRUE(sequencer.BindFrameRoot(root_));
    // One output for each frame of the tree, whether or not a set animates it.
    EXPECT_EQ(sequencer.Outputs().size(), 3u);
    // Without a motion set there is no motion track to fade. Setting one appends it as track 3,
    // behind the three tracks of the player, and makes it exclusive.
    EXPECT_EQ(sequencer.MotionTrack(), -1);
    EXPECT_FALSE(sequencer.FadeMotionTrack(true, 1.0));
    sequencer.SetMotionSet(motion_);
    ASSERT_EQ(sequencer.MotionTrack(), 3);
    EXPECT_EQ(sequencer.ExclusiveTrack(), 3);

    Step(0.25);
    sequencer.UpdateAndPose();
    // The exclusive motion poses the root; set A poses S01; nothing animates S02.
    EXPECT_FLOAT_EQ(RootX(), 0.25f);
    EXPECT_FLOAT_EQ(TranslationOf(s01_->LocalMatrix()).x, 100.0f);
    // The offsets add up along the tree: 0.25 from the root, 100 from S01 and z = 2 from S02. The
    // y of 1 that S01 was built with is gone, because the animation replaces its local matrix.
    ExpectNear(TranslationOf(s02_->CombinedMatrix()), Vector3{100.25f, 0.0f, 2.0f});

    // A played animation never moves the root while the motion is faded.
    ASSERT_TRUE(sequencer.FadeMotionTrack(true, 1.0));
    ASSERT_TRUE(sequencer.PlaySequence("C", 0.0f, 1.0f, 0.1f));
    // Forty steps are 0.625 s, so the 1 s fade is still under way when the loop ends. Set C has a
    // channel for the root as well, and any share of its 102 would show at once in the root's x.
    for (int i = 0; i < 40; ++i) {
        Step(kStep);
        sequencer.UpdateAndPose();
        EXPECT_NEAR(RootX(), sequencer.GetTrackDesc(3).position, 1e-5);
    }
    // The 0.1 s fade from A to C is long over, so S01 shows C alone.
    EXPECT_FLOAT_EQ(TranslationOf(s01_->LocalMatrix()).x, 102.0f);
}

TEST_F(AnimSequencerTest, MotionTrackFadesOutAndBackIn) {
    AnimSequencer sequencer(sets_);
    sequencer.BindFrameRoot(root_);
    sequencer.SetMotionSet(motion_);
    const int motion = sequencer.MotionTrack();
    Step(0.25);
    sequencer.UpdateAndPose();

    ASSERT_TRUE(sequencer.FadeMotionTrack(true, 1.0));
    // Fading out takes away the exclusive priority at once, not at the end of the ramp.
    EXPECT_EQ(sequencer.GetTrackDesc(motion).priority, kOverlayPriority);
    EXPECT_EQ(sequencer.ExclusiveTrack(), -1);
    Run(sequencer, 0.5);
    EXPECT_NEAR(sequencer.GetTrackDesc(motion).weight, 0.5f, 1e-5f);
    // Again while still enabled: still an overlay, ramping down from where it stands.
    ASSERT_TRUE(sequencer.FadeMotionTrack(true, 1.0));
    EXPECT_EQ(sequencer.GetTrackDesc(motion).priority, kOverlayPriority);
    Run(sequencer, 0.5);
    // The second ramp starts at 0.5 and takes 1 s to reach 0, so half a second later it stands at
    // 0.25.
    EXPECT_NEAR(sequencer.GetTrackDesc(motion).weight, 0.25f, 1e-5f);
    Run(sequencer, 0.5 + kStep);
    EXPECT_FALSE(sequencer.GetTrackDesc(motion).enabled);
    EXPECT_EQ(sequencer.GetTrackDesc(motion).weight, 0.0f);
    // Once the track is disabled there is nothing left to fade out.
    EXPECT_FALSE(sequencer.FadeMotionTrack(true, 1.0));

    ASSERT_TRUE(sequencer.FadeMotionTrack(false, 0.5));
    EXPECT_TRUE(sequencer.GetTrackDesc(motion).enabled);
    // A fade-in is keyed already.
    EXPECT_FALSE(sequencer.FadeMotionTrack(false, 2.0));
    Run(sequencer, 0.25);
    EXPECT_NEAR(sequencer.GetTrackDesc(motion).weight, 0.5f, 1e-5f);
    // The fade-in leaves the track an overlay until its weight reaches 1; only then does it become
    // exclusive again.
    EXPECT_EQ(sequencer.GetTrackDesc(motion).priority, kOverlayPriority);
    Run(sequencer, 0.25 + kStep);
    EXPECT_EQ(sequencer.GetTrackDesc(motion).weight, 1.0f);
    EXPECT_EQ(sequencer.GetTrackDesc(motion).priority, kExclusivePriority);
    EXPECT_EQ(sequencer.ExclusiveTrack(), motion);
    // The track is already at full weight, so another fade-in is refused.
    EXPECT_FALSE(sequencer.FadeMotionTrack(false, 0.5));
}

TEST_F(AnimSequencerTest, MotionWithoutRootChannelLeavesTheRoot) {
    // Neither the play set nor the motion set has a "Scene_Root" channel.
    AnimSequencer plain(AnimationSetList{MakeSet({"S01"}, 1.0, Moved(3.0f))});
    plain.BindFrameRoot(root_);
    // Set by hand after binding, with a z that neither set produces, so any write to the root
    // would be noticed.
    root_->SetLocalMatrix(model_test::Translation(0.0f, 0.0f, 7.0f));
    plain.SetMotionSet(MakeSet({"Elsewhere"}, 1.0, Moved(50.0f)));
    plain.FadeMotionTrack(true, 0.1);
    Step(0.5);
    plain.UpdateAndPose();
    ExpectNear(TranslationOf(root_->LocalMatrix()), Vector3{0.0f, 0.0f, 7.0f});
    EXPECT_FLOAT_EQ(TranslationOf(s01_->LocalMatrix()).x, 3.0f);
}

TEST_F(AnimSequencerTest, CloneStartsIdleAtItsOwnSeededPhase) {
    platform::Srand(11);
    // The original's constructor takes the first draw and the clone's the second, so the order in
    // which the two are built matters here.
    const int first = platform::Rand();
    const int second = platform::Rand();
    platform::Srand(11);
    AnimSequencer original(sets_);
    original.BindFrameRoot(root_);
    original.SetMotionSet(motion_);
    Step(0.5);
    original.UpdateAndPose();
    // Leaves the original in an endless sequence with a motion track, so anything the clone took
    // over from its playing state would be visible.
    ASSERT_TRUE(original.PlaySequence("Dx", 0.0f, 1.0f, 0.1f));

    AnimSequencer clone(original);
    EXPECT_EQ(clone.Sequence(), "A");
    EXPECT_EQ(clone.ActiveTrack(), 0);
    EXPECT_EQ(clone.MotionTrack(), -1);
    EXPECT_EQ(clone.TrackCount(), 3);
    EXPECT_EQ(clone.FrameRoot(), root_);
    EXPECT_EQ(clone.Outputs().size(), 3u);
    EXPECT_DOUBLE_EQ(clone.LastUpdateTime(), original.LastUpdateTime());
    // Set A's period of 1 s is left out of the product. The clone starts at its own phase even
    // though half a second has already passed on the clock.
    EXPECT_DOUBLE_EQ(clone.GetTrackDesc(0).position, second / 32767.0 * 0.8);
    // Guards the check above: with equal draws it could not tell a new phase from a copied one.
    EXPECT_NE(first, second);
    // The set list is shared.
    const SharedHandle<AnimationSet> extra = MakeSet({"S01"}, 1.0, Moved(1.0f));
    // The new set gets index 5, after the five existing ones, and is then found through the
    // original as well.
    EXPECT_EQ(clone.RegisterAnimationSet(extra), 5);
    EXPECT_EQ(original.GetAnimationSet(5), extra);

    clone.SetMotionSet(motion_);
    EXPECT_EQ(clone.MotionTrack(), 3);
}

TEST_F(AnimSequencerTest, ModelWithoutSetsChangesNothing) {
    // The outer braces matter: with parentheses this line would declare a function instead of a
    // sequencer.
    AnimSequencer sequencer{AnimationSetList()};
    sequencer.BindFrameRoot(root_);
    const Matrix4 rootBefore = root_->LocalMatrix();
    const Matrix4 s01Before = s01_->LocalMatrix();
    EXPECT_EQ(sequencer.TrackCount(), 0);
    EXPECT_TRUE(sequencer.Sequence().empty());
    EXPECT_FALSE(sequencer.PlaySequence("A", 0.0f, 1.0f, 0.1f));
    // Even a valid set is refused, because without sets at construction there are no tracks to
    // play it on.
    EXPECT_FALSE(sequencer.PlayAnimationSet(sets_[0], true, 0.0f, 1.0f, 0.1f));
    EXPECT_FALSE(sequencer.ReturnToIdle(0.1));
    EXPECT_FALSE(sequencer.PlayNextLetter());
    EXPECT_TRUE(sequencer.Sequence().empty());
    EXPECT_EQ(sequencer.TrackCount(), 0);
    Step(0.5);
    sequencer.UpdateAndPose();
    ExpectNear(root_->LocalMatrix(), rootBefore);
    ExpectNear(s01_->LocalMatrix(), s01Before);
    // The combined matrices are still worked out from the untouched local ones: y = 1 from S01 and
    // z = 2 from S02.
    ExpectNear(TranslationOf(s02_->CombinedMatrix()), Vector3{0.0f, 1.0f, 2.0f});
}
