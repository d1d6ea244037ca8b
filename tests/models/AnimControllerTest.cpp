/*
 * Checks how an animation controller moves its tracks through time, fires the events keyed on them
 * and blends their samples into the registered frames. The tests give each track a set with its
 * own x for "S01", so the x found in the frame shows which tracks took part and with what share.
 * Changes made to a track reach the frame at the next advance, so an expected x belongs to the
 * advance just before it. Keyed events likewise wait for an advance, even when their time has
 * already come.
 */
#include "models/AnimController.h"

#include "models/FrameNode.h"
#include "AnimTestSupport.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using anim_test::MakeSet;
using anim_test::Moved;
using anim_test::TranslationOf;
using model_test::ExpectNear;

// A controller at time 0 with one frame "S01" registered, and tracks made enabled at weight 1.
class AnimControllerTest : public ::testing::Test {
protected:
    // The body runs once both members are built, so the frame exists here although it is declared
    // after the controller.
    AnimControllerTest() { controller_.RegisterOutput("S01", frame_); }

    // A track playing a set whose "S01" channel is moved by x, enabled, with the weight and
    // priority.
    int Track(float x, float weight = 1.0f, int priority = 0) {
        // A track is created disabled with weight 1 and priority 0, so without the description set
        // below it would not move the frame.
        const int i = controller_.AddTrack(MakeSet({"S01"}, 1.0, Moved(x)));
        TrackDesc desc;
        desc.weight = weight;
        desc.enabled = true;
        desc.priority = priority;
        // The controller can refuse a description, as it does for a second exclusive track, so
        // this helper suits only ones that are accepted.
        EXPECT_TRUE(controller_.SetTrackDesc(i, desc));
        return i;
    }

    float FrameX() const { return TranslationOf(frame_.LocalMatrix()).x; }
    float Weight(int i) const { return controller_.GetTrackDesc(i).weight; }

    AnimController controller_{0.0};
    FrameNode frame_{"S01"};
};

} // namespace

TEST_F(AnimControllerTest, TracksMoveWhetherEnabledOrNotAndKeepTheirCreationValues) {
    // The track has an empty set handle and stays disabled, yet its position has to move.
    const int i = controller_.AddTrack(SharedHandle<AnimationSet>());
    const TrackDesc& desc = controller_.GetTrackDesc(i);
    EXPECT_EQ(desc.weight, 1.0f);
    EXPECT_EQ(desc.speed, 1.0f);
    EXPECT_EQ(desc.position, 0.0);
    EXPECT_FALSE(desc.enabled);
    EXPECT_EQ(desc.priority, 0);
    EXPECT_TRUE(controller_.BindingsDirty());
    controller_.SetTrackSpeed(i, 2.0f);
    controller_.AdvanceTime(0.25);
    EXPECT_DOUBLE_EQ(controller_.Time(), 0.25);
    // 0.25 of time at speed 2 gives a position of 0.5.
    EXPECT_DOUBLE_EQ(controller_.GetTrackDesc(i).position, 0.5);
    // Adding the track made the bindings dirty; the advance rebuilt them and cleared the mark.
    EXPECT_FALSE(controller_.BindingsDirty());
}

TEST_F(AnimControllerTest, WeightRampsPassHalfwayAndEndExactly) {
    const int i = Track(1.0f);
    // The ramp goes from the present weight 1 to 0, starting at time 0 and lasting 0.5. At 0.25 it
    // is halfway, at 0.5, and at 0.375 three quarters through, at 0.25.
    controller_.KeyTrackWeight(i, 0.0f, 0.0, 0.5);
    controller_.AdvanceTime(0.25);
    EXPECT_FLOAT_EQ(Weight(i), 0.5f);
    EXPECT_EQ(controller_.Track(i).timeline.PendingCount(), 1u);
    controller_.AdvanceTime(0.125);
    EXPECT_FLOAT_EQ(Weight(i), 0.25f);
    // The first advance at or after its end gives exactly 0 and drops the ramp.
    controller_.AdvanceTime(0.2);
    // The time is now 0.575, past the end at 0.5. The comparison is exact because the ramp must
    // write its target and not a computed value near it.
    EXPECT_EQ(Weight(i), 0.0f);
    EXPECT_EQ(controller_.Track(i).timeline.PendingCount(), 0u);
    controller_.AdvanceTime(0.1);
    EXPECT_EQ(Weight(i), 0.0f);
}

