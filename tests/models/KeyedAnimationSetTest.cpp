/*
 * Tests a set of keys placed by hand, and the path motion that plays such a set against a clock.
 * Sampling channel 0 blends the two keys around a time or clamps to an end key. The drawing test
 * records the debug gizmos, then draws them again through Interpolate and compares the world
 * matrices. The motion tests step a manual clock, and path times count from the moment the motion
 * was made or last reset.
 */
#include "models/KeyedAnimationSet.h"

#include "models/DebugDraw.h"
#include "models/PathMotion.h"
#include "support/DeviceFixture.h"
#include "AnimTestSupport.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace gfx = platform::gfx;
using anim_test::Moved;
using model_test::ExpectNear;

// All turns share the y axis, so a blend of two is again a turn about y, by an angle between
// theirs.
SrtTransform Turned(float x, float angle) {
    SrtTransform t = Moved(x);
    t.rotation.SetAxisAngle(angle, Vector3{0.0f, 1.0f, 0.0f});
    return t;
}

} // namespace

TEST(KeyedAnimationSetTest, SamplesClampAtTheEndsAndBlendBetweenKeys) {
    KeyedAnimationSet set;
    set.SetKey(0.0, Turned(0.0f, 0.0f));
    set.SetKey(2.0, Turned(2.0f, 1.5f));
    EXPECT_EQ(set.AnimationCount(), 1);
    EXPECT_EQ(set.AnimationIndex("Scene_Root"), 0);
    EXPECT_EQ(set.AnimationIndex("S01"), -1);
    EXPECT_DOUBLE_EQ(set.Period(), 2.0);

    struct Case {
        double time;
        float x;
        float angle;
    };
    // The keys are 2 apart, so time 0.5 is a quarter of the way: x = 0.25 * 2 = 0.5 and angle =
    // 0.25 * 1.5 = 0.375. Times -1 and 3 lie outside the keys and take the nearer end.
    const Case cases[] = {{1.0, 1.0f, 0.75f}, {-1.0, 0.0f, 0.0f}, {0.0, 0.0f, 0.0f},
                          {2.0, 2.0f, 1.5f},  {3.0, 2.0f, 1.5f},  {0.5, 0.5f, 0.375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        SrtTransform out;
        ASSERT_TRUE(set.Sample(out, 0, c.time));
        const SrtTransform want = Turned(c.x, c.angle);
        ExpectNear(out.translation, want.translation);
        ExpectNear(out.rotation, want.rotation);
        ExpectNear(out.scale, Vector3{1.0f, 1.0f, 1.0f});
    }
}

TEST(KeyedAnimationSetTest, SetKeyOverwritesAndReplaceKeyNeedsAKey) {
    KeyedAnimationSet set;
    set.SetKey(1.0, Moved(1.0f));
    set.SetKey(1.0, Moved(5.0f));
    EXPECT_EQ(set.KeyCount(), 1u);
    SrtTransform out;
    set.Sample(out, 0, 1.0);
    EXPECT_EQ(out.translation.x, 5.0f);

    // No key at 2.0: nothing changes.
    set.ReplaceKey(2.0, Moved(9.0f));
    EXPECT_EQ(set.KeyCount(), 1u);
    // Time 2.0 lies past the only key, so the sample clamps to it and gives 5; a key wrongly added
    // there would give 9.
    set.Sample(out, 0, 2.0);
    EXPECT_EQ(out.translation.x, 5.0f);

    set.ReplaceKey(1.0, Moved(7.0f));
    EXPECT_EQ(set.KeyCount(), 1u);
    set.Sample(out, 0, 1.0);
    EXPECT_EQ(out.translation.x, 7.0f);
}

TEST(KeyedAnimationSetTest, EmptySetOrOtherChannelWritesNothing) {
    KeyedAnimationSet set;
    EXPECT_DOUBLE_EQ(set.Period(), -1.0);
    SrtTransform out = Moved(3.0f);
    EXPECT_FALSE(set.Sample(out, 0, 0.5));
    EXPECT_EQ(out.translation.x, 3.0f);
    // Interpolating no keys gives the identity.
    EXPECT_TRUE(set.Interpolate(out, 0.5));
    EXPECT_EQ(out.translation.x, 0.0f);

    set.SetKey(0.0, Moved(1.0f));
    out = Moved(3.0f);
    // The set now has a key, so only the channel number can cause the refusal.
    EXPECT_FALSE(set.Sample(out, 1, 0.0));
    EXPECT_FALSE(set.Sample(out, -1, 0.0));
    EXPECT_EQ(out.translation.x, 3.0f);
}

class KeyedAnimationSetDrawTest : public testing_support::NullDeviceFixture {};

TEST_F(KeyedAnimationSetDrawTest, DrawsGizmosAtKeysAndTenthsBetween) {
    KeyedAnimationSet set;
    set.SetKey(0.0, Moved(0.0f));
    set.SetKey(1.0, Turned(10.0f, 1.0f));
    set.SetKey(3.0, Moved(10.0f, 0.0f, 20.0f));
    ASSERT_EQ(set.DebugDraw(device_), platform::kOk);
    const std::vector<gfx::RecordedDraw> drawn = null_->Draws();

    // The same gizmos drawn one by one: 4 long at the keys, 1 long at each tenth before a key.
    null_->ClearRecord();
    const auto gizmo = [this](const SrtTransform& at, float length) {
        Matrix4 m;
        at.ToMatrix(m);
        DrawAxisGizmo(device_, m, length, 0.1f);
    };
    gizmo(Moved(0.0f), 4.0f);
    const double keys[] = {0.0, 1.0, 3.0};
    // Each span starts with a short gizmo on the earlier key itself (i = 0) and stops at nine
    // tenths; a long one then marks the later key. Between 1.0 and 3.0 the short ones stand at
    // 1.0, 1.2 and so on up to 2.8.
    for (int k = 1; k < 3; ++k) {
        for (int i = 0; i < 10; ++i) {
            SrtTransform step;
            set.Interpolate(step, keys[k - 1] + i * (keys[k] - keys[k - 1]) * 0.1);
            gizmo(step, 1.0f);
        }
        SrtTransform key;
        set.Interpolate(key, keys[k]);
        gizmo(key, 4.0f);
    }
    const std::vector<gfx::RecordedDraw>& expected = null_->Draws();
    // One gizmo for the first key and 10 + 1 for each of the two spans make 23, at three draws a
    // gizmo.
    ASSERT_EQ(drawn.size(), 3u * 23u);
    ASSERT_EQ(expected.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (int e = 0; e < 16; ++e) {
            ASSERT_FLOAT_EQ(drawn[i].world[e], expected[i].world[e]) << "draw " << i;
        }
    }

    null_->ClearRecord();
    EXPECT_EQ(KeyedAnimationSet().DebugDraw(device_), platform::kOk);
    EXPECT_TRUE(null_->Draws().empty());
}

class PathMotionTest : public anim_test::ManualClockTest {};

TEST_F(PathMotionTest, FinishesJustBeforeItsLastKey) {
    Step(10.0);
    PathMotion motion;
    EXPECT_TRUE(motion.IsFinished()); // An empty path is finished at once.
    motion.Path().SetKey(0.0, Moved(0.0f));
    motion.Path().SetKey(5.0, Moved(5.0f));
    Step(4.998);
    // The path is 0.002 short of its last key here and still runs; the next step leaves 0.0005,
    // which counts as finished.
    EXPECT_FALSE(motion.IsFinished());
    Step(0.0015);
    EXPECT_TRUE(motion.IsFinished());

    // A reset starts the path again from now.
    motion.Reset();
    EXPECT_EQ(motion.Path().KeyCount(), 0u);
    EXPECT_FLOAT_EQ(motion.StartTime(), static_cast<float>(Now()));
    motion.Path().SetKey(1.0, Moved(1.0f));
    // With the old start time about 5 would have elapsed, well past this key at 1.0.
    EXPECT_FALSE(motion.IsFinished());
}

TEST_F(PathMotionTest, ReportsVelocityBetweenItsLastTwoSamples) {
    PathMotion motion;
    motion.Path().SetKey(0.0, Moved(0.0f));
    motion.Path().SetKey(1.0, Moved(2.0f, 1.0f));
    Step(0.25);
    const SrtTransform* out = motion.Advance();
    ExpectNear(out->translation, Vector3{0.5f, 0.25f, 0.0f});
    ExpectNear(*motion.GetVelocity(), Vector3{});

    Step(0.5);
    out = motion.Advance();
    ExpectNear(out->translation, Vector3{1.5f, 0.75f, 0.0f});
    // The change over the time between samples: (1.5 - 0.5) / 0.5 = 2 in x and (0.75 - 0.25) / 0.5
    // = 1 in y.
    ExpectNear(*motion.GetVelocity(), Vector3{2.0f, 1.0f, 0.0f}, 1e-4f);

    // No time passed: output and velocity stay.
    motion.Advance();
    ExpectNear(*motion.GetVelocity(), Vector3{2.0f, 1.0f, 0.0f}, 1e-4f);

    // After a reset the first sample has no velocity again.
    motion.Reset();
    motion.Path().SetKey(0.0, Moved(7.0f));
    Step(0.25);
    out = motion.Advance();
    ExpectNear(out->translation, Vector3{7.0f, 0.0f, 0.0f});
    // A sample kept from before the reset would give (7 - 1.5) / 0.25 = 22 in x.
    ExpectNear(*motion.GetVelocity(), Vector3{});
}
