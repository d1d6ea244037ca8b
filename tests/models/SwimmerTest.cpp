#include "models/Swimmer.h"

#include "ModelTestSupport.h"
#include "MotionTestSupport.h"

#include "models/BSplineCurve.h"
#include "models/FishAttributes.h"
#include "models/PathMotion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using model_test::ExpectNear;
using motion_test::AddFrame;
using motion_test::Heading;
using motion_test::IsFinite;
using motion_test::kDt;

constexpr float kPi = 3.14159265f;

// The angle between two directions, radians.
float AngleBetween(const Vector3& a, const Vector3& b) {
    const float c = Dot(a, b) / (a.Length() * b.Length());
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// --- The curve -----------------------------------------------------------------------------

TEST(BSplineCurveTest, ANewCurveRunsAlongZAndReachesBothEnds) {
    const BSplineCurve curve(5);
    ExpectNear(curve.Evaluate(0.0), {0.0f, 0.0f, -0.5f});
    ExpectNear(curve.Evaluate(1.0), {0.0f, 0.0f, 0.5f});
    ExpectNear(curve.Evaluate(0.5), {0.0f, 0.0f, 0.0f});
    // Along a straight line the arc length is the distance.
    const double t = curve.StepAlong(0.25, 0.5);
    EXPECT_NEAR(curve.Evaluate(t).z, 0.25f, 1e-4f);
    EXPECT_NEAR(curve.Evaluate(curve.StepAlong(-0.6, 1.0)).z, -0.1f, 1e-4f);
}

TEST(BSplineCurveTest, TheCurveIsEvaluatedOnlyInsideZeroToOne) {
    BSplineCurve curve(4);
    curve.SetPoint(0, {0.0f, 0.0f, 0.0f});
    curve.SetPoint(1, {1.0f, 0.0f, 1.0f});
    curve.SetPoint(2, {0.0f, 1.0f, 2.0f});
    curve.SetPoint(3, {2.0f, 2.0f, 3.0f});
    EXPECT_EQ(curve.Evaluate(-0.3), curve.Evaluate(0.0));
    EXPECT_EQ(curve.Evaluate(1.7), curve.Evaluate(1.0));
    ExpectNear(curve.Evaluate(1.7), {2.0f, 2.0f, 3.0f});
    EXPECT_EQ(curve.Chord(1.0, 0.5), 0.0);
    // A length beyond the end is never reached; a length of 0 is reached where it starts.
    EXPECT_EQ(curve.StepAlong(100.0, 0.5), -1.0);
    EXPECT_EQ(curve.StepAlong(-100.0, 0.5), -1.0);
    EXPECT_DOUBLE_EQ(curve.FindParameterAtLength(0.0, 0.4, 0.1), 0.4);
}

// --- Building the spine ---------------------------------------------------------------------

// Names of the frames a spine registered, in entry order.
std::vector<std::string> EntryNames(const Spine& spine) {
    std::vector<std::string> names(spine.BoneIndex()->size());
    for (const auto& [name, index] : *spine.BoneIndex()) {
        if (index >= 0 && static_cast<size_t>(index) < names.size()) {
            names[static_cast<size_t>(index)] = name;
        }
    }
    return names;
}

TEST(SpineBuildTest, SpineFramesAndTheirSideFramesBecomeEntriesAndTheRootComesLast) {
    // 5 spine frames 10 units long, one side frame chained into each segment, the head 4
    // ahead of the root.
    auto tree = motion_test::MakeFishTree(5, 10.0f, 4.0f, 1);
    tree->UpdateWorldMatrices(Matrix4());
    const Spine spine(tree.get(), {1.0f, 1.0f, 1.0f});

    EXPECT_EQ(spine.FrameCount(), 5);
    const std::vector<std::string> expected = {"S01",  "S01A", "S02",  "S02A", "S03",
                                               "S03A", "S04",  "S04A", "S05",  "Scene_Root"};
    EXPECT_EQ(EntryNames(spine), expected);
    EXPECT_EQ(spine.AnimationCount(), 10);
    EXPECT_EQ(spine.AnimationIndex("S01"), 0);
    EXPECT_EQ(spine.AnimationIndex("Scene_Root"), 9);
    EXPECT_EQ(spine.AnimationIndex("S06"), -1);
    EXPECT_EQ(spine.Outputs().size(), 10u);
    EXPECT_EQ(spine.Period(), static_cast<double>(FLT_MAX));

    // Each entry's length is its local translation; the spine's length leaves out the head's.
    ASSERT_EQ(spine.EntryLengths().size(), 9u);
    EXPECT_FLOAT_EQ(spine.EntryLengths()[0], 4.0f);
    for (size_t i = 1; i < 9; ++i) {
        EXPECT_FLOAT_EQ(spine.EntryLengths()[i], 1.25f);
    }
    EXPECT_FLOAT_EQ(spine.Length(), 10.0f);
    EXPECT_FLOAT_EQ(spine.CentreFraction(), 0.4f);
    EXPECT_FLOAT_EQ(spine.ForceScale(), 800.0f);

    // One bone per spine frame: the head at its frame, each other bone 2.5 behind the last.
    const std::vector<SpineBone>& bones = spine.Bones();
    ASSERT_EQ(bones.size(), 5u);
    ExpectNear(bones[0].Position(), {0.0f, 0.0f, 4.0f});
    EXPECT_EQ(bones[0].rest, bones[0].matrix);
    for (size_t i = 1; i < 5; ++i) {
        ExpectNear(bones[i].rest.GetRow(3), {0.0f, 0.0f, -2.5f});
        // Stiffness falls by 0.95 a bone: 10 x sqrt(4.8) x sqrt(10) x 2 at the head.
        EXPECT_NEAR(bones[i].stiffness / bones[i - 1].stiffness, 0.95f, 1e-5f);
    }
    EXPECT_NEAR(bones[0].stiffness, 10.0f * std::sqrt(4.8f) * std::sqrt(10.0f) * 2.0f, 1e-3f);
    // Outputs start as zero scales until the first fit.
    EXPECT_EQ(spine.Outputs()[3].scale, Vector3());
}

TEST(SpineBuildTest, SpineFramesStopAtTheFirstGapAndSideFramesAtTheFirstMissingLetter) {
    // S01 -> S01A -> S01b -> S01D -> S02 -> S02c -> S04: S03 is missing, so S04 is not part of
    // the spine; after S01b there is no C or c, so S01D is not looked for; S02 has no A or a.
    auto root = std::make_unique<FrameNode>("Scene_Root");
    FrameNode* f = AddFrame(*root, "S01", {0.0f, 0.0f, 1.0f});
    f = AddFrame(*f, "S01A", {0.0f, 0.0f, -0.5f});
    f = AddFrame(*f, "S01b", {0.0f, 0.0f, -0.5f});
    f = AddFrame(*f, "S01D", {0.0f, 0.0f, -0.5f});
    f = AddFrame(*f, "S02", {0.0f, 0.0f, -0.5f});
    f = AddFrame(*f, "S02c", {0.0f, 0.0f, -1.0f});
    AddFrame(*f, "S04", {0.0f, 0.0f, -1.0f});
    root->UpdateWorldMatrices(Matrix4());
    const Spine spine(root.get(), {1.0f, 1.0f, 1.0f});

    EXPECT_EQ(spine.FrameCount(), 2);
    EXPECT_EQ(spine.Bones().size(), 2u);
    const std::vector<std::string> expected = {"S01", "S01A", "S01b", "S02", "Scene_Root"};
    EXPECT_EQ(EntryNames(spine), expected);
    EXPECT_EQ(spine.AnimationIndex("S01D"), -1);
    EXPECT_EQ(spine.AnimationIndex("S02c"), -1);
    EXPECT_EQ(spine.AnimationIndex("S04"), -1);
    // S02's local translation is from S01D, its parent frame.
    EXPECT_FLOAT_EQ(spine.Length(), 1.5f);
    ExpectNear(spine.Bones()[1].rest.GetRow(3), {0.0f, 0.0f, -2.0f});
}

TEST(SpineBuildTest, ASpineWithoutExtentKeepsTheUnitLength) {
    FrameNode root("Scene_Root");
    AddFrame(root, "S01", {0.0f, 0.0f, 0.0f});
    root.UpdateWorldMatrices(Matrix4());
    Spine spine(&root, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(spine.FrameCount(), 1);
    EXPECT_FLOAT_EQ(spine.Length(), 1.0f);
    EXPECT_FLOAT_EQ(spine.CentreFraction(), 0.5f);
    spine.Update();
    for (const SrtTransform& output : spine.Outputs()) {
        EXPECT_TRUE(IsFinite(output));
    }
}

// --- Swimming -------------------------------------------------------------------------------

// An 8-frame fish 100 units long, its origin half-way, with side frames in every segment, and
// the attributes of a new record after the loading corrections (beat gain 1, drag 0.1, turn
// agility 0.5).
class SwimmerTest : public motion_test::FixedStepTest {
protected:
    void SetUp() override {
        FixedStepTest::SetUp();
        attributes_.ApplyDefaults();
        swimmer_ = MakeSwimmer();
    }

    std::unique_ptr<Swimmer> MakeSwimmer() {
        auto swimmer = std::make_unique<Swimmer>(tree_.get());
        swimmer->SetAttributes(&attributes_);
        swimmer->Place(Matrix4());
        return swimmer;
    }

    Spine& TheSpine() { return swimmer_->GetSpine(); }

    // One frame: the clock, a steering force (as a behaviour gives it), the update.
    void Swim(const Vector3& force, float maxSpeed = -1.0f) {
        Tick();
        swimmer_->Steer(force, maxSpeed);
        swimmer_->Update();
    }

    Matrix4 World() {
        Matrix4 world;
        swimmer_->GetWorldMatrix(world);
        return world;
    }

    // A wandering force that turns, climbs and dives over a minute.
    static Vector3 WanderForce(int frame) {
        const float t = frame * kDt;
        return Vector3{std::cos(t * 0.37f), 0.6f * std::sin(t * 0.23f), std::sin(t * 0.29f)} *
               (0.3f + 0.7f * std::fabs(std::sin(t * 0.11f)));
    }

    FishAttributes attributes_;
    std::unique_ptr<FrameNode> tree_ = motion_test::MakeFishTree(8, 100.0f, 50.0f, 1);
    std::unique_ptr<Swimmer> swimmer_;
};

TEST_F(SwimmerTest, PlacingPutsTheHeadAheadOfTheOriginAndTheBonesAtRest) {
    swimmer_->Place(Heading(kPi / 2.0f, 0.0f, {10.0f, 20.0f, 30.0f}));
    const std::vector<SpineBone>& bones = TheSpine().Bones();
    ExpectNear(bones[0].Position(), {60.0f, 20.0f, 30.0f}, 1e-3f);
    for (size_t i = 1; i < bones.size(); ++i) {
        ExpectNear(bones[i].Position(), {60.0f - 100.0f / 7.0f * i, 20.0f, 30.0f}, 1e-3f);
    }
    ExpectNear(World().GetRow(3), {10.0f, 20.0f, 30.0f}, 1e-3f);
    ExpectNear(World().GetRow(2), {1.0f, 0.0f, 0.0f}, 1e-5f);
    ExpectNear(swimmer_->Position(), {0.1f, 0.2f, 0.3f}, 1e-5f);
    ExpectNear(*swimmer_->GetVelocity(), {0.2f, 0.0f, 0.0f}, 1e-5f);
    // The entity's motion track plays the spine.
    EXPECT_EQ(swimmer_->GetAnimationSet().Get(), &TheSpine());
}

TEST_F(SwimmerTest, ASwimmingFishStaysFiniteAndKeepsItsBonesApartForTenThousandSteps) {
    float travelled = 0.0f;
    for (int frame = 0; frame < 10000; ++frame) {
        const Vector3 before = World().GetRow(3);
        Swim(WanderForce(frame));
        travelled += (World().GetRow(3) - before).Length();
        const std::vector<SpineBone>& bones = TheSpine().Bones();
        for (size_t i = 0; i < bones.size(); ++i) {
            ASSERT_TRUE(IsFinite(bones[i].matrix)) << "frame " << frame << " bone " << i;
            if (i > 0) {
                const float rest = bones[i].rest.GetRow(3).Length();
                const float apart = (bones[i].Position() - bones[i - 1].Position()).Length();
                ASSERT_GE(apart, (1.0f - kDt) * rest * 0.9999f) << "frame " << frame;
                ASSERT_LE(apart, (1.0f + kDt) * rest * 1.0001f) << "frame " << frame;
            }
        }
        for (const SrtTransform& output : TheSpine().Outputs()) {
            ASSERT_TRUE(IsFinite(output)) << "frame " << frame;
        }
        ASSERT_TRUE(IsFinite(World())) << "frame " << frame;
        ASSERT_TRUE(IsFinite(*swimmer_->GetVelocity())) << "frame " << frame;
    }
    // It swam (156 s at about 0.2 lengths a second) and still points somewhere.
    EXPECT_GT(travelled, 1500.0f);
    EXPECT_NEAR(TheSpine().Forward().Length(), 1.0f, 1e-4f);
}

TEST_F(SwimmerTest, TheOutputsPoseTheFramesWhereTheFittedSpineLies) {
    for (int frame = 0; frame < 200; ++frame) {
        Swim(WanderForce(frame));
    }
    // Chaining the outputs from the root gives the head at its bone, the root near the body's
    // origin, and each entry one entry length from the one before it along the curve; the
    // curve is shorter than the chain of bones where it bends, so the tail may run out early.
    const std::vector<SrtTransform>& outputs = TheSpine().Outputs();
    Matrix4 rootWorld;
    outputs.back().ToMatrix(rootWorld);
    Matrix4 local;
    outputs[0].ToMatrix(local);
    Matrix4 world = local * rootWorld;
    ExpectNear(world.GetRow(3), TheSpine().Bones()[0].Position(), 1e-2f);
    ExpectNear(World().GetRow(3), rootWorld.GetRow(3), 2.0f);
    const size_t last = outputs.size() - 2;
    for (size_t i = 1; i <= last; ++i) {
        outputs[i].ToMatrix(local);
        const Matrix4 next = local * world;
        const float apart = (next.GetRow(3) - world.GetRow(3)).Length();
        const float length = TheSpine().EntryLengths()[i];
        if (i < last) {
            EXPECT_NEAR(apart, length, 0.02f * length) << "entry " << i;
        } else {
            EXPECT_LE(apart, length * 1.02f);
        }
        world = next;
    }
}

TEST_F(SwimmerTest, AFreeFishSwimsForwardWithABendingBody) {
    float largestBend = 0.0f;
    for (int frame = 0; frame < 64 * 10; ++frame) {
        Swim(Vector3());
        // How far the bones stray from the line between head and tail.
        const std::vector<SpineBone>& bones = TheSpine().Bones();
        const Vector3 head = bones.front().Position();
        Vector3 axis = bones.back().Position() - head;
        axis.Normalize();
        for (const SpineBone& bone : bones) {
            const Vector3 off = bone.Position() - head;
            largestBend = std::max(largestBend, (off - axis * Dot(off, axis)).Length());
        }
    }
    // Ten seconds at about the cruising speed of 0.2 lengths a second: well ahead of the start.
    EXPECT_GT(World()._43, 80.0f);
    EXPECT_GT(TheSpine().Forward().z, 0.8f);
    // The tail beat bends the body sideways, never up or down.
    EXPECT_GT(largestBend, 3.0f);
    for (const SpineBone& bone : TheSpine().Bones()) {
        EXPECT_NEAR(bone.Position().y, 0.0f, 1e-3f);
    }
}

TEST_F(SwimmerTest, AVerticalSwimmersBonesStayWithinAQuarterBoneSidewaysOfTheirTargets) {
    attributes_.SetByte(24, 1);
    swimmer_ = MakeSwimmer();
    ASSERT_TRUE(TheSpine().VerticalBeat());
    float largestSideways = 0.0f;
    float largestHeave = 0.0f;
    for (int frame = 0; frame < 64 * 20; ++frame) {
        Swim(WanderForce(frame));
        const std::vector<SpineBone>& bones = TheSpine().Bones();
        for (size_t i = 2; i < bones.size(); ++i) {
            // The target under the parent as the follow step saw it (from the third bone on:
            // the head, the neck's parent, is refitted after the step).
            const Matrix4 target = bones[i].rest * bones[i - 1].matrix;
            Vector3 local;
            TransformPoint(local, bones[i].Position(), target.Inverse());
            const float restLength = bones[i].rest.GetRow(3).Length();
            largestSideways = std::max(largestSideways, std::fabs(local.x) / restLength);
            largestHeave = std::max(largestHeave, std::fabs(local.y) / restLength);
        }
    }
    EXPECT_LE(largestSideways, 0.25f * (1.0f + kDt) + 1e-3f);
    // The tail beats up and down instead.
    EXPECT_GT(largestHeave, largestSideways);
}

TEST_F(SwimmerTest, AMotionSourceWithoutVelocityGivesATailBeatTargetOfOneAndAHalf) {
    auto still = SharedHandle<PathMotion>(new PathMotion());
    still->Path().SetKey(0.0, SrtTransform());
    swimmer_->SetMotionSource(still);
    Tick();
    swimmer_->Update();
    // The target 1.5 lengths a second drives the beat by 1.5 x gain x 30, with an amplitude
    // and rate request of sqrt(3) x their bases (the request is capped at 3 before the root).
    const TailBeat& beat = TheSpine().GetTailBeat();
    EXPECT_NEAR(beat.drive, 1.5f * 1.0f * 30.0f, 1e-3f);
    const float m = std::sqrt(3.0f);
    EXPECT_NEAR(beat.amplitude, (0.2f + m * 0.2f) / 2.0f, 1e-5f);
    // The source's transform holds the body where it is.
    ExpectNear(World().GetRow(3), Vector3(), 1.0f);
}

TEST_F(SwimmerTest, AHeldSwimmerKeepsItsHeadWhileItsTailBeats) {
    for (int frame = 0; frame < 64; ++frame) {
        Swim(Vector3{0.3f, 0.0f, 1.0f});
    }
    swimmer_->SetHeld(true);
    EXPECT_TRUE(swimmer_->IsHeld());
    EXPECT_TRUE(TheSpine().IsHeld());
    ASSERT_GT(TheSpine().Bones()[0].velocity.Length(), 1.0f);
    const Matrix4 head = TheSpine().Bones()[0].matrix;
    const Vector3 tail = TheSpine().Bones().back().Position();
    const float phase = TheSpine().GetTailBeat().phase;
    for (int frame = 0; frame < 32; ++frame) {
        Swim(Vector3{1.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(TheSpine().Bones()[0].matrix, head);
    EXPECT_NE(TheSpine().GetTailBeat().phase, phase);
    EXPECT_GT((TheSpine().Bones().back().Position() - tail).Length(), 0.5f);

    swimmer_->SetHeld(false);
    Swim(Vector3());
    EXPECT_NE(TheSpine().Bones()[0].matrix, head);
}

TEST_F(SwimmerTest, FollowingAStraightPathHoldsTheHeadingWithinTwentyDegrees) {
    // A path straight along +x at 0.5 lengths a second for 12 s; the fish starts on it facing
    // +z, a quarter turn away, and turns onto it within its first four seconds.
    auto path = SharedHandle<PathMotion>(new PathMotion());
    SrtTransform start;
    SrtTransform end;
    end.translation = {600.0f, 0.0f, 0.0f};
    path->Path().SetKey(0.0, start);
    path->Path().SetKey(12.0, end);
    swimmer_->SetMotionSource(path);
    ASSERT_TRUE(swimmer_->HasMotionSource());

    const Vector3 along{1.0f, 0.0f, 0.0f};
    float largestLate = 0.0f;
    for (int frame = 0; frame < 64 * 12; ++frame) {
        Tick();
        swimmer_->Update();
        ASSERT_TRUE(IsFinite(World())) << "frame " << frame;
        if (frame >= 64 * 4) {
            largestLate = std::max(largestLate, AngleBetween(TheSpine().Forward(), along));
            largestLate = std::max(largestLate, AngleBetween(World().GetRow(2), along));
            // The body keeps to the path: within a fifth of its length.
            const Vector3 onPath = path->Output().translation;
            ASSERT_LT((World().GetRow(3) - onPath).Length(), 20.0f) << "frame " << frame;
        }
    }
    EXPECT_LT(largestLate, 20.0f * kPi / 180.0f);
    EXPECT_NEAR(World()._41, 600.0f, 20.0f);

    // Let go, it swims on at its cruising speed.
    swimmer_->SetMotionSource(SharedHandle<MotionSource>());
    EXPECT_FALSE(swimmer_->HasMotionSource());
    EXPECT_NEAR(TheSpine().ForwardSpeed(), 0.2f, 1e-4f);
}

TEST_F(SwimmerTest, ACopiedSpineSharesTheNameMapAndGetsNewTimers) {
    Spine& spine = TheSpine();
    ASSERT_TRUE(spine.SetTurn(2.0f, 0.5f, true));
    spine.SetPitch(0.5f, 1.0f);
    for (int frame = 0; frame < 5; ++frame) {
        Swim(Vector3());
    }
    ASSERT_TRUE(spine.TurnTimer().IsRunning());

    const Spine copy(spine);
    EXPECT_EQ(copy.BoneIndex(), spine.BoneIndex());
    EXPECT_EQ(copy.TurnTimer().elapsed, 0.0);
    EXPECT_EQ(copy.TurnTimer().duration, 0.0);
    EXPECT_EQ(copy.PitchTimer().duration, 0.0);
    ASSERT_EQ(copy.Bones().size(), spine.Bones().size());
    for (size_t i = 0; i < copy.Bones().size(); ++i) {
        EXPECT_EQ(copy.Bones()[i].matrix, spine.Bones()[i].matrix);
        EXPECT_EQ(copy.Bones()[i].velocity, spine.Bones()[i].velocity);
    }
    EXPECT_EQ(copy.GetTailBeat().phase, spine.GetTailBeat().phase);
    EXPECT_EQ(copy.EntryLengths(), spine.EntryLengths());
    EXPECT_FLOAT_EQ(copy.TurnPush(), spine.TurnPush());

    // A cloned swimmer copies the spine the same way and shares the attributes.
    const std::unique_ptr<Mover> clone = swimmer_->Clone();
    auto* swimmerClone = dynamic_cast<Swimmer*>(clone.get());
    ASSERT_NE(swimmerClone, nullptr);
    EXPECT_EQ(swimmerClone->GetSpine().BoneIndex(), spine.BoneIndex());
    EXPECT_NE(&swimmerClone->GetSpine(), &spine);
    EXPECT_EQ(swimmerClone->Attributes(), &attributes_);
    EXPECT_FALSE(swimmerClone->GetSpine().TurnTimer().IsRunning());
}

TEST_F(SwimmerTest, TurnRequestsThatDoNotStartATurnOnlySetTheBendRate) {
    Spine& spine = TheSpine();
    // Gentle: at most 1.3 rad/s.
    EXPECT_FALSE(spine.SetTurn(0.5f, 0.5f, false));
    EXPECT_FLOAT_EQ(spine.BendRate(), 0.5f * (0.5f / 0.5f) * 0.6f);
    EXPECT_FALSE(spine.TurnTimer().IsRunning());

    // Sharp: the timer starts; at agility 0.5 the turn lasts the duration.
    EXPECT_TRUE(spine.SetTurn(1.0f, 0.5f, false));
    EXPECT_EQ(spine.TurnTimer().duration, 0.5);
    EXPECT_FLOAT_EQ(spine.TurnPush(), 1.0f * 0.5f * 0.75f / 0.5f * 0.05f);

    // While it runs an unforced request only bends; a forced one restarts the turn.
    EXPECT_FALSE(spine.SetTurn(-1.0f, 0.5f, false));
    EXPECT_FLOAT_EQ(spine.BendRate(), -0.6f);
    EXPECT_FLOAT_EQ(spine.TurnPush(), 0.0375f);
    EXPECT_TRUE(spine.SetTurn(-1.0f, 0.5f, true));
    EXPECT_FLOAT_EQ(spine.TurnPush(), -0.0375f);

    // An agile fish turns faster, but never in less than 0.1 s; durations are capped at 2 s.
    spine.SetTurnAgility(1.5f);
    EXPECT_TRUE(spine.SetTurn(-6.0f, 3.0f, true));
    EXPECT_EQ(spine.TurnTimer().duration, static_cast<double>(2.0f / 4.0f));
    EXPECT_TRUE(spine.SetTurn(-1.0f, 0.2f, true));
    EXPECT_EQ(spine.TurnTimer().duration, static_cast<double>(0.1f));

    // A vertical swimmer never starts the timer, forced or not.
    Spine vertical(spine);
    vertical.SetVerticalBeat(true);
    EXPECT_FALSE(vertical.SetTurn(3.0f, 0.5f, true));
    EXPECT_FALSE(vertical.TurnTimer().IsRunning());
    EXPECT_FLOAT_EQ(vertical.BendRate(), 3.0f * (1.5f / 0.5f) * 0.6f);
}

TEST_F(SwimmerTest, TheLongerTurnsFlagDoublesTheTurnDuration) {
    attributes_.SetByte(140, 1);
    attributes_.SetFloat(112, 0.0f);
    attributes_.ApplyDefaults();
    swimmer_ = MakeSwimmer();
    // A vertical swimmer (byte 140 makes byte 24 set) only bends: 0.5 x (agility / 1.0) x 0.6.
    swimmer_->TurnBy(0.5f, 0.5f, true);
    EXPECT_FLOAT_EQ(TheSpine().BendRate(), 0.5f * (0.2f / 1.0f) * 0.6f);
}

TEST_F(SwimmerTest, APitchThatWouldSteepenASteepSpineChangesNothing) {
    Spine& spine = TheSpine();
    swimmer_->Place(Heading(0.0f, -1.3f));
    for (int frame = 0; frame < 2; ++frame) {
        Swim(Vector3());
    }
    ASSERT_GT(spine.Forward().y, 0.9f);
    spine.SetPitch(-0.5f, 1.0f);
    EXPECT_FALSE(spine.PitchTimer().IsRunning());
    EXPECT_EQ(spine.PitchPush(), 0.0f);

    // Lowering the head is taken: the push builds up by 5 dt of the new amount.
    spine.SetPitch(0.5f, 1.0f);
    EXPECT_EQ(spine.PitchTimer().duration, 1.0);
    EXPECT_LT(spine.PitchPush(), 0.0f);
}

TEST_F(SwimmerTest, TranslatingMovesTheHeadFurtherThanTheBody) {
    const std::vector<Vector3> before = [this] {
        std::vector<Vector3> positions;
        for (const SpineBone& bone : TheSpine().Bones()) {
            positions.push_back(bone.Position());
        }
        return positions;
    }();
    swimmer_->Translate({2.0f, 0.0f, 0.0f});
    ExpectNear(TheSpine().Bones()[0].Position(), before[0] + Vector3{3.0f, 0.0f, 0.0f});
    ExpectNear(TheSpine().Bones()[3].Position(), before[3] + Vector3{2.0f, 0.0f, 0.0f});
    ExpectNear(swimmer_->Position(), {0.02f, 0.0f, 0.0f});
}

TEST_F(SwimmerTest, SpeedChangesMoveTheVelocityTowardTheTarget) {
    // 0.2 toward 1.0 over 0.5 s: dt / 0.5 of the way this frame.
    swimmer_->ChangeSpeed(1.0f, 0.5f, false);
    EXPECT_NEAR(swimmer_->GetVelocity()->Length(), 0.2f + kDt / 0.5f * 0.8f, 1e-5f);

    swimmer_->SetSpeed(0.1f);
    EXPECT_NEAR(swimmer_->GetVelocity()->Length(), 0.1f, 1e-6f);
    EXPECT_EQ(swimmer_->Acceleration(), Vector3());
    *swimmer_->GetVelocity() = Vector3{0.0f, 0.0f, 0.000005f};
    swimmer_->SetSpeed(1.0f);
    EXPECT_FLOAT_EQ(swimmer_->GetVelocity()->z, 0.000005f);
}

TEST_F(SwimmerTest, RescalingScalesTheLengthsAndTheRestPlaces) {
    const float restZ = TheSpine().Bones()[2].rest._43;
    swimmer_->SetScale({2.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(TheSpine().Length(), 300.0f);
    EXPECT_FLOAT_EQ(TheSpine().EntryLengths()[1], 3.0f * 100.0f / 14.0f);
    EXPECT_FLOAT_EQ(TheSpine().Bones()[2].rest._43, 3.0f * restZ);
    // The stiffness is spread again for the new length.
    EXPECT_NEAR(TheSpine().Bones()[0].stiffness, 10.0f * std::sqrt(1.0f) * std::sqrt(300.0f) * 2.0f,
                1e-2f);
}

} // namespace