TEST_F(AnimControllerTest, PendingRampsAreRetriedBeforeNewlyDueEvents) {
    const int i = Track(1.0f);
    controller_.KeyTrackWeight(i, 0.0f, 0.0, 1.0);
    controller_.AdvanceTime(0.25);
    ASSERT_FLOAT_EQ(Weight(i), 0.75f);
    // A second ramp due at 0.5 from the weight now (0.75) up to 1: at 0.5 the first ramp writes
    // 0.5, and then the second, fired after it, writes its start.
    controller_.KeyTrackWeight(i, 1.0f, 0.5, 1.0);
    controller_.AdvanceTime(0.25);
    // The weight shows the order: had the second ramp fired first, the older one would have left
    // 0.5.
    EXPECT_FLOAT_EQ(Weight(i), 0.75f);
}

TEST_F(AnimControllerTest, EventsOfEqualTimesFireInKeyedOrderOnTheNextAdvance) {
    const int i = Track(1.0f);
    controller_.AdvanceTime(0.5);
    // Both events are due at the present time, but nothing changes until the next advance, as the
    // two checks before it show.
    controller_.KeyTrackEnable(i, false, 0.5);
    controller_.KeyTrackEnable(i, true, 0.5);
    controller_.KeyTrackWeight(i, 0.25f, 0.5, 0.0);
    EXPECT_TRUE(controller_.GetTrackDesc(i).enabled);
    EXPECT_EQ(Weight(i), 1.0f);
    controller_.AdvanceTime(0.01);
    // The later of the two enable events wins. The disabling one before it does not hold back the
    // rest of the batch, so the weight event fires as well.
    EXPECT_TRUE(controller_.GetTrackDesc(i).enabled);
    EXPECT_EQ(Weight(i), 0.25f);

    const int j = Track(2.0f);
    controller_.KeyTrackEnable(j, true, 1.5);
    controller_.KeyTrackEnable(j, false, 1.5);
    // This brings the time to 1.01, short of 1.5; the next advance reaches 1.51 and fires both,
    // with the disabling one last.
    controller_.AdvanceTime(0.5);
    EXPECT_TRUE(controller_.GetTrackDesc(j).enabled);
    controller_.AdvanceTime(0.5);
    EXPECT_FALSE(controller_.GetTrackDesc(j).enabled);
    // A disabled track's events wait: the one keyed now does not fire.
    controller_.KeyTrackWeight(j, 0.0f, controller_.Time(), 0.0);
    controller_.AdvanceTime(0.5);
    EXPECT_EQ(Weight(j), 1.0f);
}

TEST_F(AnimControllerTest, RampsWithoutDurationEndAtOnceAndFiredEventsNeverFireAgain) {
    const int i = Track(1.0f);
    // Fired at its own start time, a ramp of duration 0 ends at its target.
    controller_.KeyTrackWeight(i, 0.0f, 0.0, 0.0);
    // An advance by 0 still fires what is due at the present time.
    controller_.AdvanceTime(0.0);
    EXPECT_EQ(Weight(i), 0.0f);
    // A negative duration too.
    controller_.KeyTrackWeight(i, 0.5f, 0.2, -1.0);
    controller_.AdvanceTime(0.25);
    EXPECT_EQ(Weight(i), 0.5f);
    EXPECT_EQ(controller_.Track(i).timeline.PendingCount(), 0u);
    // An event keyed before the last advance fires at the next one, and the fired ones stay
    // fired.
    controller_.KeyTrackWeight(i, 0.75f, 0.1, 0.0);
    // The event's time 0.1 lies behind the present 0.25; it is fired late, not dropped.
    controller_.AdvanceTime(0.25);
    EXPECT_EQ(Weight(i), 0.75f);
    // A weight set by hand makes a repeat visible: if the event fired again, 0.75 would replace
    // 0.3.
    controller_.SetTrackWeight(i, 0.3f);
    controller_.AdvanceTime(0.25);
    EXPECT_EQ(Weight(i), 0.3f);
    // Unkeying clears the timeline.
    controller_.UnkeyAllTrackEvents(i);
    EXPECT_TRUE(controller_.Track(i).timeline.Empty());
    EXPECT_EQ(controller_.Track(i).timeline.CurrentIndex(), -1);
}

