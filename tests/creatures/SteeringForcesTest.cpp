/*
 * Checks the forces that a behaviour's base class works out before the behaviour itself steers:
 * the shared force budget, containment in the node's box and above the seabed, and separation from
 * other members. A recording behaviour is built directly on a creature's body, apart from the
 * body's own stack, so that a force can be asked for alone. Update is then tested as a whole,
 * where the strength of the force decides whether the mover gets it or the behaviour steers, and
 * where urgency rises and decays. The seabed is a global, which its test swaps in and puts back.
 */
#include "CreatureTestSupport.h"

#include "creatures/ItWander.h"
#include "models/ModelTestSupport.h"
#include "scene/Seabed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using creature_test::Creature;
using model_test::ExpectNear;
using motion_test::Heading;

constexpr float kPi = 3.14159265f;

// A steering behaviour that records which way each update went.
class RecordingBehaviour : public ItBase {
public:
    // Steer counts its calls and applies nothing, so any movement or force seen in a test comes
    // from the base class. CheckDone stays false so that the behaviour does not end during a test.
    explicit RecordingBehaviour(ActorBody* owner) : ItBase(owner) {}
    void Steer(MoverBase&) override { ++ownSteers; }
    bool CheckDone() override { return false; }
    int ownSteers = 0;
};

class SteeringForcesTest : public motion_test::FixedStepTest {
protected:
    // Containment is measured in a box of 100 on each axis around the origin.
    std::unique_ptr<SceneNode> box_ =
        creature_test::MakeBoxNode({100.0f, 100.0f, 100.0f}, {0.0f, 0.0f, 0.0f});
    // Nothing is set here, so the bodies run on the record's default values.
    FishAttributes attributes_;
};

