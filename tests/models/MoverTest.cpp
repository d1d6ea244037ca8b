#include "models/Mover.h"

#include "ModelTestSupport.h"
#include "MotionTestSupport.h"

#include "models/FishAttributes.h"
#include "models/PathMotion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

namespace {

using model_test::ExpectNear;
using motion_test::Heading;
using motion_test::kDt;

// A three-frame model 10 units long (frames at z 5, 0 and -5 under a root at the origin) with
// the attributes of a new record: default speed 0.2, vertical limit 0.6.
class MoverTest : public motion_test::FixedStepTest {
protected:
    void SetUp() override {
        FixedStepTest::SetUp();
        mover_.SetAttributes(&attributes_);
    }

    float HorizontalSpeed() {
        const Vector3& v = *mover_.GetVelocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    Vector3& Velocity() { return *mover_.GetVelocity(); }

    FishAttributes attributes_;
    std::unique_ptr<FrameNode> tree_ = motion_test::MakeFishTree(3, 10.0f, 5.0f);
    Mover mover_{tree_.get()};
};

TEST_F(MoverTest, BodySizeIsTheLargestExtentOfTheFrameOrigins) {
    EXPECT_FLOAT_EQ(mover_.Body().size, 10.0f);
    EXPECT_EQ(mover_.Body().world, Matrix4());

    // A fin frame far to the side makes x the largest extent.
    auto wide = motion_test::MakeFishTree(3, 10.0f, 5.0f);
    motion_test::AddFrame(*wide->FirstChild(), "FinL", Vector3{-7.0f, 0.0f, 0.0f});
    motion_test::AddFrame(*wide->FirstChild(), "FinR", Vector3{7.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Mover(wide.get()).Body().size, 14.0f);

    // A model without extent (one frame, or no tree) measures in units of 1.
    FrameNode single("Scene_Root");
    EXPECT_FLOAT_EQ(Mover(&single).Body().size, 1.0f);
    EXPECT_FLOAT_EQ(Mover(nullptr).Body().size, 1.0f);
}

TEST_F(MoverTest, PositionsAreInBodySizes) {
    mover_.Place(Heading(0.0f, 0.0f, {20.0f, -30.0f, 40.0f}));
    ExpectNear(mover_.Position(), {2.0f, -3.0f, 4.0f});
    ExpectNear(Velocity(), {0.0f, 0.0f, 0.2f});

    mover_.Translate({10.0f, 0.0f, 0.0f});
    ExpectNear(mover_.Position(), {3.0f, -3.0f, 4.0f});
    Matrix4 world;
    mover_.GetWorldMatrix(world);
    ExpectNear(world.GetRow(3), {30.0f, -30.0f, 40.0f});
}

TEST_F(MoverTest, SteeringStraightUpClimbsAtMostTheVerticalLimitAndKeepsTheSpeed) {
    mover_.Place(Matrix4());
    EXPECT_FLOAT_EQ(mover_.VerticalLimit(), 0.61f);
    const Vector3 force{0.0f, 50.0f, 0.0f};
    const float unclamped = (Velocity() + force * kDt).Length();

    mover_.Steer(force, 0.0f);

    EXPECT_NEAR(Velocity().y / HorizontalSpeed(), 0.61f, 1e-5f);
    EXPECT_NEAR(Velocity().Length(), unclamped, 1e-5f);
    EXPECT_GT(Velocity().z, 0.0f);
}

TEST_F(MoverTest, AVerticalStepFromRestFallsBackToASideways) {
    // Standing still, a strong vertical force gives a velocity with no horizontal part.
    mover_.Steer({0.0f, 10.0f, 0.0f}, -1.0f);
    EXPECT_EQ(Velocity(), (Vector3{0.1f, 0.0f, 0.0f}));
}

TEST_F(MoverTest, SpeedIsCappedAtFiveDefaultSpeedsOrTheMaximumAskedFor) {
    const struct {
        float maxSpeed;
        float cap;
    } cases[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {0.5f, 1.0f}, {3.0f, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSpeed);
        Mover mover(tree_.get());
        mover.SetAttributes(&attributes_);
        mover.Place(Matrix4());
        mover.Steer({0.0f, 0.0f, 1000.0f}, c.maxSpeed);
        EXPECT_NEAR(mover.GetVelocity()->Length(), c.cap, 1e-5f);
        // The force is cut to the capped change from the placed speed 0.2, then smoothed at 5
        // per second from 0.
        EXPECT_NEAR(mover.Acceleration().z, 5.0f * (c.cap - 0.2f), 1e-3f);
    }
}

TEST_F(MoverTest, SteeringWithMaxSpeedZeroAddsNoPush) {
    mover_.Place(Matrix4());
    mover_.SetSpeed(0.1f);
    mover_.Steer(Vector3(), 0.0f);
    ExpectNear(Velocity(), {0.0f, 0.0f, 0.1f});

    // The default speed pushes along the heading by the missing speed.
    mover_.Steer(Vector3(), -1.0f);
    ExpectNear(Velocity(), {0.0f, 0.0f, 0.1f + 0.1f * kDt});
}

TEST_F(MoverTest, ASpeedAboveTheMaximumIsBroughtDownBeforeSteering) {
    mover_.Place(Matrix4());
    Velocity() = {0.0f, 0.0f, 0.8f};
    mover_.Steer(Vector3(), 0.5f);
    ExpectNear(Velocity(), {0.0f, 0.0f, 0.5f});
}

TEST_F(MoverTest, ASpeedRequestIsIgnoredWhileOneRunsEvenWhenForced) {
    mover_.ChangeSpeed(1.0f, 2.0f, false);
    mover_.ChangeSpeed(3.0f, 1.0f, true);
    const RootMotionSet::SpeedRamp& ramp = mover_.Body().speedRamp;
    EXPECT_FLOAT_EQ(ramp.target, 1.0f);
    EXPECT_EQ(ramp.timer.duration, 2.0);

    // Once the ramp has run out the next request is taken.
    for (int i = 0; i < 128; ++i) {
        mover_.Body().Advance(kDt);
    }
    EXPECT_FLOAT_EQ(ramp.current, 1.0f);
    mover_.ChangeSpeed(3.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(ramp.target, 3.0f);
    EXPECT_EQ(ramp.timer.elapsed, 0.0);
}

TEST_F(MoverTest, ATurnRequestIsIgnoredWhileOneRunsUnlessForced) {
    mover_.TurnBy(0.4f, 1.0f, false);
    EXPECT_FLOAT_EQ(mover_.Body().yawRequest, 0.6f);
    mover_.Body().Advance(kDt);

    mover_.TurnBy(-0.2f, 1.0f, false);
    EXPECT_FLOAT_EQ(mover_.Body().yawRequest, 0.6f);
    EXPECT_DOUBLE_EQ(mover_.Body().yawTimer.elapsed, kDt);

    mover_.TurnBy(-0.2f, 0.5f, true);
    EXPECT_FLOAT_EQ(mover_.Body().yawRequest, -0.3f);
    EXPECT_EQ(mover_.Body().yawTimer.elapsed, 0.0);
    EXPECT_EQ(mover_.Body().yawTimer.duration, 0.5);
}

TEST_F(MoverTest, APitchThatWouldSteepenBeyondTheVerticalLimitIsRefusedEvenWhenForced) {
    // Nose up beyond the limit of 0.61: raising it further (negative) is refused.
    mover_.SetWorldMatrix(Heading(0.0f, -0.8f));
    mover_.PitchBy(-0.1f, 1.0f, true);
    EXPECT_EQ(mover_.Body().pitchTimer.duration, 0.0);
    mover_.PitchBy(0.1f, 1.0f, false);
    EXPECT_FLOAT_EQ(mover_.Body().pitchRequest, 0.15f);

    // Nose down: lowering it further is refused.
    mover_.SetWorldMatrix(Heading(0.0f, 0.8f));
    mover_.PitchBy(0.2f, 0.5f, true);
    EXPECT_FLOAT_EQ(mover_.Body().pitchRequest, 0.15f);
    mover_.PitchBy(-0.2f, 0.5f, false);
    EXPECT_FLOAT_EQ(mover_.Body().pitchRequest, -0.3f);
}

TEST_F(MoverTest, WithTheNoseUpOnlyARateThatLowersItTurnsTheBody) {
    RootMotionSet& body = mover_.Body();
    const struct {
        float pitch; // of the heading; negative raises the nose
        float rate;
        bool turns;
    } cases[] = {{-0.6f, -0.05f, false}, {-0.6f, 0.05f, true},  {0.6f, 0.05f, false},
                 {0.6f, -0.05f, true},   {-0.3f, -0.05f, true}, {0.3f, 0.05f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " rate " << c.rate);
        body.world = Heading(0.0f, c.pitch);
        body.pitchRate = c.rate;
        body.pitchTimer = Timer();
        const Matrix4 before = body.world;
        body.Advance(kDt);
        EXPECT_EQ(body.world.GetRow(2) != before.GetRow(2), c.turns);
        if (c.turns) {
            // A positive rate lowers the nose.
            EXPECT_EQ(body.world._32<before._32, c.rate> 0.0f);
        }
    }
}

TEST_F(MoverTest, TheBodyIsAnEndlessSetOfOneRootChannel) {
    RootMotionSet& body = mover_.Body();
    EXPECT_EQ(body.AnimationCount(), 1);
    EXPECT_EQ(body.AnimationIndex("Scene_Root"), 0);
    EXPECT_EQ(body.AnimationIndex("S01"), -1);
    EXPECT_EQ(body.AnimationIndex(""), -1);
    EXPECT_EQ(body.Period(), static_cast<double>(FLT_MAX));

    mover_.SetScale({2.0f, 3.0f, 4.0f});
    mover_.SetWorldMatrix(Heading(0.5f, 0.0f, {1.0f, 2.0f, 3.0f}));
    SrtTransform sample;
    ASSERT_TRUE(body.Sample(sample, 7, 123.0));
    ExpectNear(sample.scale, {2.0f, 3.0f, 4.0f});
    ExpectNear(sample.translation, {1.0f, 2.0f, 3.0f});
    Quaternion yaw;
    yaw.SetAxisAngle(0.5f, {0.0f, 1.0f, 0.0f});
    ExpectNear(sample.rotation, yaw);
    // The sequencer's motion track plays this same body.
    EXPECT_EQ(mover_.GetAnimationSet().Get(), &body);
}

TEST_F(MoverTest, ACloneStartsAtTheIdentityWithTheModelsSizeAndScale) {
    mover_.SetScale({2.0f, 2.0f, 2.0f});
    mover_.Place(Heading(1.0f, 0.2f, {50.0f, 60.0f, 70.0f}));
    mover_.SetHeld(true);
    mover_.SetMotionSource(SharedHandle<MotionSource>(new PathMotion()));
    mover_.Steer({1.0f, 0.0f, 0.0f}, -1.0f);

    const std::unique_ptr<Mover> clone = mover_.Clone();
    Matrix4 world;
    clone->GetWorldMatrix(world);
    EXPECT_EQ(world, Matrix4());
    EXPECT_FLOAT_EQ(clone->Body().size, 10.0f);
    ExpectNear(clone->Body().scale, {2.0f, 2.0f, 2.0f});
    EXPECT_EQ(clone->Attributes(), &attributes_);
    EXPECT_EQ(*clone->GetVelocity(), Vector3());
    EXPECT_EQ(clone->Position(), Vector3());
    EXPECT_EQ(clone->Acceleration(), Vector3());
    EXPECT_FALSE(clone->IsHeld());
    EXPECT_FALSE(clone->HasMotionSource());
    EXPECT_NE(clone->GetAnimationSet().Get(), mover_.GetAnimationSet().Get());
}

TEST_F(MoverTest, TheYawGainIsFullInTheMiddleOfTheTurnAndFadesAtBothEnds) {
    RootMotionSet& body = mover_.Body();
    mover_.TurnBy(0.5f, 1.0f, false);
    const float fullGain = kDt * 0.75f / 1.0f;
    float previousRate = 0.0f;
    for (int i = 1; i <= 64; ++i) {
        body.Advance(kDt);
        const float gain = body.yawRate - previousRate * (1.0f - kDt);
        previousRate = body.yawRate;
        const float progress = i / 64.0f;
        const float fromMiddle = std::fabs(progress - 0.5f) - 0.2f;
        float expected = fullGain;
        if (fromMiddle > 0.0f) {
            const float falloff = (0.3f - fromMiddle) / 0.3f;
            expected *= falloff * falloff;
        }
        SCOPED_TRACE(progress);
        EXPECT_NEAR(gain, expected, 1e-6f);
    }
    // Full in the middle 40 %, nothing at the end; after the timer the rate only decays.
    EXPECT_NEAR(body.yawRate - previousRate, 0.0f, 1e-6f);
    body.Advance(kDt);
    EXPECT_FLOAT_EQ(body.yawRate, previousRate * (1.0f - kDt));
}

TEST_F(MoverTest, APositiveYawTurnsTheHeadingToTheRight) {
    RootMotionSet& body = mover_.Body();
    body.yawRate = 0.1f;
    body.Advance(kDt);
    EXPECT_GT(body.world._31, 0.0f);
    EXPECT_NEAR(body.world.GetRow(2).Length(), 1.0f, 1e-6f);
}

TEST_F(MoverTest, AFreeMoverSwimsAtItsSpeedAndTurnsTowardTheSteering) {
    mover_.Place(Matrix4());
    for (int i = 0; i < 64; ++i) {
        Tick();
        mover_.Update();
    }
    // One second at 0.2 body sizes a second, 10 units a size.
    Matrix4 world;
    mover_.GetWorldMatrix(world);
    ExpectNear(world.GetRow(3), {0.0f, 0.0f, 2.0f}, 1e-3f);
    ExpectNear(mover_.Position(), {0.0f, 0.0f, 0.2f}, 1e-4f);
    ExpectNear(Velocity(), {0.0f, 0.0f, 0.2f}, 1e-5f);

    // Steered to the right and up, it turns right and climbs within the limit.
    for (int i = 0; i < 64 * 20; ++i) {
        Tick();
        mover_.Steer({1.0f, 0.3f, 0.0f}, -1.0f);
        mover_.Update();
        ASSERT_LE(std::fabs(Velocity().y), 0.61f * HorizontalSpeed() + 1e-5f);
    }
    mover_.GetWorldMatrix(world);
    EXPECT_GT(world._31, 0.9f);
    EXPECT_GT(world._32, 0.0f);
    EXPECT_LT(world._32, 0.45f);
}

TEST_F(MoverTest, AMotionSourceWritesTheBodyAndAHeldMoverStaysPut) {
    mover_.Place(Matrix4());
    auto path = SharedHandle<PathMotion>(new PathMotion());
    SrtTransform start;
    start.translation = {0.0f, 0.0f, 0.0f};
    SrtTransform end;
    end.translation = {0.0f, 10.0f, 0.0f};
    path->Path().SetKey(0.0, start);
    path->Path().SetKey(1.0, end);
    EXPECT_TRUE(mover_.SetMotionSource(path));
    EXPECT_TRUE(mover_.HasMotionSource());

    for (int i = 0; i < 32; ++i) {
        Tick();
        mover_.Update();
    }
    Matrix4 world;
    mover_.GetWorldMatrix(world);
    ExpectNear(world.GetRow(3), {0.0f, 5.0f, 0.0f}, 1e-3f);

    mover_.SetHeld(true);
    Tick();
    mover_.Update();
    Matrix4 held;
    mover_.GetWorldMatrix(held);
    EXPECT_EQ(held, world);

    mover_.SetHeld(false);
    EXPECT_TRUE(mover_.SetMotionSource(SharedHandle<MotionSource>()));
    EXPECT_FALSE(mover_.HasMotionSource());
}

TEST_F(MoverTest, TurnAndPitchCommandsFollowTheSteeringDirection) {
    const Matrix4 level;
    // Ahead and to the right: a right turn of 0.2 of the angle; the duration grows as v shrinks.
    std::optional<TurnCommand> turn = ComputeTurnToward(level, {1.0f, 0.0f, 1.0f});
    ASSERT_TRUE(turn.has_value());
    EXPECT_NEAR(turn->angle, 0.2f * std::acos(0.999f * std::sqrt(0.5f)), 1e-5f);
    EXPECT_FLOAT_EQ(turn->duration, 0.5f);
    turn = ComputeTurnToward(level, {0.0f, 0.0f, 0.5f});
    ASSERT_TRUE(turn.has_value());
    EXPECT_FLOAT_EQ(turn->duration, 0.75f);
    // Behind: a full turn toward the side, to the right when v lies dead astern.
    turn = ComputeTurnToward(level, {0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(turn.has_value());
    EXPECT_GT(turn->angle, 0.0f);
    turn = ComputeTurnToward(level, {-0.3f, 0.0f, -1.0f});
    ASSERT_TRUE(turn.has_value());
    EXPECT_LT(turn->angle, 0.0f);
    // Straight up: nothing across the up axis to turn toward.
    EXPECT_FALSE(ComputeTurnToward(level, {0.0f, 1.0f, 0.0f}).has_value());

    std::optional<TurnCommand> pitch = ComputePitchToward(level, {0.0f, 0.5f, 1.0f});
    ASSERT_TRUE(pitch.has_value());
    EXPECT_FLOAT_EQ(pitch->angle, -0.05f);
    EXPECT_FLOAT_EQ(pitch->duration, 0.2f);
    EXPECT_FALSE(ComputePitchToward(level, {0.0f, 0.0f, 1.0f}).has_value());
    // A body on its side has no vertical up axis to pitch with.
    Matrix4 onItsSide;
    onItsSide.RotateAxis({0.0f, 0.0f, 1.0f}, 1.5707964f, false);
    EXPECT_FALSE(ComputePitchToward(onItsSide, {0.0f, 1.0f, 0.0f}).has_value());
}

} // namespace