TEST_F(AnimControllerTest, SingleNormalTrackWritesItsSampleOrMovesTowardsIt) {
    const int i = Track(4.0f);
    controller_.AdvanceTime(0.1);
    EXPECT_FLOAT_EQ(FrameX(), 4.0f);
    // At weight 0.5 each advance goes halfway from the last blend towards the sample; a rebind
    // starts the blend again from the identity.
    controller_.SetTrackWeight(i, 0.5f);
    controller_.AdvanceTime(0.1);
    // The last blend already stands at the sample, so going halfway towards it changes nothing.
    EXPECT_FLOAT_EQ(FrameX(), 4.0f);
    controller_.SetTrackAnimationSet(i, MakeSet({"S01"}, 1.0, Moved(8.0f)));
    controller_.AdvanceTime(0.1);
    // This 4 is halfway from 0 to the new sample 8. Going on from the old blend at 4 would have
    // given 6 already.
    EXPECT_FLOAT_EQ(FrameX(), 4.0f);
    controller_.AdvanceTime(0.1);
    // From here each advance halves the distance left: 4 to 6, then 6 to 7.
    EXPECT_FLOAT_EQ(FrameX(), 6.0f);
    controller_.AdvanceTime(0.1);
    EXPECT_FLOAT_EQ(FrameX(), 7.0f);
}