// The budget left is 2 minus the length of the total so far. A force longer than that is scaled
// down and keeps its direction: (3, 0, 4) has length 5 and is multiplied by 2 / 5. The cut-off
// applies to budget left times force, so 2 x 0.004 = 0.008 is dropped just as 0.01 x 1 is.
TEST_F(SteeringForcesTest, AccumulatedForcesStayWithinTheBudgetOfTwo) {
    const struct {
        const char* what;
        Vector3 total;
        Vector3 f;
        Vector3 expected;
    } cases[] = {
        {"a small force is added whole", {}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"a long force is cut to the budget", {}, {3.0f, 0.0f, 4.0f}, {1.2f, 0.0f, 1.6f}},
        {"a second force gets what is left",
         {1.5f, 0.0f, 0.0f},
         {0.0f, 1.0f, 0.0f},
         {1.5f, 0.5f, 0.0f}},
        {"a spent budget adds nothing", {2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
        {"budget left x force of 0.01 adds nothing",
         {1.99f, 0.0f, 0.0f},
         {0.0f, 1.0f, 0.0f},
         {1.99f, 0.0f, 0.0f}},
        {"a tiny force adds nothing", {}, {0.004f, 0.0f, 0.0f}, {}},
        {"a zero force adds nothing", {1.0f, 0.0f, 0.0f}, {}, {1.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The total is updated in place, so each row works on a copy of its start value.
        Vector3 total = c.total;
        ItBase::AccumulateForce(total, c.f);
        ExpectNear(total, c.expected);
    }
}

// Facing matters inside the wall: at 0.45 the same spot pushes when the creature faces out and
// does nothing when it faces in. Beyond 0.5 the push grows by 8 per unit of distance: 0.25 x 8 = 2
// and 0.1 x 8 = 0.8.
TEST_F(SteeringForcesTest, ContainmentRampsUpFromTwoFifthsOfTheBox) {
    // p: the position in the box's own units (the box spans -0.5 .. 0.5).
    const struct {
        const char* what;
        Vector3 p;
        float yaw;
        Vector3 expected;
    } cases[] = {
        {"the centre", {0.0f, 0.0f, 0.0f}, 0.0f, {}},
        {"at 0.4 nothing yet", {0.4f, 0.0f, 0.0f}, kPi / 2.0f, {}},
        {"at 0.45 facing out the ramp is at half",
         {0.45f, 0.0f, 0.0f},
         kPi / 2.0f,
         {-0.0625f, 0.0f, 0.0f}},
        {"at 0.45 facing in nothing", {0.45f, 0.0f, 0.0f}, -kPi / 2.0f, {}},
        {"at 0.75 across the wall by the distance beyond 0.5",
         {0.75f, 0.0f, 0.0f},
         0.0f,
         {-2.0f, 0.0f, 0.0f}},
        {"below the box up", {0.0f, -0.6f, 0.0f}, 0.0f, {0.0f, 0.8f, 0.0f}},
        {"only the axes beyond 0.4 push", {0.45f, 0.3f, 0.0f}, 0.0f, {-0.2717988f, 0.0f, 0.0f}},
        {"near a corner but no axis beyond 0.4", {0.3f, 0.3f, 0.3f}, 0.0f, {}},
    };
    // The row at (0.45, 0.3) works out from the distance to the centre: 0.5408 is 0.0408 beyond
    // 0.5, times 8 is 0.3267, and the x share of the direction, 0.8321, makes it 0.2718. The y
    // part is dropped because 0.3 is not beyond 0.4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The box is 100 wide and centred on the origin, so multiplying by 100 turns box units
        // into world units.
        Creature fish(1.0f, &attributes_, Heading(c.yaw, 0.0f, c.p * 100.0f), box_.get());
        RecordingBehaviour behaviour(fish.body.Get());
        ExpectNear(behaviour.ContainmentForce(fish.mover), c.expected);
    }

    // Without a reference frame there is no containment at all.
    Creature free(1.0f, &attributes_, Heading(0.0f, 0.0f, {75.0f, 0.0f, 0.0f}));
    // This is the spot and heading of the row that expects a push of 2, so the missing node is the
    // one thing that makes the force zero.
    RecordingBehaviour behaviour(free.body.Get());
    ExpectNear(behaviour.ContainmentForce(free.mover), {});
}

TEST_F(SteeringForcesTest, ContainmentLiftsACreatureThatSinksIntoTheSeabedsClearance) {
    Seabed seabed(20, 20, 2000.0f, 2000.0f, -1200.0f);
    // The global is restored at the end because the seabed it points to meanwhile is a local of
    // this test.
    Seabed* const saved = g_seabed;
    g_seabed = &seabed;
    const float ground = seabed.HeightAt(30.0f, 30.0f);
    ASSERT_GT(ground, -2000.0f);
    // A box around the creature, so only the seabed pushes; 2 x size 10 is below the least
    // clearance of 30.
    auto box = creature_test::MakeBoxNode({1000.0f, 1000.0f, 1000.0f}, {30.0f, ground, 30.0f});
    // The farthest a creature gets from the box's centre is 200 - 50 = 150, or 0.15 of the box,
    // well short of the 0.4 where the walls begin to push. Being 5 deep in a clearance of 30 and
    // 50 deep in one of 200 both expect a lift of 1.
    const struct {
        const char* what;
        float size;
        float gap;
        float expectedY;
    } cases[] = {
        {"above the clearance nothing", 10.0f, 1.0f, 0.0f},
        {"at the clearance nothing", 10.0f, 0.0f, 0.0f},
        {"5 into the clearance of 30", 10.0f, -5.0f, 1.0f},
        {"a large body keeps 2 x its size", 100.0f, -50.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeats the rule under test: size 10 gives the minimum of 30, and size 100 gives 200.
        const float clearance = std::max(30.0f, 2.0f * c.size);
        Creature fish(c.size, &attributes_,
                      Heading(0.0f, 0.0f, {30.0f, ground + clearance + c.gap, 30.0f}), box.get());
        RecordingBehaviour behaviour(fish.body.Get());
        ExpectNear(behaviour.ContainmentForce(fish.mover), {0.0f, c.expectedY, 0.0f}, 1e-4f);
    }
    g_seabed = saved;
}

// The push is (1 - distance / range) squared, with a range of 2.2 neighbour sizes, times a weight
// for a larger neighbour. At 11 of 22 that is 0.5 x 0.5 = 0.25; at 100 of 220 it is 0.2975, and
// the greatest weight of 8 makes it 2.38. Prey is sought farther out, up to 3 x rank 2 x size 10 =
// 60, so a candidate at 50 exerts no push.
TEST_F(SteeringForcesTest, SeparationPushesFromNearNeighboursAndFindsWeakerOnes) {
    // The creature sits at the offset from its neighbour, facing +z.
    const struct {
        const char* what;
        float ownSize;
        float otherSize;
        Vector3 offset;
        float ownRank;
        float otherRank;
        Vector3 expected;
        bool candidate;
    } cases[] = {
        {"beyond 2.2 neighbour sizes nothing", 10.0f, 10.0f, {30.0f, 0.0f, 0.0f}, 0, 0, {}, false},
        {"at half the range", 10.0f, 10.0f, {11.0f, 0.0f, 0.0f}, 0, 0, {0.25f, 0.0f, 0.0f}, false},
        {"a much larger neighbour weighs at most 8",
         10.0f,
         100.0f,
         {100.0f, 0.0f, 0.0f},
         0,
         0,
         {2.3801653f, 0.0f, 0.0f},
         false},
        {"on the same spot along x", 10.0f, 10.0f, {}, 0, 0, {1.0f, 0.0f, 0.0f}, false},
        {"a neighbour below a fifth of the size is ignored",
         10.0f,
         1.0f,
         {1.0f, 0.0f, 0.0f},
         2,
         0,
         {},
         false},
        {"a weaker neighbour near enough is a candidate",
         10.0f,
         10.0f,
         {50.0f, 0.0f, 0.0f},
         2,
         1,
         {},
         true},
        {"a stronger neighbour is not", 10.0f, 10.0f, {50.0f, 0.0f, 0.0f}, 1, 2, {}, false},
        {"an equal neighbour is not", 10.0f, 10.0f, {50.0f, 0.0f, 0.0f}, 2, 2, {}, false},
        {"a weaker neighbour beyond 3 x rank sizes is not",
         10.0f,
         10.0f,
         {130.0f, 0.0f, 0.0f},
         2,
         1,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FishAttributes own;
        FishAttributes other;
        own.SetFloat(116, c.ownRank);
        other.SetFloat(116, c.otherRank);
        SceneNode node("OceanBox");
        Creature neighbour(c.otherSize, &other, Heading(0.0f, 0.0f, {}), &node);
        Creature fish(c.ownSize, &own, Heading(0.0f, 0.0f, c.offset), &node);
        RecordingBehaviour behaviour(fish.body.Get());
        // Collecting weaker neighbours is a side effect of this call, so the list can be checked
        // only after it.
        ExpectNear(behaviour.SeparationForce(fish.mover), c.expected, 1e-5f);
        // Asserted, not just expected, because the element access below needs the entry to exist.
        ASSERT_EQ(behaviour.preyCandidates.size(), c.candidate ? 1u : 0u);
        if (c.candidate) {
            EXPECT_EQ(behaviour.preyCandidates[0].Get(), neighbour.body.Get());
        }
    }
}

// The offset (8, 0, 6) is 10 long, so the push points along (0.8, 0, 0.6). The fish faces +z, so
// the z part lies along its heading and is left out, and x alone changes.
TEST_F(SteeringForcesTest, OverlappingBodiesArePushedApartSidewaysAtOnce) {
    SceneNode node("OceanBox");
    Creature neighbour(10.0f, &attributes_, Heading(0.0f, 0.0f, {}), &node);
    Creature fish(10.0f, &attributes_, Heading(0.0f, 0.0f, {8.0f, 0.0f, 6.0f}), &node);
    RecordingBehaviour behaviour(fish.body.Get());

    // Apart by half their sizes: the push's part across the heading, times 0.5 x 0.5 x size x dt.
    behaviour.SeparationForce(fish.mover);
    Matrix4 moved;
    // Read from the mover because the creature refreshes its own world matrix in Step and Put, and
    // neither has run here.
    fish.mover.GetWorldMatrix(moved);
    ExpectNear(moved.GetRow(3), {8.0f + 0.0185950f, 0.0f, 6.0f});
    // Not moved: the neighbour.
    ExpectNear(neighbour.Position(), {});
}

TEST_F(SteeringForcesTest, DeadMembersAreErasedAndTheOwnEntrySkipped) {
    SceneNode node("OceanBox");
    Creature fish(10.0f, &attributes_, Heading(0.0f, 0.0f, {}), &node);
    Matrix4 ghostWorld;
    SharedHandle<ActorBody> ghost = MakeHandle<ActorBody>(&ghostWorld);
    node.AddMember(ghost);
    // The node does not keep its members alive: dropping the last handle kills the body, while its
    // entry stays in the list until a separation pass walks over it.
    ghost.Reset();
    ASSERT_EQ(node.Members().size(), 2u);

    RecordingBehaviour behaviour(fish.body.Get());
    // The fish is at distance zero from itself, so without skipping its own entry the same-spot
    // rule would push it along x.
    ExpectNear(behaviour.SeparationForce(fish.mover), {});
    EXPECT_EQ(node.Members().size(), 1u);
}

TEST_F(SteeringForcesTest, AFullForceGoesToTheMoverAndAWeakerOneToTheBehaviour) {
    // At 0.75 facing across the wall the containment is exactly 2; at 0.6 facing out by
    // 0.4975 it is 1.99.
    const struct {
        const char* what;
        Vector3 p;
        Vector3 forward;
        int ownSteers;
        float urgency;
    } cases[] = {
        {"2 to the mover", {0.75f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0, 10.0f / 64.0f},
        {"1.99 to the behaviour", {0.6f, 0.0f, 0.0f}, {0.4975f, 0.0f, 0.8674676f}, 1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built from a forward vector instead of angles, so that the outward part is the stated
        // 0.4975.
        Matrix4 placement;
        placement.SetAxesFromForward(c.forward, Vector3{0.0f, 1.0f, 0.0f}, true);
        placement.SetRow(3, c.p * 100.0f);
        Creature fish(1.0f, &attributes_, placement, box_.get());
        RecordingBehaviour behaviour(fish.body.Get());
        // Provides the 1/64 s of frame time that elapsed and urgency are expected to grow by.
        Tick();
        EXPECT_FALSE(behaviour.Update(fish.mover));
        EXPECT_EQ(behaviour.ownSteers, c.ownSteers);
        EXPECT_FLOAT_EQ(behaviour.urgency, c.urgency);
        EXPECT_FLOAT_EQ(behaviour.elapsed, 1.0f / 64.0f);
    }
}

TEST_F(SteeringForcesTest, UrgencyGrowsUnderStrongForcesAndDecaysAfter) {
    Creature fish(1.0f, &attributes_, Heading(0.0f, 0.0f, {75.0f, 0.0f, 0.0f}), box_.get());
    RecordingBehaviour behaviour(fish.body.Get());
    // The mover itself is not updated, so the creature stays at 0.75 and the force stays at its
    // full strength. Twelve frames bring urgency to 1.875, still below 2; the thirteenth brings it
    // to 2.03125, and the remaining 51 add nothing.
    for (int i = 0; i < 64; ++i) {
        Tick();
        behaviour.Update(fish.mover);
    }
    // Grows by 10 a second while below 2: 13 frames of 10 / 64.
    EXPECT_NEAR(behaviour.urgency, 13.0f * 10.0f / 64.0f, 1e-4f);
    // At the centre no containment acts, so urgency falls by 1 a second: 32 frames take off 0.5.
    fish.Put(Heading(0.0f, 0.0f, {}));
    for (int i = 0; i < 32; ++i) {
        Tick();
        behaviour.Update(fish.mover);
    }
    EXPECT_NEAR(behaviour.urgency, 13.0f * 10.0f / 64.0f - 0.5f, 1e-4f);
    EXPECT_TRUE(behaviour.Reset());
    EXPECT_EQ(behaviour.urgency, 0.0f);
    EXPECT_EQ(behaviour.elapsed, 0.0f);
    EXPECT_EQ(behaviour.stopTime, -1.0f);
}

// The output range runs downwards, from 4 at 0 to 0 at 0.1. Inputs outside give exactly the nearer
// end value, and 0.05 lies halfway, which gives 2.
TEST(RemapClampedTest, ClampsOutsideTheRangeAndInterpolatesInside) {
    EXPECT_EQ(RemapClamped(-1.0f, 0.0f, 0.1f, 4.0f, 0.0f), 4.0f);
    EXPECT_EQ(RemapClamped(0.2f, 0.0f, 0.1f, 4.0f, 0.0f), 0.0f);
    EXPECT_NEAR(RemapClamped(0.05f, 0.0f, 0.1f, 4.0f, 0.0f), 2.0f, 1e-6f);
}

} // namespace
