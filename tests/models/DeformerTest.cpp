#include "models/BoxWaveDeformer.h"
#include "models/DeformerFactory.h"
#include "models/DeformerSet.h"
#include "models/FaceSort.h"
#include "models/FishAttributes.h"
#include "models/HingeDeformer.h"
#include "models/LookAroundDeformer.h"
#include "models/MorphDeformer.h"
#include "platform/base/Random.h"
#include "support/DeviceFixture.h"

#include "DeformerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace deformer_test;

constexpr float kPi = 3.1415927f;

TEST(DeformerFactoryTest, MakesTheFourKindsByType) {
    DeformerFactory& factory = DeformerFactory::Instance();
    EXPECT_EQ(&factory, &DeformerFactory::Instance());
    EXPECT_NE(dynamic_cast<BoxWaveDeformer*>(Loki::GetImpl(factory.CreateByType(1))), nullptr);
    EXPECT_NE(dynamic_cast<HingeDeformer*>(Loki::GetImpl(factory.CreateByType(2))), nullptr);
    EXPECT_NE(dynamic_cast<MorphDeformer*>(Loki::GetImpl(factory.CreateByType(3))), nullptr);
    EXPECT_NE(dynamic_cast<LookAroundDeformer*>(Loki::GetImpl(factory.CreateByType(4))), nullptr);
    for (int type : {0, 5, -1}) {
        EXPECT_FALSE(factory.CreateByType(type)) << type;
    }
}

// A box wave along z (main) over a box 1 x 2 x 4, waving along x, fading along y.
BoxWaveRecord WaveRecord(float falloff, float second = 0.0f) {
    BoxWaveRecord r;
    r.iMainAxie = 2;
    r.iWaveSizeAxie = 0;
    r.iFalloffAxie = 1;
    r.min = {0, 0, 0};
    r.max = {1, 2, 4};
    r.fMainLength = 4.0f;
    r.fWaveSize = 0.5f;
    r.fFalloffRatio = falloff;
    r.fSecondRatio = second;
    return r;
}

TEST(BoxWaveDeformerTest, DisplacementFollowsTheWaveAndItsFalloff) {
    struct Row {
        float falloff;
        float second;
        Vector3 p;
        double t;
        float want; // displacement along x
    };
    const float wave = 0.5f;
    const float mid = std::sin(0.5f * 1.8f * kPi) * wave; // u = 0.5 at t = 0
    const std::vector<Row> rows = {
        // At u = 0 and t = 0 the wave is sin(0) = 0.
        {0.0f, 0.0f, {0, 1, 0}, 0.0, 0.0f},
        {0.0f, 0.0f, {0, 1, 2}, 0.0, mid},
        {0.0f, 0.0f, {0, 0, 0}, 0.1, std::sin(1.4f) * wave},
        // Ratio 0: the full wave across the falloff axis.
        {0.0f, 0.0f, {0, 2, 2}, 0.0, mid},
        // Ratio -1: d = 1 - c, full at the low side of y, gone at the high side.
        {-1.0f, 0.0f, {0, 0, 2}, 0.0, mid},
        {-1.0f, 0.0f, {0, 0.5f, 2}, 0.0, mid * 0.75f * 0.75f},
        {-1.0f, 0.0f, {0, 2, 2}, 0.0, 0.0f},
        // Ratio +1: d = c, gone at the low side, full at the high side.
        {1.0f, 0.0f, {0, 0, 2}, 0.0, 0.0f},
        {1.0f, 0.0f, {0, 0.5f, 2}, 0.0, mid * 0.25f * 0.25f},
        {1.0f, 0.0f, {0, 2, 2}, 0.0, mid},
        // Half the ratio: d = 1 + 0.5 c - 0.5.
        {0.5f, 0.0f, {0, 1, 2}, 0.0, mid * 0.75f * 0.75f},
        // fSecondRatio shears the fraction: (A - s B) / (C - s L) and (A + s (L - B)) / (C + s L).
        {1.0f, 0.25f, {0, 1, 2}, 0.0, mid * 0.25f},
        {1.0f, -0.25f, {0, 1, 2}, 0.0, mid * 0.25f},
        {1.0f, -0.25f, {0, 1, 0}, 0.0, 0.0f},
        // Outside the box d is clamped: beyond the full side the factor stays 1.
        {1.0f, 0.0f, {0, 3, 2}, 0.0, mid},
    };
    for (const Row& row : rows) {
        const BoxWaveRecord r = WaveRecord(row.falloff, row.second);
        const Vector3 moved = BoxWaveDeformer::Move(row.p, r, row.t);
        EXPECT_NEAR(moved.x - row.p.x, row.want, 1e-5f)
            << "ratio " << row.falloff << " second " << row.second << " y " << row.p.y;
        // The falloff axis shrinks by 0.1 x |w| / its extent (2), relative to the origin.
        const float k = std::fabs(row.want) / 2.0f;
        EXPECT_NEAR(moved.y, row.p.y * (1.0f - 0.1f * k), 1e-5f);
        EXPECT_FLOAT_EQ(moved.z, row.p.z);
    }
}

