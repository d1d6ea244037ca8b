/*
 * Checks how a creature wanders, schools, picks prey and bursts, by building real bodies and
 * movers and reading the state they end up in. The static tests place creatures and call one step
 * of the wander directly, while the others advance the clock with Tick and then Step the
 * creatures, in that order, frame by frame. The wander is reached at the bottom of the body's
 * behaviour stack, and a speed-up sits above it until it ends. Creatures see one another through
 * the node they are members of. The school test runs a whole group for 40 s and judges its shape
 * instead of exact positions.
 */
#include "CreatureTestSupport.h"

#include "creatures/BehaviourStack.h"
#include "creatures/ItWander.h"
#include "models/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using creature_test::Creature;
using model_test::ExpectNear;
using motion_test::Heading;

constexpr float kPi = 3.14159265f;

class ItWanderTest : public motion_test::FixedStepTest {
protected:
    ItWanderTest() { creature_test::MakeSchoolAttributes(school_); }

    // The cast is unchecked: it relies on a body whose stack has the wander at index 0, which also
    // holds while a speed-up lies at index 1.
    ItWander& WanderOf(Creature& fish) {
        return static_cast<ItWander&>(*fish.body->behaviours->At(0));
    }

    // Creatures keep a pointer to this record, not a copy, so it has to outlive them; as a fixture
    // member it does.
    FishAttributes school_;
    // The water column of the scene: 30000 x 900 x 30000 from y -1000 to -100.
    std::unique_ptr<SceneNode> ocean_ =
        creature_test::MakeBoxNode({30000.0f, 900.0f, 30000.0f}, {0.0f, -550.0f, 0.0f});
};

