/*
 * Exercises the behaviour stack of one fish: what a start pushes, what ending or popping removes,
 * and what the cache keeps. A start goes through the stack and either pushes a behaviour or
 * returns false with the stack unchanged, while an end takes effect only if the top matches the
 * type asked for. Popped instances stay cached, so pointers taken earlier in a test still serve
 * after a pop and show whether a later start reused and reset the same object. The last test
 * stands apart and compares two sources of a frame matrix.
 */
#include "CreatureTestSupport.h"

#include "creatures/BehaviourRequests.h"
#include "creatures/BehaviourStack.h"
#include "creatures/ItWander.h"

#include <gtest/gtest.h>

namespace {

using creature_test::Creature;
using motion_test::Heading;

class BehaviourStackTest : public motion_test::FixedStepTest {
protected:
    // Declared before the fish, which takes its address: members are initialised in declaration
    // order, and the stack reference below in turn needs the fish's body.
    FishAttributes attributes_;
    Creature fish_{10.0f, &attributes_, Heading(0.0f, 0.0f, {0.0f, -500.0f, 0.0f})};
    BehaviourStack& stack_ = *fish_.body->behaviours;
};

TEST_F(BehaviourStackTest, ABodyStartsWithAWandererAtTheBottom) {
    ASSERT_EQ(stack_.Size(), 1u);
    EXPECT_EQ(stack_.CachedCount(), 1u);
    EXPECT_TRUE(stack_.TopMatches(BehaviourTest::Wander));
    EXPECT_EQ(GetImpl(fish_.body->GetCurrentBehaviour()), stack_.At(0));

    // The only behaviour stays, whichever ender matches it.
    EXPECT_TRUE(stack_.EndTop(BehaviourTest::Wander));
    EXPECT_EQ(stack_.Size(), 1u);
    // Here the result is false because the top is a wanderer, whereas the matching end above
    // returned true although nothing was removed. The return value tells of the match, not of a
    // pop.
    EXPECT_FALSE(fish_.body->EndSpeedUp());
    EXPECT_EQ(stack_.Size(), 1u);
}

TEST_F(BehaviourStackTest, TypeTestsMatchTheirOwnClassesOnly) {
    ItWander wander(fish_.body.Get());
    ItSpeedUp speedUp(fish_.body.Get());
    const struct {
        BehaviourTest test;
        bool wander;
        bool speedUp;
    } cases[] = {
        {BehaviourTest::Wander, true, false},       {BehaviourTest::SpeedUp, false, true},
        {BehaviourTest::FollowPath, false, false},  {BehaviourTest::GoOnStage, false, false},
        {BehaviourTest::PlayAnim, false, false},    {BehaviourTest::EatingFish, false, false},
        {BehaviourTest::Attack, false, false},      {BehaviourTest::Escape, false, false},
        {BehaviourTest::PathOrStage, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.test));
        EXPECT_EQ(MatchesTest(wander, c.test), c.wander);
        EXPECT_EQ(MatchesTest(speedUp, c.test), c.speedUp);
    }
}

TEST_F(BehaviourStackTest, ASpeedUpRefusesInterruptionAndEndsOnlyAsItself) {
    const float pitch = -0.25f;
    ASSERT_TRUE(stack_.StartSpeedUp(&pitch));
    ASSERT_EQ(stack_.Size(), 2u);
    EXPECT_EQ(stack_.CachedCount(), 2u);
    EXPECT_TRUE(stack_.TopMatches(BehaviourTest::SpeedUp));
    EXPECT_FALSE(stack_.TopMatches(BehaviourTest::Wander));
    auto* speedUp = static_cast<ItSpeedUp*>(stack_.At(1));
    EXPECT_EQ(speedUp->pitch, -0.25f);

    // Nothing is pushed over it, not even another burst.
    EXPECT_FALSE(stack_.StartWander());
    // An accepted start with a null pitch would set the pitch to 0, so the -0.25 still found below
    // shows that a refused start leaves the running burst untouched.
    EXPECT_FALSE(stack_.StartSpeedUp(nullptr));
    EXPECT_EQ(stack_.Size(), 2u);
    EXPECT_EQ(speedUp->pitch, -0.25f);
    EXPECT_FALSE(fish_.body->EndFollowPath());
    EXPECT_EQ(stack_.Size(), 2u);

    Tick();
    EXPECT_TRUE(fish_.body->EndSpeedUp());
    EXPECT_EQ(stack_.Size(), 1u);
    EXPECT_TRUE(stack_.TopMatches(BehaviourTest::Wander));
    EXPECT_FLOAT_EQ(speedUp->stopTime, static_cast<float>(FrameClock::Instance().Time()));

    // The cached instance is reused, and its start sets it up again.
    ASSERT_TRUE(stack_.StartSpeedUp(nullptr));
    EXPECT_EQ(stack_.At(1), speedUp);
    EXPECT_EQ(speedUp->pitch, 0.0f);
    EXPECT_EQ(speedUp->stopTime, -1.0f);
    EXPECT_EQ(stack_.CachedCount(), 2u);
}