TEST_F(AnimControllerTest, NormalTracksBlendByWeightAndOverlaysMixOverThem) {
    struct Case {
        const char* name;
        float w0;
        float w1;
        float overlayWeight; // < 0: no overlay
        float x;
    };
    // Normal weights count by their share of the sum: 0.25 * 1 + 0.75 * 3 = 2.5, and weights 2 and
    // 2 give the mean of 1 and 3. An overlay then moves the result towards 10 by its own weight,
    // 2.5 + 0.5 * 7.5 = 6.25, but only above 0.001. With no normal track it starts from the
    // identity, so 0.5 * 10 = 5.
    const Case cases[] = {
        {"quarter and three quarters", 0.25f, 0.75f, -1.0f, 2.5f},
        {"equal weights above 1", 2.0f, 2.0f, -1.0f, 2.0f},
        {"overlay at 0.5", 0.25f, 0.75f, 0.5f, 6.25f},
        {"overlay at 0.001", 0.25f, 0.75f, 0.001f, 2.5f},
        {"overlay just above 0.001", 0.25f, 0.75f, 0.0011f, 2.5f + 0.0011f * 7.5f},
        {"overlay alone", 0.0f, 0.0f, 0.5f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own controller and frame, so no track or earlier blend carries over.
        AnimController controller(0.0);
        FrameNode frame("S01");
        controller.RegisterOutput("S01", frame);
        const SrtTransform values[] = {Moved(1.0f), Moved(3.0f), Moved(10.0f)};
        const float weights[] = {c.w0, c.w1, c.overlayWeight};
        const int tracks = c.overlayWeight < 0.0f ? 2 : 3;
        for (int t = 0; t < tracks; ++t) {
            const int i = controller.AddTrack(MakeSet({"S01"}, 1.0, values[t]));
            TrackDesc desc;
            desc.weight = weights[t];
            // Normal tracks of weight 0 are left disabled, which leaves the overlay as the only
            // enabled track in the last case.
            desc.enabled = t == 2 || weights[t] > 0.0f;
            desc.priority = t == 2 ? kOverlayPriority : 0;
            controller.SetTrackDesc(i, desc);
        }
        controller.AdvanceTime(0.1);
        // The tolerance is fine enough for the threshold cases: an overlay of 0.001 that was
        // applied would add 0.0075.
        EXPECT_NEAR(TranslationOf(frame.LocalMatrix()).x, c.x, 1e-5f);
    }
}

TEST_F(AnimControllerTest, TwoNormalTracksBlendRotationsSpherically) {
    SrtTransform a;
    SrtTransform b;
    b.rotation.SetAxisAngle(2.0f, Vector3{0.0f, 0.0f, 1.0f});
    for (const SrtTransform& value : {a, b}) {
        const int i = controller_.AddTrack(MakeSet({"S01"}, 1.0, value));
        TrackDesc desc;
        // The first track added has index 0, so the unrotated value gets 0.75 and the turned one
        // 0.25. A quarter of the way from angle 0 to 2 is the 0.5 wanted below.
        desc.weight = i == 0 ? 0.75f : 0.25f;
        desc.enabled = true;
        controller_.SetTrackDesc(i, desc);
    }
    controller_.AdvanceTime(0.1);
    SrtTransform want;
    want.rotation.SetAxisAngle(0.5f, Vector3{0.0f, 0.0f, 1.0f});
    Matrix4 wantMatrix;
    want.ToMatrix(wantMatrix);
    ExpectNear(frame_.LocalMatrix(), wantMatrix);
}

TEST_F(AnimControllerTest, ExclusiveTrackHidesNormalTracksWhileEnabled) {
    Track(1.0f, 0.5f);
    Track(3.0f, 0.5f);
    // Its low weight of 0.2 must not matter: the frame gets the full 9, not a part of it.
    const int exclusive = Track(9.0f, 0.2f, kExclusivePriority);
    EXPECT_EQ(controller_.ExclusiveTrack(), exclusive);
    controller_.AdvanceTime(0.1);
    EXPECT_FLOAT_EQ(FrameX(), 9.0f);
    controller_.SetTrackEnable(exclusive, false);
    controller_.AdvanceTime(0.1);
    // The two normal tracks count again, with equal shares of 1 and 3, and nothing of the 9 is
    // left.
    EXPECT_FLOAT_EQ(FrameX(), 2.0f);
}

TEST_F(AnimControllerTest, SecondExclusiveTrackIsRefused) {
    const int first = Track(1.0f, 1.0f, kExclusivePriority);
    const int second = Track(2.0f);
    // The request is accepted as an event and refused only when it fires, so the priority has to
    // be read after the advance.
    controller_.KeyTrackPriority(second, kExclusivePriority, 0.0);
    controller_.AdvanceTime(0.1);
    EXPECT_EQ(controller_.GetTrackDesc(second).priority, 0);
    EXPECT_EQ(controller_.ExclusiveTrack(), first);

    // Refused directly too; a change of the enabled flag still marks the bindings dirty.
    TrackDesc desc = controller_.GetTrackDesc(second);
    desc.enabled = false;
    desc.priority = kExclusivePriority;
    EXPECT_FALSE(controller_.SetTrackDesc(second, desc));
    EXPECT_TRUE(controller_.BindingsDirty());
    // A refused description is not stored in part: the enabled flag keeps its old value along with
    // the priority.
    EXPECT_TRUE(controller_.GetTrackDesc(second).enabled);
    EXPECT_EQ(controller_.GetTrackDesc(second).priority, 0);

    // Once the first leaves priority 1 the second may take it.
    TrackDesc normal = controller_.GetTrackDesc(first);
    normal.priority = 0;
    EXPECT_TRUE(controller_.SetTrackDesc(first, normal));
    EXPECT_EQ(controller_.ExclusiveTrack(), -1);
    // The same description as before is now accepted. It is a disabled one, so a track holds the
    // exclusive place even while it is disabled.
    EXPECT_TRUE(controller_.SetTrackDesc(second, desc));
    EXPECT_EQ(controller_.ExclusiveTrack(), second);
}

TEST_F(AnimControllerTest, OutputsBindOnlyFramesTheirSetsKnow) {
    FrameNode other("S02");
    // A matrix other than the identity, so that any write to this frame would show.
    other.SetLocalMatrix(model_test::Translation(5.0f, 0.0f, 0.0f));
    controller_.RegisterOutput("S02", other);
    Track(1.0f);
    controller_.AdvanceTime(0.1);
    EXPECT_FLOAT_EQ(FrameX(), 1.0f);
    // No set animates S02: its frame keeps its matrix.
    EXPECT_FLOAT_EQ(TranslationOf(other.LocalMatrix()).x, 5.0f);
    ASSERT_EQ(controller_.Outputs().size(), 2u);
    EXPECT_EQ(controller_.Outputs()[0].bindings.size(), 1u);
    EXPECT_TRUE(controller_.Outputs()[1].bindings.empty());
}

TEST_F(AnimControllerTest, RegisteringANameTwiceRetargetsTheOutput) {
    FrameNode second("S01");
    // False says that the name was known already; its output now writes to the new frame.
    EXPECT_FALSE(controller_.RegisterOutput("S01", second));
    EXPECT_TRUE(controller_.RegisterOutput("A", second));
    EXPECT_TRUE(controller_.RegisterOutput("Z", second));
    ASSERT_EQ(controller_.Outputs().size(), 3u);
    // Outputs are kept in name order, not in the order they were registered.
    EXPECT_EQ(controller_.Outputs()[0].frameName, "A");
    EXPECT_EQ(controller_.Outputs()[1].frameName, "S01");
    EXPECT_EQ(controller_.Outputs()[2].frameName, "Z");
    Track(3.0f);
    controller_.AdvanceTime(0.1);
    EXPECT_FLOAT_EQ(TranslationOf(second.LocalMatrix()).x, 3.0f);
    // The frame registered first is no longer written and keeps its x of 0.
    EXPECT_FLOAT_EQ(FrameX(), 0.0f);
}

TEST_F(AnimControllerTest, CopiesShareTheSetList) {
    const SharedHandle<AnimationSet> a = MakeSet({"S01"}, 1.0, Moved(1.0f));
    const SharedHandle<AnimationSet> b = MakeSet({"S01"}, 1.0, Moved(2.0f));
    EXPECT_EQ(controller_.RegisterAnimationSet(a), 0);
    // Registering the same set again gives its old index and adds no entry.
    EXPECT_EQ(controller_.RegisterAnimationSet(a), 0);
    // The set of this track does not enter the list, or b would get index 2 below.
    Track(1.0f);
    controller_.AdvanceTime(0.5);
    {
        // The copy takes over the time and the set list, but no tracks, outputs or exclusive
        // track.
        AnimController copy(controller_);
        EXPECT_DOUBLE_EQ(copy.Time(), 0.5);
        EXPECT_EQ(copy.TrackCount(), 0);
        EXPECT_TRUE(copy.Outputs().empty());
        EXPECT_EQ(copy.ExclusiveTrack(), -1);
        EXPECT_EQ(copy.RegisterAnimationSet(b), 1);
        // The controller finds b at the index the copy gave it, so both work on one list.
        EXPECT_EQ(controller_.RegisterAnimationSet(b), 1);
        EXPECT_EQ(controller_.SetCount(), 2);
        EXPECT_EQ(copy.GetSetEntry(0), a);
    }
    // The list outlives the copy.
    EXPECT_EQ(controller_.GetSetEntry(1), b);
    // One count is the local handle and one is the list's entry; the copy had no entry of its own.
    EXPECT_EQ(b.StrongCount(), 2);
}
