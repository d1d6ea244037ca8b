/*
 * Checks rotations held as quaternions and the scale, rotation and translation transform built on
 * them. Quaternions are made from an axis and an angle, then compared with matrices built
 * directly, converted to a matrix and back, and blended. The transform tests reuse the same helper
 * and check both the composed matrix and the parts recovered from it. Rotations are mostly
 * compared as rotations, not component by component, because q and -q turn a point the same way.
 */
#include "services/math/Quaternion.h"

#include "services/math/MathExpect.h"
#include "services/math/Matrix4.h"
#include "services/math/SrtTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

Quaternion AxisAngle(float angle, const Vector3& axis) {
    Quaternion q;
    q.SetAxisAngle(angle, axis);
    return q;
}

TEST(QuaternionTest, AxisAngleNormalisesTheAxis) {
    const Quaternion unit = AxisAngle(kPi, {0.0f, 0.0f, 1.0f});
    const Quaternion longAxis = AxisAngle(kPi, {0.0f, 0.0f, 2.0f});
    EXPECT_FLOAT_EQ(longAxis.z, 1.0f);
    // In float, cos(kPi / 2) is a tiny non-zero number, about -4.4e-8. EXPECT_FLOAT_EQ allows only
    // 4 units in the last place, so an expected value of 0 would fail here.
    EXPECT_FLOAT_EQ(longAxis.w, std::cos(kPi / 2.0f));
    EXPECT_EQ(longAxis.x, unit.x);
    EXPECT_EQ(longAxis.z, unit.z);
    EXPECT_EQ(longAxis.w, unit.w);
    // An axis of length 1e-8 has no usable direction. The expected result is the identity, x = 0
    // and w = 1, even though the angle is 1.
    const Quaternion none = AxisAngle(1.0f, {1e-8f, 0.0f, 0.0f});
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
}

TEST(QuaternionTest, MatrixMatchesAxisAngleMatrix) {
    const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-2, 0.5f, 1}};
    for (const Vector3& axis : axes) {
        for (float angle : {0.3f, 2.0f, -1.2f}) {
            Matrix4 fromQuaternion;
            AxisAngle(angle, axis).ToMatrix(fromQuaternion);
            Matrix4 direct;
            direct.SetAxisAngle(axis, angle, true);
            ExpectMatrixNear(fromQuaternion, direct, 1e-6f);
        }
    }
}