TEST(BoxWaveDeformerTest, ZeroLengthsDoNotMakeNaNs) {
    BoxWaveRecord r = WaveRecord(1.0f);
    r.fMainLength = 0.0f;
    r.max = r.min;
    const Vector3 moved = BoxWaveDeformer::Move({0.5f, 0.5f, 0.5f}, r, 0.3);
    EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z));
}

HingeControl Hinge(uint32_t stopAt, float stopTime, float rate = 0.2f) {
    HingeControl c;
    HingeRecord& r = c.Parameters();
    r.iHingeAxis = 1;
    r.min = {0, 0, 0};
    r.max = {1, 1, 1};
    r.iStopAt = stopAt;
    r.fStopTime = stopTime;
    c.SetRate(rate);
    c.ComputePeriod();
    return c;
}

TEST(HingeDeformerTest, SwingsOverItsPeriodAndStops) {
    // A vertex at (1, 0, 0): u along y is 0, so it turns by the down angle about y, e x 30 degrees.
    struct Row {
        uint32_t stopAt;
        float stopTime;
        float rate;
        double t;
        float swing; // e; -1 at rest
    };
    const std::vector<Row> rows = {
        // A default rate of 0.2: one swing in 5 s, up at 2.5 s, down again at 5 s.
        {0, 0, 0.2f, 0.0, 0.0f},
        {0, 0, 0.2f, 1.25, 0.96875f},
        {0, 0, 0.2f, 2.5, 1.0f},
        {0, 0, 0.2f, 5.0, 0.0f},
        // Stop mode 1 with 5 s: a 10 s period, at rest during its second half.
        {1, 5, 0.2f, 2.5, 1.0f},
        {1, 5, 0.2f, 5.0, 0.0f},
        {1, 5, 0.2f, 6.0, -1.0f},
        {1, 5, 0.2f, 9.9, -1.0f},
        {1, 5, 0.2f, 12.5, 1.0f},
        // Stop mode 2: up over the first quarter, held at the top, down over the last quarter.
        {2, 5, 0.2f, 1.0, 1.0f - 32.0f * std::pow(0.3f, 5.0f)},
        {2, 5, 0.2f, 5.0, 1.0f},
        {2, 5, 0.2f, 8.5, 1.0f - 32.0f * std::pow(0.2f, 5.0f)},
        // A rate of 0 or less leaves the fin at rest.
        {0, 0, 0.0f, 2.5, -1.0f},
        {0, 0, -1.0f, 2.5, -1.0f},
    };
    const Vector3 rest{1, 0, 0};
    for (const Row& row : rows) {
        const HingeControl c = Hinge(row.stopAt, row.stopTime, row.rate);
        const Vector3 p = HingeDeformer::RotateVertex(rest, c, row.t);
        const float angle = std::atan2(std::fabs(p.z), p.x);
        const float want = row.swing < 0.0f ? 0.0f : row.swing * 0.5235988f;
        EXPECT_NEAR(angle, want, 1e-4f) << "stop " << row.stopAt << " t " << row.t;
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
        if (row.swing < 0.0f) {
            EXPECT_EQ(p, rest);
        }
    }
    EXPECT_FLOAT_EQ(Hinge(0, 0).Period(), 5.0f);
    EXPECT_FLOAT_EQ(Hinge(1, 5).Period(), 10.0f);
    EXPECT_FLOAT_EQ(Hinge(1, 5).MovingFraction(), 0.5f);
    EXPECT_FLOAT_EQ(Hinge(0, 0, 0.0f).Period(), 0.0f);
}