TEST_F(ItWanderTest, NeighboursCountAheadOrBesideWithinReachAndOfTheSameKind) {
    // Copied from the school record so that byte 140 is the one difference between the two
    // tunings.
    FishAttributes flagged = school_;
    flagged.SetByte(140, 1);
    // Size 10 and reach factor 10: neighbours count up to 2 x 10 + 10 x 10 = 120 away.
    const struct {
        const char* what;
        // Relative to a fish at the origin facing +z. The cosines of 1.92 and 2.27 rad are about
        // -0.34 and -0.64, so the two slanted rows bracket the angle at which a neighbour starts
        // to count as behind, as 119 and 121 bracket the reach of 120.
        Vector3 at;
        uint32_t kind;
        bool bothFlagged;
        int count;
    } cases[] = {
        {"ahead", {0.0f, 0.0f, 50.0f}, 1, false, 1},
        {"beside", {50.0f, 0.0f, 0.0f}, 1, false, 1},
        {"just within reach", {0.0f, 0.0f, 119.0f}, 1, false, 1},
        {"beyond reach", {0.0f, 0.0f, 121.0f}, 1, false, 0},
        {"behind", {0.0f, 0.0f, -50.0f}, 1, false, 0},
        {"110 degrees off counts",
         {50.0f * std::sin(1.92f), 0.0f, 50.0f * std::cos(1.92f)},
         1,
         false,
         1},
        {"130 degrees off is behind",
         {50.0f * std::sin(2.27f), 0.0f, 50.0f * std::cos(2.27f)},
         1,
         false,
         0},
        {"another kind", {0.0f, 0.0f, 50.0f}, 2, false, 0},
        {"another kind, both grouping with others", {0.0f, 0.0f, 50.0f}, 2, true, 1},
        {"on the same spot", {0.0f, 0.0f, 0.0f}, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node for each row keeps the creatures of earlier rows out of the count. It is
        // declared before the creatures that join it and so is destroyed after them.
        SceneNode node("OceanBox");
        const FishAttributes* tuning = c.bothFlagged ? &flagged : &school_;
        Creature fish(10.0f, tuning, Heading(0.0f, 0.0f, {}), &node, 1);
        Creature other(10.0f, tuning, Heading(0.0f, 0.0f, c.at), &node, c.kind);
        NeighbourAccumulator accumulator;
        EXPECT_EQ(WanderOf(fish).GatherNeighbours(accumulator), c.count);
    }
}

// With the neighbour heading +x and the fish facing +z, the alignment is 1.5 x ((1, 0, 0) - (0, 0,
// 1)) = (1.5, 0, -1.5). Cohesion adds 0.75 along +z, which leaves (1.5, 0, -0.75).
TEST_F(ItWanderTest, SchoolingTurnsTowardTheNeighboursHeadingAndPosition) {
    SceneNode node("OceanBox");
    Creature fish(10.0f, &school_, Heading(0.0f, 0.0f, {}), &node);
    // Ahead at 50, heading +x: weight (0.2 x 0.3 + 0.8) x 0.7, means of the one neighbour.
    Creature other(10.0f, &school_, Heading(kPi / 2.0f, 0.0f, {0.0f, 0.0f, 50.0f}), &node);
    NeighbourAccumulator accumulator;
    ASSERT_EQ(WanderOf(fish).GatherNeighbours(accumulator), 1);
    ExpectNear(accumulator.position, {0.0f, 0.0f, 50.0f});
    ExpectNear(accumulator.heading, {1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(accumulator.headingWeight, 0.602f, 1e-5f);
    EXPECT_NEAR(accumulator.positionWeight, 0.602f, 1e-5f);

    // Alignment 1 x 1 x 1.5 x (H - forward), plus cohesion 1.5 x 0.5 straight ahead.
    ExpectNear(WanderOf(fish).SchoolingForce(), {1.5f, 0.0f, -0.75f});

    // Without sociability no schooling, whatever the neighbours.
    FishAttributes loner = school_;
    loner.SetFloat(0, 0.0f);
    // Repointing the body is enough, because the force reads the tuning through the body when it
    // is called. The neighbour is still in place, so the zero comes from the tuning alone.
    fish.body->attributes = &loner;
    ExpectNear(WanderOf(fish).SchoolingForce(), {});
}

// Candidates are offered one at a time and the chooser carries the choice from one to the next, so
// the order in a row matters. Rank 0 means unranked. For example, after {1, 50} the candidate {2,
// 10} is nearer but not weaker, so the first one stays; an unranked one at 50 still displaces a
// ranked one at 10.
TEST_F(ItWanderTest, PreyIsTheNearestUnrankedOrTheWeakestRankedCandidate) {
    // The wanderer has rank 3; each candidate: rank, distance, never prey.
    struct Candidate {
        float rank;
        float distance;
        bool neverPrey;
    };
    const struct {
        const char* what;
        std::vector<Candidate> candidates;
        // Index into the row's candidates, or -1 when nothing may be chosen.
        int chosen;
    } cases[] = {
        {"a weaker one", {{1, 50, false}}, 0},
        {"a stronger one is never chosen", {{4, 50, false}}, -1},
        {"never prey", {{0, 50, true}}, -1},
        {"a later ranked one must be weaker than the choice", {{1, 50, false}, {2, 10, false}}, 0},
        {"the weaker of two ranked", {{2, 10, false}, {1, 50, false}}, 1},
        {"an unranked one replaces a ranked choice", {{1, 10, false}, {0, 50, false}}, 1},
        {"a ranked one does not replace an unranked choice", {{0, 50, false}, {1, 10, false}}, 0},
        {"the nearer of two unranked", {{0, 50, false}, {0, 10, false}}, 1},
        {"the first of two unranked as near", {{0, 10, false}, {0, 10, false}}, 0},
    };
    FishAttributes hunter;
    hunter.SetFloat(116, 3.0f);
    Creature fish(10.0f, &hunter, Heading(0.0f, 0.0f, {}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Held by pointer because the creatures keep the address of their record: growing the
        // vector moves the pointers but not the records. Declared before the creatures, the
        // records are also destroyed after them.
        std::vector<std::unique_ptr<FishAttributes>> tunings;
        std::vector<std::unique_ptr<Creature>> prey;
        PreyChooser chooser;
        for (const Candidate& candidate : c.candidates) {
            tunings.push_back(std::make_unique<FishAttributes>());
            tunings.back()->SetFloat(116, candidate.rank);
            tunings.back()->SetFloat(124, candidate.neverPrey ? 1.0f : 0.0f);
            prey.push_back(std::make_unique<Creature>(
                10.0f, tunings.back().get(), Heading(0.0f, 0.0f, {candidate.distance, 0, 0})));
            WanderOf(fish).ChoosePrey(chooser, WeakHandle<ActorBody>(prey.back()->body));
        }
        EXPECT_EQ(chooser.choice.Get(), c.chosen < 0 ? nullptr : prey[c.chosen]->body.Get());
    }
}

// The neighbour is 50 away, inside the hunter's reach for prey of 3 x rank 2 x size 10 = 60. One
// frame must list it as a candidate and still leave the wander alone on the stack.
TEST_F(ItWanderTest, AWeakerNeighbourIsChosenButNoAttackStartsYet) {
    SceneNode node("OceanBox");
    FishAttributes hunter;
    hunter.SetFloat(116, 2.0f);
    FishAttributes weaker;
    weaker.SetFloat(116, 1.0f);
    Creature fish(10.0f, &hunter, Heading(0.0f, 0.0f, {0.0f, -500.0f, 0.0f}), &node);
    Creature other(10.0f, &weaker, Heading(0.0f, 0.0f, {50.0f, -500.0f, 0.0f}), &node);
    Tick();
    fish.Step();
    EXPECT_EQ(WanderOf(fish).preyCandidates.size(), 1u);
    EXPECT_EQ(fish.body->behaviours->Size(), 1u);
}

TEST_F(ItWanderTest, ASpeedUpSwimsFastForFourSecondsAndThenEnds) {
    Creature fish(10.0f, &school_, Heading(0.0f, 0.0f, {0.0f, -500.0f, 0.0f}), ocean_.get());
    BehaviourStack& stack = *fish.body->behaviours;
    // One second of plain wandering first, so that the speed compared with the burst is a settled
    // one.
    for (int i = 0; i < 64; ++i) {
        Tick();
        fish.Step();
    }
    const float wanderSpeed = fish.mover.GetVelocity()->Length();
    EXPECT_NEAR(wanderSpeed, 0.5f, 0.05f);

    ASSERT_TRUE(stack.StartSpeedUp(nullptr));
    // This reference is valid while the burst is on the stack, so elapsed has to be read before
    // the frame that ends it.
    auto& speedUp = static_cast<ItSpeedUp&>(*stack.At(1));
    float fastest = 0.0f;
    // 256 frames of 1/64 s: elapsed is exactly 4 and the burst still runs.
    for (int i = 0; i < 256; ++i) {
        Tick();
        fish.Step();
        fastest = std::max(fastest, fish.mover.GetVelocity()->Length());
    }
    // An exact comparison works here because 1/64 is a power of two and its sums up to 4 have no
    // rounding error in a float.
    EXPECT_EQ(speedUp.elapsed, 4.0f);
    EXPECT_TRUE(stack.TopMatches(BehaviourTest::SpeedUp));
    EXPECT_GT(fastest, 2.0f * wanderSpeed);

    // The 257th frame takes the elapsed time past 4 s, and the burst leaves the stack within that
    // same step.
    Tick();
    fish.Step();
    EXPECT_EQ(stack.Size(), 1u);
    EXPECT_TRUE(stack.TopMatches(BehaviourTest::Wander));
}

// A negative pitch points the nose up. The ocean's top is at y -100, so -600 lies 500 below it and
// may climb, while -280 lies 180 below it, inside the limit of 300, and has to stay level despite
// the same pitch.
TEST_F(ItWanderTest, APitchedSpeedUpClimbsButNeverNearTheSurface) {
    const struct {
        const char* what;
        float y;
        float pitch;
        bool climbs;
    } cases[] = {
        {"deep, nose up", -600.0f, -0.5f, true},
        {"within 300 of the surface swims level", -280.0f, -0.5f, false},
        {"no pitch swims level", -600.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Creature fish(10.0f, &school_, Heading(0.0f, 0.0f, {0.0f, c.y, 0.0f}), ocean_.get());
        ASSERT_TRUE(fish.body->behaviours->StartSpeedUp(&c.pitch));
        // The whole burst: the turn fades out over its 4 s.
        for (int i = 0; i < 256; ++i) {
            Tick();
            fish.Step();
        }
        if (c.climbs) {
            EXPECT_GT(fish.Forward().y, 0.2f);
            EXPECT_GT(fish.Position().y, c.y + 5.0f);
        } else {
            EXPECT_NEAR(fish.Forward().y, 0.0f, 0.01f);
            EXPECT_NEAR(fish.Position().y, c.y, 0.5f);
        }
    }
}

// The shape of a school: the mean angle between a member's heading and the school's mean
// heading, the least distance between two members, and the farthest member from the centre.
struct SchoolShape {
    // These defaults are the start values of running results: a sum or maximum from 0 and a
    // minimum from a huge distance. They serve both within one measurement and for the worst
    // values over many frames.
    float mean = 0.0f;
    float nearest = 1e30f;
    float radius = 0.0f;
};

// Works in two passes, since the angles and the radius need the mean heading and the centre to be
// complete first. The school must not be empty, as each share is 1 / size.
SchoolShape MeasureSchool(const std::vector<std::unique_ptr<Creature>>& fish) {
    const float share = 1.0f / static_cast<float>(fish.size());
    Vector3 mean;
    Vector3 centre;
    for (const auto& f : fish) {
        Vector3 forward;
        // Unit vectors give every fish the same weight in the mean heading.
        f->Forward().Normalized(forward);
        mean += forward;
        centre += f->Position() * share;
    }
    mean.Normalize();
    SchoolShape shape;
    for (size_t i = 0; i < fish.size(); ++i) {
        Vector3 forward;
        fish[i]->Forward().Normalized(forward);
        // Rounding can lift the dot product of two unit vectors slightly above 1, where acos would
        // return NaN and spoil the sum.
        shape.mean += std::acos(std::min(1.0f, Dot(forward, mean))) * share;
        shape.radius = std::max(shape.radius, (fish[i]->Position() - centre).Length());
        // Starting at i + 1 visits each pair once and never measures a fish against itself: 66
        // pairs for twelve fish.
        for (size_t j = i + 1; j < fish.size(); ++j) {
            shape.nearest =
                std::min(shape.nearest, (fish[i]->Position() - fish[j]->Position()).Length());
        }
    }
    return shape;
}

TEST_F(ItWanderTest, ASchoolOfOneKindConvergesInHeadingAndKeepsItsDistance) {
    // Twelve fish of length 10 placed at random within 30 of a point, headed within 60 degrees
    // either side of +z: a mean deviation from the school's heading of about 0.45 rad. The
    // alignment (gain 1 x sociability 1.5) turns them together; separation pushes within 2.2
    // lengths and the overlap within 2, against the pull to the neighbours' mean position; the
    // reach is 12 lengths. From 20 s to 40 s: a mean deviation of at most 0.25 rad, no two fish
    // nearer than 0.8 lengths, all within 6 lengths of the school's centre.
    for (const unsigned seed : {1u, 4u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> offset(-30.0f, 30.0f);
        std::uniform_real_distribution<float> yaw(-kPi / 3.0f, kPi / 3.0f);
        std::vector<std::unique_ptr<Creature>> fish;
        for (int i = 0; i < 12; ++i) {
            // A braced list evaluates its draws from left to right, so a seed gives x, y and z in
            // a fixed order.
            const Vector3 at{offset(random), -500.0f + offset(random), offset(random)};
            fish.push_back(std::make_unique<Creature>(
                10.0f, &school_, Heading(yaw(random), 0.0f, at), ocean_.get()));
        }
        // Proves that the school starts scattered; otherwise the limit of 0.25 below could be met
        // without any alignment.
        EXPECT_GT(MeasureSchool(fish).mean, 0.4f);
        SchoolShape worst;
        for (int frame = 1; frame <= 64 * 40; ++frame) {
            Tick();
            // The fish move one after another, so each one has written its new world matrix before
            // the next one steers.
            for (auto& f : fish) {
                f->Step();
            }
            // The first 20 s (1280 frames) are left for the school to form. After that every frame
            // is measured, so a single bad moment fails the test and not just a bad final state.
            if (frame >= 64 * 20) {
                const SchoolShape shape = MeasureSchool(fish);
                worst.mean = std::max(worst.mean, shape.mean);
                worst.nearest = std::min(worst.nearest, shape.nearest);
                worst.radius = std::max(worst.radius, shape.radius);
            }
        }
        EXPECT_LT(worst.mean, 0.25f);
        EXPECT_GT(worst.nearest, 8.0f);
        EXPECT_LT(worst.radius, 60.0f);
    }
}

} // namespace