TEST(QuaternionTest, MatrixRoundTripCoversEveryBranch) {
    // Small angles take the trace branch; half turns about each axis take the largest-diagonal
    // branch with i = 0, 1 and 2.
    struct Case {
        float angle;
        Vector3 axis;
    };
    const Case cases[] = {
        {0.0f, {1, 0, 0}},       {0.5f, {1, 2, 3}},    {2.5f, {-1, 0.3f, 0.2f}},
        {kPi, {1, 0, 0}},        {kPi, {0, 1, 0}},     {kPi, {0, 0, 1}},
        {3.0f, {0.2f, 1, 0.1f}}, {3.1f, {0, 0.3f, 1}}, {kPi, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        // The trace of a rotation matrix is 1 + 2 cos(angle): about 2.76 for 0.5, but -0.6 for 2.5
        // and -1 for a half turn.
        const Quaternion q = AxisAngle(c.angle, c.axis);
        Matrix4 m;
        q.ToMatrix(m);
        // The sevens make a component that ToQuaternion fails to write show up in the comparison.
        Quaternion back{7.0f, 7.0f, 7.0f, 7.0f};
        m.ToQuaternion(back);
        ExpectSameRotation(back, q, 1e-5f);
    }
}

TEST(QuaternionTest, SlerpEndsMidpointAndShortArc) {
    const Quaternion a = AxisAngle(0.2f, {0, 1, 0});
    const Quaternion b = AxisAngle(1.4f, {0, 1, 0});
    Quaternion q;
    q.Slerp(a, b, 0.0f);
    ExpectSameRotation(q, a, 1e-6f);
    q.Slerp(a, b, 1.0f);
    ExpectSameRotation(q, b, 1e-6f);
    q.Slerp(a, b, 0.5f);
    // Halfway between the angles 0.2 and 1.4 about one axis is 0.8.
    ExpectSameRotation(q, AxisAngle(0.8f, {0, 1, 0}), 1e-6f);

    // b's negation is the same rotation: the blend takes the short way.
    const Quaternion negated{-b.x, -b.y, -b.z, -b.w};
    Quaternion viaNegated;
    viaNegated.Slerp(a, negated, 0.5f);
    ExpectSameRotation(viaNegated, AxisAngle(0.8f, {0, 1, 0}), 1e-6f);
    // The flip must apply to the second input, not to a. The result then stays on a's side, with w
    // = cos(0.4), about 0.92; flipping a would give the same rotation with a negative w.
    EXPECT_GT(viaNegated.w, 0.0f);

    // A quaternion against its own negation: d = 1 after the flip, the linear blend gives a.
    Quaternion self;
    self.Slerp(a, Quaternion{-a.x, -a.y, -a.z, -a.w}, 0.3f);
    EXPECT_NEAR(self.y, a.y, 1e-7f);
    EXPECT_NEAR(self.w, a.w, 1e-7f);
}

TEST(SrtTransformTest, MatrixRoundTrip) {
    SrtTransform srt;
    srt.scale = {2.0f, 0.5f, 3.0f};
    srt.rotation = AxisAngle(2.2f, {1, -2, 0.5f});
    srt.translation = {10.0f, -20.0f, 30.0f};
    Matrix4 m;
    srt.ToMatrix(m);

    // S x R x T applied to a point.
    Matrix4 scale;
    // Only the diagonal is set, so this relies on a new Matrix4 being the identity.
    scale._11 = 2.0f;
    scale._22 = 0.5f;
    scale._33 = 3.0f;
    Matrix4 rotation;
    srt.rotation.ToMatrix(rotation);
    Matrix4 translation;
    translation.Translate(srt.translation);
    ExpectMatrixNear(m, scale * rotation * translation, 1e-5f);

    SrtTransform back;
    // Starts with a wrong scale, so the check below proves that SetFromMatrix replaces it.
    back.scale = {9.0f, 9.0f, 9.0f};
    back.SetFromMatrix(m);
    ExpectVectorNear(back.scale, srt.scale, 1e-5f);
    ExpectSameRotation(back.rotation, srt.rotation, 1e-5f);
    ExpectVectorNear(back.translation, srt.translation, 0.0f);
    SrtTransform decomposed;
    m.Decompose(decomposed);
    // A tolerance of zero: Decompose and SetFromMatrix must agree exactly, not just closely.
    ExpectSameRotation(decomposed.rotation, back.rotation, 0.0f);
}

TEST(SrtTransformTest, InterpolateBlendsEachPart) {
    SrtTransform a;
    a.scale = {1.0f, 1.0f, 1.0f};
    a.rotation = AxisAngle(0.0f, {0, 0, 1});
    a.translation = {0.0f, 0.0f, 0.0f};
    SrtTransform b;
    b.scale = {3.0f, 5.0f, 1.0f};
    b.rotation = AxisAngle(1.0f, {0, 0, 1});
    b.translation = {10.0f, -4.0f, 2.0f};
    SrtTransform mid;
    mid.Interpolate(a, b, 0.25f);
    // A quarter of the way: 1 + 0.25 * 2 = 1.5 and 1 + 0.25 * 4 = 2. The rotation moves by angle,
    // to 0.25 of 1 radian.
    ExpectVectorNear(mid.scale, {1.5f, 2.0f, 1.0f}, 1e-6f);
    ExpectVectorNear(mid.translation, {2.5f, -1.0f, 0.5f}, 1e-6f);
    ExpectSameRotation(mid.rotation, AxisAngle(0.25f, {0, 0, 1}), 1e-6f);
    SrtTransform copy;
    copy.Assign(b);
    ExpectVectorNear(copy.translation, b.translation, 0.0f);
}

} // namespace