TEST(HingeDeformerTest, UpAndDownAnglesBlendAlongTheAxisAboutTheHingePoint) {
    HingeControl c = Hinge(0, 0);
    HingeRecord& r = c.Parameters();
    r.fDownFrom = 0.0f;
    r.fDownTo = 0.2f;
    r.fUpFrom = 0.0f;
    r.fUpTo = 0.6f;
    r.vHingePoint = {0, 0, 1};
    // At the top of the swing (t = 2.5) a vertex at u = 0.5 turns by -(0.2 + 0.5 (0.6 - 0.2)).
    const Vector3 p = HingeDeformer::RotateVertex({1, 0.5f, 1}, c, 2.5);
    EXPECT_NEAR(std::atan2(std::fabs(p.z - 1.0f), p.x), 0.4f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
}

// Three key shapes of one position each, at x = 0, 1 and 2.
MorphControl Morph(bool backAndForth, uint32_t stopPoint = 0, float stopTime = 0.0f, int keys = 3) {
    MorphControl c;
    std::vector<Vector3> chain;
    for (int k = 0; k < keys; ++k) {
        chain.push_back({static_cast<float>(k), 0, 0});
    }
    c.SetKeyShapes(keys, chain);
    c.Parameters().bBool[1] = backAndForth ? 1 : 0;
    c.Parameters().dwStopPoint = stopPoint;
    c.Parameters().fStopTime = stopTime;
    return c;
}

TEST(MorphDeformerTest, KeysRunBySegmentsWithPausesAndBackAndForth) {
    struct Row {
        const char* what;
        bool backAndForth;
        uint32_t stop;
        double t;
        int current, next; // -1: nothing written
        float x;
    };
    const std::vector<Row> rows = {
        // Back and forth over 1 s: keys 0, 1, 2, 1, 0 in four segments of 0.25 s.
        {"bf", true, 0, 0.125, 0, 1, 0.5f},
        {"bf", true, 0, 0.375, 1, 2, 1.5f},
        {"bf", true, 0, 0.625, 2, 1, 1.5f},
        {"bf", true, 0, 0.875, 1, 0, 0.5f},
        {"bf", true, 0, 1.125, 0, 1, 0.5f},
        // Looping: three segments of 1/3 s, the last from key 2 back to key 0.
        {"loop", false, 0, 0.5, 1, 2, 1.5f},
        {"loop", false, 0, 5.0 / 6.0, 2, 0, 1.0f},
        // Stop point 2 with 1 s: segment 1 pauses on the pose reached, then key 1 onward.
        {"stop", false, 2, 0.1, 0, 1, 0.3f},
        {"stop", false, 2, 0.5, -1, -1, 0.0f},
        {"stop", false, 2, 1.2, -1, -1, 0.0f},
        {"stop", false, 2, 1.5, 1, 2, 1.5f},
        {"stop", false, 2, 1.9, 2, 0, 0.6f},
        {"stop", false, 2, 2.1, 0, 1, 0.3f},
    };
    for (const Row& row : rows) {
        MorphControl c = Morph(row.backAndForth, row.stop, row.stop != 0 ? 1.0f : 0.0f);
        const bool written = MorphDeformer::InterpolateKeys(c, row.t);
        EXPECT_EQ(written, row.current >= 0) << row.what << " t " << row.t;
        if (!written || row.current < 0) {
            continue;
        }
        const MorphControl::Timing& s = c.State();
        EXPECT_EQ(s.currentKey, row.current) << row.what << " t " << row.t;
        EXPECT_EQ(s.nextKey, row.next) << row.what << " t " << row.t;
        const float x = s.keyShapes[s.currentKey][0].x +
                        (s.keyShapes[s.nextKey][0].x - s.keyShapes[s.currentKey][0].x) * s.fraction;
        EXPECT_NEAR(x, row.x, 1e-4f) << row.what << " t " << row.t;
    }
    MorphControl stopped = Morph(false, 2, 1.0f);
    MorphDeformer::InterpolateKeys(stopped, 0.0);
    EXPECT_FLOAT_EQ(stopped.State().cycle, 2.0f);
    EXPECT_EQ(stopped.State().segmentTimes.size(), 4u);
    EXPECT_EQ(stopped.Parameters().bBool[0], 0);
}

TEST(MorphDeformerTest, OneKeyOrNoFrequencyWritesNothing) {
    MorphControl one = Morph(true, 0, 0.0f, 1);
    EXPECT_FALSE(MorphDeformer::InterpolateKeys(one, 0.3));
    MorphControl loopOne = Morph(false, 0, 0.0f, 1);
    EXPECT_FALSE(MorphDeformer::InterpolateKeys(loopOne, 0.3));
    MorphControl still = Morph(true);
    still.Parameters().fFreq = 0.0f;
    EXPECT_FALSE(MorphDeformer::InterpolateKeys(still, 0.3));
    MorphControl none;
    EXPECT_FALSE(MorphDeformer::InterpolateKeys(none, 0.3));
}

class LookAroundTest : public testing_support::NullDeviceFixture {
protected:
    ~LookAroundTest() override { node_ = SharedHandle<MeshNode>(); }

    // Two eyes of four vertices, the left at x -1.5 .. -1, the right at x 0 .. 0.5 (x = 0 counts
    // as the right side).
    void BindEyes(LookAroundDeformer& eyes) {
        const SubsetSpec left = Quad("", {-1.5f, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
        const SubsetSpec right = Quad("", {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
        node_ = MakeNode(device_, {Joined("fish-d.tga", {left, right})});
        faceSort_.Run(*node_);
        std::vector<Vector3> group = left.vertices;
        group.insert(group.end(), right.vertices.begin(), right.vertices.end());
        ASSERT_TRUE(eyes.Bind(group, *node_, faceSort_, ControlHandle()));
    }

    SharedHandle<MeshNode> node_;
    FaceSort faceSort_;
};

TEST_F(LookAroundTest, EyesTurnAboutTheirSidesPivotsByAtMostASixteenthOfPi) {
    LookAroundDeformer eyes;
    BindEyes(eyes);
    EXPECT_EQ(eyes.Records().size(), 8u);
    EXPECT_EQ(eyes.LeftPivot(), (Vector3{-1.25f, 0.25f, 0}));
    EXPECT_EQ(eyes.RightPivot(), (Vector3{0.25f, 0.25f, 0}));
    EXPECT_EQ(eyes.LookDirection(), (Vector3{0, 0, 1}));
    EXPECT_FALSE(eyes.GetControl());

    ASSERT_TRUE(eyes.Apply(node_->Wrapper()->GetMesh()));
    const Vector3 d = eyes.LookDirection();
    const std::vector<Vector3> moved = Positions(node_->Wrapper()->GetMesh());
    for (size_t i = 0; i < 8; ++i) {
        const Vector3 rest = eyes.Records()[i].rest;
        const Vector3 pivot = rest.x >= 0.0f ? eyes.RightPivot() : eyes.LeftPivot();
        const Vector3 axis = rest.x >= 0.0f ? Vector3{1, 0, 0} : Vector3{-1, 0, 0};
        const Matrix4 turn = LookAroundDeformer::TurnToward(axis, d);
        Vector3 want;
        TransformVector(want, rest - pivot, turn);
        want += pivot;
        const Vector3 got = moved[eyes.Records()[i].index];
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
        EXPECT_NEAR((got - pivot).Length(), (rest - pivot).Length(), 1e-5f);
    }
    // Each rest axis turns by pi / 16 toward the look direction.
    for (const Vector3& axis : {Vector3{1, 0, 0}, Vector3{-1, 0, 0}}) {
        Vector3 turned;
        TransformVector(turned, axis, LookAroundDeformer::TurnToward(axis, {0, 0, 1}));
        EXPECT_NEAR(Dot(turned, axis), std::cos(kPi / 16.0f), 1e-5f);
        EXPECT_NEAR(turned.z, std::sin(kPi / 16.0f), 1e-5f);
    }
}

TEST(LookAroundDeformerTest, NewLookDirectionsAreUnitAndNeverSideways) {
    platform::Srand(7);
    LookAroundDeformer eyes;
    Vector3 first;
    bool varied = false;
    for (int i = 0; i < 500; ++i) {
        eyes.PickLookDirection();
        const Vector3 d = eyes.LookDirection();
        EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
        EXPECT_LT(std::fabs(d.x), 0.9f);
        varied = varied || (i > 0 && d != first);
        if (i == 0) {
            first = d;
        }
    }
    EXPECT_TRUE(varied);
}

TEST_F(LookAroundTest, ClonesShareRecordsAndLookTheirOwnWay) {
    LookAroundDeformer eyes;
    BindEyes(eyes);
    eyes.SetLookDirection({0, 1, 0});
    DeformerHandle clone = eyes.Clone();
    auto* copy = dynamic_cast<LookAroundDeformer*>(Loki::GetImpl(clone));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&copy->Records(), &eyes.Records());
    EXPECT_EQ(copy->LookDirection(), (Vector3{0, 1, 0}));
    copy->SetLookDirection({0, 0, 1});
    EXPECT_EQ(eyes.LookDirection(), (Vector3{0, 1, 0}));
}

class BoxWaveBindTest : public testing_support::NullDeviceFixture {
protected:
    ~BoxWaveBindTest() override { node_ = SharedHandle<MeshNode>(); }
    SharedHandle<MeshNode> node_;
    FaceSort faceSort_;
};

TEST_F(BoxWaveBindTest, DefaultControlsFitTheGroupsBox) {
    // A flat fin in z = 0, 1 wide in x and 3 long in y: main axis y and the flat z widened by
    // 0.3 on both sides. Of the other axes z (a) and x (b) the falloff is z only when x is the
    // thinner; it is not, so the falloff is x and the fin waves across its plane, along z.
    const SubsetSpec fin = Quad("fish-d.tga", {0, 0, 0}, {1, 0, 0}, {0, 3, 0});
    node_ = MakeNode(device_, {fin});
    faceSort_.Run(*node_);
    BoxWaveDeformer wave;
    ASSERT_TRUE(wave.Bind(fin.vertices, *node_, faceSort_, ControlHandle()));
    const BoxWaveRecord& r = wave.Control()->Parameters();
    EXPECT_EQ(r.iMainAxie, 1u);
    EXPECT_EQ(r.min, (Vector3{0, 0, -0.3f}));
    EXPECT_EQ(r.max, (Vector3{1, 3, 0.3f}));
    EXPECT_EQ(r.iFalloffAxie, 0u);
    EXPECT_EQ(r.iWaveSizeAxie, 2u);
    EXPECT_FLOAT_EQ(r.fMainLength, 3.0f);
    EXPECT_FLOAT_EQ(r.fWaveSize, 0.3f);
    // The editor shows the box.
    const PrimitiveVertex* corners = wave.Control()->Editor().Corners().Vertices();
    EXPECT_EQ(corners[0].position, r.min);
    EXPECT_EQ(corners[7].position, r.max);

    // A given control is taken as it is, and shared by clones.
    auto* given = new BoxWaveControl;
    ControlHandle handle(given);
    BoxWaveDeformer taken;
    ASSERT_TRUE(taken.Bind(fin.vertices, *node_, faceSort_, handle));
    EXPECT_EQ(taken.Control(), given);
    EXPECT_FLOAT_EQ(given->Parameters().fMainLength, -1.0f);
    DeformerHandle clone = taken.Clone();
    EXPECT_EQ(Loki::GetImpl(clone->GetControl()), given);
    EXPECT_EQ(&dynamic_cast<BoxWaveDeformer&>(*clone).Records(), &taken.Records());
}

TEST_F(BoxWaveBindTest, HingeDefaultsTakeTheBoxAndItsMiddleAxis) {
    const SubsetSpec fin = Quad("fish-d.tga", {0, 0, 0}, {2, 0, 0}, {0, 0, 0.5f});
    node_ = MakeNode(device_, {fin});
    faceSort_.Run(*node_);
    HingeDeformer hinge;
    ASSERT_TRUE(hinge.Bind(fin.vertices, *node_, faceSort_, ControlHandle()));
    const HingeRecord& r = hinge.Control()->Parameters();
    EXPECT_EQ(r.min, (Vector3{0, 0, 0}));
    EXPECT_EQ(r.max, (Vector3{2, 0, 0.5f}));
    // Largest x goes, then the smallest y: z is the middle axis.
    EXPECT_EQ(r.iHingeAxis, 2u);
    EXPECT_FLOAT_EQ(hinge.Control()->Rate(), 0.2f);
}

TEST(BoxWaveEditorTest, CornersShowTheWaveAndGiveItBack) {
    struct Row {
        float second, falloff;
    };
    for (const Row& row : std::vector<Row>{
             {0, 0}, {0.25f, 0}, {-0.25f, 0}, {0, -1}, {0, 1}, {0.1f, 0.5f}, {-0.2f, -0.5f}}) {
        BoxWaveControl control;
        BoxWaveRecord& r = control.Parameters();
        r = WaveRecord(row.falloff, row.second);
        const BoxWaveRecord before = r;
        BoxWaveEditor& editor = control.Editor();
        editor.SetFromBoxWave(r);
        editor.RecomputeBoxWave();
        EXPECT_EQ(r.min, before.min);
        EXPECT_EQ(r.max, before.max);
        EXPECT_NEAR(r.fSecondRatio, before.fSecondRatio, 1e-6f) << row.second;
        EXPECT_NEAR(r.fFalloffRatio, before.fFalloffRatio, 1e-6f) << row.falloff;
        EXPECT_FLOAT_EQ(r.fMainLength, 4.0f);
        EXPECT_FLOAT_EQ(r.fWaveSize, 0.5f);
    }

    // A sheared box: corners on the anchor's (high) main side move up at the low falloff side,
    // those on the other side move down at the high falloff side, by 0.25 x 4 = 1.
    BoxWaveControl control;
    control.Parameters() = WaveRecord(0.0f, 0.25f);
    control.Editor().SetFromBoxWave(control.Parameters());
    const PrimitiveVertex* c = control.Editor().Corners().Vertices();
    // Corner bits: x 4, y (falloff) 2, z (main) 1.
    EXPECT_FLOAT_EQ(c[1].position.y, 1.0f); // z high, y low: +1
    EXPECT_FLOAT_EQ(c[3].position.y, 2.0f); // z high, y high
    EXPECT_FLOAT_EQ(c[0].position.y, 0.0f); // z low, y low
    EXPECT_FLOAT_EQ(c[2].position.y, 1.0f); // z low, y high: -1

    // Moving the box's far face along the main axis makes the box and the wave longer.
    BoxWaveControl moved;
    moved.Parameters() = WaveRecord(0.0f);
    moved.Editor().SetFromBoxWave(moved.Parameters());
    PrimitiveVertex* corners = moved.Editor().Corners().Vertices();
    for (int i : {1, 3, 5, 7}) {
        corners[i].position.z = 6.0f;
    }
    moved.Editor().RecomputeBoxWave();
    EXPECT_FLOAT_EQ(moved.Parameters().max.z, 6.0f);
    EXPECT_FLOAT_EQ(moved.Parameters().fMainLength, 6.0f);
}

TEST(BoxWaveEditorTest, SyncCopiesARecordIntoTheBoundOne) {
    BoxWaveControl control;
    BoxWaveRecord other = WaveRecord(1.0f);
    control.Editor().SetFromBoxWave(other);
    EXPECT_EQ(control.Parameters().max, other.max);
    EXPECT_FLOAT_EQ(control.Parameters().fFalloffRatio, 1.0f);
    EXPECT_EQ(control.Editor().Record(), &control.Parameters());
}

class DeformerCloneTest : public testing_support::NullDeviceFixture {
protected:
    ~DeformerCloneTest() override { nodes_.clear(); }
    std::vector<SharedHandle<MeshNode>> nodes_;
};

TEST_F(DeformerCloneTest, CopiesShareGroupsAndControlsAndCloneEveryDeformer) {
    const SubsetSpec tail = Quad("", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const SubsetSpec eye = Quad("", {2, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0});
    nodes_ = {MakeNode(device_, {Joined("fish-d.tga", {tail, eye}), Marked("0000-ta.bmp", tail),
                                 Marked("0000-ey.bmp", eye)})};
    FishAttributes attributes;
    DeformerSet prototype;
    ASSERT_TRUE(prototype.Bind(attributes, nodes_));
    const DeformerSet copy(prototype);
    EXPECT_EQ(&copy.PointSets(), &prototype.PointSets());
    EXPECT_EQ(&copy.GetFaceSort(), &prototype.GetFaceSort());
    EXPECT_EQ(copy.BoundNode(), prototype.BoundNode());
    ASSERT_EQ(copy.Deformers().size(), 2u);
    for (const char* name : {"ta", "ey"}) {
        EXPECT_NE(copy.FindDeformer(name), prototype.FindDeformer(name)) << name;
    }
    EXPECT_TRUE(Loki::GetImpl(copy.FindDeformer("ta")->GetControl()) ==
                Loki::GetImpl(prototype.FindDeformer("ta")->GetControl()));
}

} // namespace