// One cached instance can fill several stack entries: after the second start the size is 2 but the
// cached count is still 1. The urgency of 1.5 is set first so that the reset by the start can be
// seen.
TEST_F(BehaviourStackTest, AWandererStartedAgainIsPushedOnceMore) {
    auto* wander = static_cast<ItWander*>(stack_.At(0));
    wander->urgency = 1.5f;
    ASSERT_TRUE(stack_.StartWander());
    ASSERT_EQ(stack_.Size(), 2u);
    EXPECT_EQ(stack_.At(1), wander);
    EXPECT_EQ(wander->urgency, 0.0f);
    EXPECT_EQ(stack_.CachedCount(), 1u);

    stack_.Pop();
    stack_.Pop();
    EXPECT_EQ(stack_.Size(), 0u);
    EXPECT_FALSE(stack_.Top());
    EXPECT_FALSE(stack_.TopMatches(BehaviourTest::Wander));
    EXPECT_FALSE(stack_.EndTop(BehaviourTest::Wander));
    // Popping an empty stack must do no harm; the start that follows still puts the wanderer at
    // index 0.
    stack_.Pop();
    // The cache keeps the instance for the next start.
    ASSERT_TRUE(stack_.StartWander());
    EXPECT_EQ(stack_.At(0), wander);
}

TEST_F(BehaviourStackTest, BehavioursNotYetInTheSystemAreRefused) {
    FollowPathRequest path;
    GoOnStageRequest stage;
    PlayAnimRequest anim;
    EXPECT_EQ(anim.duration, FLT_MAX);
    EXPECT_EQ(anim.fadeTime, 1.0f);
    EXPECT_FALSE(stack_.StartFollowPath(path));
    EXPECT_FALSE(stack_.StartGoOnStage(stage));
    EXPECT_FALSE(stack_.StartPlayAnim(anim));
    EXPECT_FALSE(stack_.StartEatingFish(nullptr));
    EXPECT_FALSE(stack_.StartAttack(WeakHandle<ActorBody>(fish_.body)));
    EXPECT_FALSE(stack_.StartEscape(WeakHandle<ActorBody>(fish_.body)));
    EXPECT_EQ(stack_.Size(), 1u);
    // A refused start leaves nothing in the cache either.
    EXPECT_EQ(stack_.CachedCount(), 1u);
}

TEST_F(BehaviourStackTest, FallingBackToWanderSpendsTheUrgency) {
    auto* wander = static_cast<ItWander*>(stack_.At(0));
    // Urgency exactly 0: urgency 2, and the wanderer is started (here pushed once more).
    EXPECT_TRUE(wander->FallBackToWander());
    EXPECT_EQ(wander->urgency, 0.0f) << "the wanderer's own start clears it";
    EXPECT_EQ(stack_.Size(), 2u);

    // Over a burst that refuses interruption only the urgency changes.
    stack_.Pop();
    // The pop above took off the second wanderer entry, so the burst lands at index 1.
    ASSERT_TRUE(stack_.StartSpeedUp(nullptr));
    auto* speedUp = static_cast<ItSpeedUp*>(stack_.At(1));
    // True although no wanderer was pushed: the result follows from the urgency having been 0,
    // which is now 2 and makes the next call return false.
    EXPECT_TRUE(speedUp->FallBackToWander());
    EXPECT_EQ(speedUp->urgency, 2.0f);
    EXPECT_EQ(stack_.Size(), 2u);
    EXPECT_TRUE(stack_.TopMatches(BehaviourTest::SpeedUp));
    // Urgency left: nothing.
    EXPECT_FALSE(speedUp->FallBackToWander());
    EXPECT_EQ(speedUp->urgency, 2.0f);
}

TEST(FrameSourceTest, AFixedFrameOwnsItsCopyAndAReferenceFollowsItsMatrix) {
    Matrix4 group;
    group.SetRow(3, {1.0f, 2.0f, 3.0f});
    FixedFrame fixed(group);
    FrameRef ref(&group);
    // Changed only after both sources exist: the fixed frame still gives 1 for x where the group
    // now holds 4, while the reference hands out the group's own address, so the group must
    // outlive it.
    group.SetRow(3, {4.0f, 5.0f, 6.0f});
    EXPECT_EQ(fixed.GetMatrix()->GetRow(3).x, 1.0f);
    EXPECT_EQ(ref.GetMatrix(), &group);
}

} // namespace
