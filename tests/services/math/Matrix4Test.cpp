/*
 * Pins down the conventions of the vector and matrix code: row vectors, translation in the fourth
 * row, and products that apply the left factor first. Most tests take one general affine matrix
 * and compare a specialised operation with the plain product that it stands for. Others fix what
 * happens at the edges, such as tiny vectors, singular matrices and hint directions parallel to
 * the main axis. Several comparisons are exact on purpose, because different entry points must
 * give the same floats.
 */
#include "services/math/Matrix4.h"

#include "services/math/MathExpect.h"
#include "services/math/WorldConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr float kPi = 3.14159265f;

// A new Matrix4 is the identity, so adding the offset to its fourth row gives a pure translation.
Matrix4 Translation(float x, float y, float z) {
    Matrix4 m;
    m.Translate({x, y, z});
    return m;
}

// A general affine matrix with rotation, non-uniform scale and translation.
Matrix4 SampleAffine() {
    // The order matters: PreScale multiplies the rotation rows and Translate comes last, so the
    // fourth row is exactly (4, -5, 6). The determinant is 2 x 0.5 x 3 = 3, which the inverse test
    // relies on.
    Matrix4 m;
    m.SetAxisAngle({1.0f, 2.0f, 3.0f}, 0.7f, true);
    m.PreScale(2.0f, 0.5f, 3.0f);
    m.Translate({4.0f, -5.0f, 6.0f});
    return m;
}

// A vector of length 1e-6 or less is left as it is, which avoids dividing by almost zero. The
// tolerance is small enough that a tiny vector scaled up to length 1 would fail.
TEST(Vector3Test, NormalizeLeavesTinyVectorsAlone) {
    struct Case {
        Vector3 input;
        Vector3 expected;
    };
    const Case cases[] = {
        {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{1e-7f, 0.0f, 0.0f}, {1e-7f, 0.0f, 0.0f}},
        {{1e-6f, 0.0f, 0.0f}, {1e-6f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Vector3 inPlace = c.input;
        inPlace.Normalize();
        // Starts with junk so that the check also proves Normalized writes its output when it
        // leaves the length alone.
        Vector3 copy{9.0f, 9.0f, 9.0f};
        c.input.Normalized(copy);
        ExpectVectorNear(inPlace, c.expected, 1e-7f);
        ExpectVectorNear(copy, c.expected, 1e-7f);
    }
}

TEST(Vector3Test, ArithmeticAndCross) {
    // The components are exact in binary, so the sums below can be compared with EXPECT_EQ.
    const Vector3 a{1.0f, 2.0f, 3.0f};
    const Vector3 b{-2.0f, 0.5f, 4.0f};
    Vector3 sum;
    a.Add(b, sum);
    Vector3 difference;
    a.Subtract(b, difference);
    Vector3 scaled;
    ScaleVector(scaled, 2.0f, a);
    EXPECT_EQ(sum, (Vector3{-1.0f, 2.5f, 7.0f}));
    EXPECT_EQ(difference, (Vector3{3.0f, 1.5f, -1.0f}));
    EXPECT_EQ(scaled, (Vector3{2.0f, 4.0f, 6.0f}));
    // x cross y = z, so rows built from crosses have determinant +1.
    EXPECT_EQ(Cross({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}), (Vector3{0.0f, 0.0f, 1.0f}));
    // A cross product is perpendicular to its inputs: (6.5, -10, 4.5) dotted with a is 6.5 - 20 +
    // 13.5 = 0.
    EXPECT_FLOAT_EQ(Dot(Cross(a, b), a), 0.0f);
    EXPECT_EQ(*UpVector(), (Vector3{0.0f, 1.0f, 0.0f}));
}

// Code that hands data() to a graphics API depends on this order. Element 13 is row 3, column 1,
// so the translation takes up elements 12 to 14.
TEST(Matrix4Test, LayoutIsDirect3DRowMajor) {
    static_assert(std::is_standard_layout<Matrix4>::value, "plain floats");
    const Matrix4 t = Translation(7.0f, 8.0f, 9.0f);
    const float* data = t.data();
    EXPECT_EQ(data, &t._11);
    EXPECT_EQ(data + 13, &t._42);
    EXPECT_EQ(t(3, 2), 9.0f);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    EXPECT_EQ(std::memcmp(data, expected, sizeof(expected)), 0);
    EXPECT_EQ(*IdentityMatrix(), Matrix4());
}

// Rotating (1, 0, 0) by 90 degrees about z gives (0, 1, 0), and moving it gives (10, 1, 0). Moving
// first gives (11, 0, 0), which then turns to (0, 11, 0).
TEST(Matrix4Test, ProductAppliesLeftFirst) {
    Matrix4 rotate;
    rotate.SetAxisAngle({0.0f, 0.0f, 1.0f}, kPi / 2.0f, true);
    const Matrix4 move = Translation(10.0f, 0.0f, 0.0f);
    Vector3 p{1.0f, 0.0f, 0.0f};
    Vector3 rotatedThenMoved;
    TransformPoint(rotatedThenMoved, p, rotate * move);
    ExpectVectorNear(rotatedThenMoved, {10.0f, 1.0f, 0.0f}, 1e-6f);
    TransformPointInPlace(p, move * rotate);
    ExpectVectorNear(p, {0.0f, 11.0f, 0.0f}, 1e-5f);

    // Every product form agrees, also when the output is an input.
    const Matrix4 a = SampleAffine();
    const Matrix4 b = rotate * move;
    // The reference result goes to a matrix that is neither input. The forms below it write over
    // one of their operands, which works only if the sources are read before they are replaced.
    Matrix4 plain = Matrix4::Zero();
    MatrixMultiply(plain, a, b);
    Matrix4 aliasedLeft = a;
    MatrixMultiplyAliased(aliasedLeft, aliasedLeft, b);
    Matrix4 aliasedRight = b;
    MatrixMultiplyAliased(aliasedRight, a, aliasedRight);
    Matrix4 product = a;
    product.Product(product, b);
    Matrix4 post = a;
    post.PostMultiply(b);
    EXPECT_EQ(aliasedLeft, plain);
    EXPECT_EQ(aliasedRight, plain);
    EXPECT_EQ(product, plain);
    EXPECT_EQ(post, plain);
    // Element (0, 0) is row 0 of a dotted with column 0 of b.
    EXPECT_FLOAT_EQ(plain._11, a._11 * b._11 + a._12 * b._21 + a._13 * b._31 + a._14 * b._41);
}

TEST(Matrix4Test, TransformsPointsDirectionsAndFourVectors) {
    const Matrix4 m = SampleAffine();
    const Vector3 p{1.5f, -2.0f, 0.25f};
    Vector3 point;
    TransformPoint(point, p, m);
    Vector3 direction;
    TransformVector(direction, p, m);
    // A point carries w = 1 and picks up the translation; a direction carries w = 0 and does not.
    // The difference between the two results is therefore the fourth row.
    Vector4 asPoint{p.x, p.y, p.z, 1.0f};
    asPoint.Transform(m);
    Vector4 asDirection{p.x, p.y, p.z, 0.0f};
    asDirection.Transform(m);
    ExpectVectorNear(point, {asPoint.x, asPoint.y, asPoint.z}, 1e-6f);
    ExpectVectorNear(direction, {asDirection.x, asDirection.y, asDirection.z}, 1e-6f);
    ExpectVectorNear(point - direction, m.GetRow(3), 1e-5f);
    EXPECT_FLOAT_EQ(asPoint.w, 1.0f);
    EXPECT_FLOAT_EQ(asDirection.w, 0.0f);
}

TEST(Matrix4Test, InverseOfRegularMatrix) {
    const Matrix4 m = SampleAffine();
    Matrix4 inverse = Matrix4::Zero();
    // The determinant comes back through the optional pointer, and only the inverse itself is
    // needed by the other forms.
    float determinant = 0.0f;
    ASSERT_TRUE(m.InverseInto(inverse, &determinant));
    EXPECT_NEAR(determinant, 3.0f, 1e-5f); // 2 x 0.5 x 3 with a rotation
    ExpectMatrixNear(m * inverse, Matrix4(), 1e-5f);
    // Zero tolerance: the returned, written and in-place forms must agree to the last bit.
    ExpectMatrixNear(m.Inverse(), inverse, 0.0f);
    Matrix4 inPlace = m;
    EXPECT_TRUE(inPlace.Invert());
    ExpectMatrixNear(inPlace, inverse, 0.0f);
}

TEST(Matrix4Test, SingularInverseLeavesAdjugate) {
    // The z axis collapses: the adjugate of diag(1, 2, 0, 1) is diag(0, 0, 2, 0).
    Matrix4 flat;
    flat._22 = 2.0f;
    flat._33 = 0.0f;
    Matrix4 out;
    // A marker value. When the inversion fails, the determinant output is not written, so a caller
    // must test the return value before using it.
    float determinant = -7.0f;
    EXPECT_FALSE(MatrixInverse(out, flat, &determinant));
    EXPECT_EQ(determinant, -7.0f);
    Matrix4 adjugate = Matrix4::Zero();
    adjugate._33 = 2.0f;
    EXPECT_EQ(out, adjugate);

    // Two equal rows (small integers, so every step is exact): m x adj(m) = det x I = 0, and
    // the adjugate is not zero.
    const Matrix4 twins(1, 2, 3, 0, 1, 2, 3, 0, 0, 1, 4, 0, 5, 6, 0, 1);
    // Invert overwrites the matrix even when it returns false, so the original is lost and the
    // adjugate takes its place. Its first element here is 2 x 4 - 3 x 1 = 5.
    Matrix4 twinsAdjugate = twins;
    EXPECT_FALSE(twinsAdjugate.Invert());
    EXPECT_EQ(twins * twinsAdjugate, Matrix4::Zero());
    EXPECT_NE(twinsAdjugate, Matrix4::Zero());
}

TEST(Matrix4Test, InverseProjectionMatchesGeneralInverse) {
    const float nearPlane = 1.0f;
    const float farPlane = 2000.0f;
    // Half of a 45 degree vertical field of view; dividing by 1.5 below applies the aspect ratio.
    const float yScale = 1.0f / std::tan(kPi / 8.0f);
    // Starts from zero and not from the identity, because the last element must be 0 for w to
    // become the view depth.
    Matrix4 projection = Matrix4::Zero();
    projection._11 = yScale / 1.5f;
    projection._22 = yScale;
    // Maps depth to the range 0 to 1: at the near plane z x _33 + _43 is 0, and at the far plane
    // it is 2000, which divided by w = 2000 gives 1.
    projection._33 = farPlane / (farPlane - nearPlane);
    projection._34 = 1.0f;
    projection._43 = -nearPlane * projection._33;
    Matrix4 closedForm;
    projection.InverseProjection(closedForm);
    ExpectMatrixNear(closedForm, projection.Inverse(), 1e-4f);
    ExpectMatrixNear(projection * closedForm, Matrix4(), 1e-5f);
}

TEST(Matrix4Test, RotationsFollowDirect3D) {
    // Left-handed rotations by +90 degrees, as row vectors: x about Y goes to -z, y about X to
    // +z, x about Z to +y.
    struct Case {
        Vector3 axis;
        Vector3 point;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        m.SetAxisAngle(c.axis, kPi / 2.0f, true);
        Vector3 out;
        TransformPoint(out, c.point, m);
        ExpectVectorNear(out, c.expected, 1e-6f);
    }

    // Without resetRest the fourth row and column are kept.
    Matrix4 kept(0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 4, 5, 6, 7);
    // The upper 3 x 3 part starts as zeros, so _22 = 1 shows that the rotation was written
    // although the rest was kept.
    kept.SetAxisAngle({0.0f, 1.0f, 0.0f}, 0.5f, false);
    EXPECT_EQ(kept._14, 1.0f);
    EXPECT_EQ(kept._34, 3.0f);
    ExpectVectorNear(kept.GetRow(3), {4.0f, 5.0f, 6.0f}, 0.0f);
    EXPECT_EQ(kept._44, 7.0f);
    EXPECT_FLOAT_EQ(kept._22, 1.0f);

    // RotateX/RotateY/RotateAxis post-multiply, rotating the translation only on request.
    const Matrix4 start = SampleAffine();
    const float angle = 0.4f;
    Matrix4 aboutX;
    aboutX.SetAxisAngle({1.0f, 0.0f, 0.0f}, angle, true);
    Matrix4 aboutY;
    aboutY.SetAxisAngle({0.0f, 1.0f, 0.0f}, angle, true);
    Matrix4 aboutAxis;
    aboutAxis.SetAxisAngle({1.0f, 1.0f, 0.0f}, angle, true);
    struct RotateCase {
        Matrix4 rotated;
        Matrix4 rotation;
    };
    for (bool includeTranslation : {false, true}) {
        // Each entry starts from its own copy of the same matrix, because the calls below change
        // it in place.
        RotateCase rotateCases[] = {{start, aboutX}, {start, aboutY}, {start, aboutAxis}};
        rotateCases[0].rotated.RotateX(angle, includeTranslation);
        rotateCases[1].rotated.RotateY(angle, includeTranslation);
        rotateCases[2].rotated.RotateAxis({1.0f, 1.0f, 0.0f}, angle, includeTranslation);
        for (const RotateCase& c : rotateCases) {
            // The rotation has an identity fourth row and column, so leaving out the translation
            // changes the fourth row alone. Putting the old row back gives the expected matrix.
            Matrix4 expected = start * c.rotation;
            if (!includeTranslation) {
                expected.SetRow(3, start.GetRow(3));
            }
            ExpectMatrixNear(c.rotated, expected, 1e-5f);
        }
    }
}

TEST(Matrix4Test, ScaleAndTranslate) {
    const Matrix4 start = SampleAffine();
    Matrix4 scale;
    scale._11 = 2.0f;
    scale._22 = 3.0f;
    scale._33 = 4.0f;
    // PostScale works on columns and so scales the translation too: (4, -5, 6) becomes (8, -15,
    // 24). PreScale works on the first three rows and leaves the translation alone.
    Matrix4 post = start;
    post.PostScale(2.0f, 3.0f, 4.0f);
    Matrix4 pre = start;
    pre.PreScale(2.0f, 3.0f, 4.0f);
    ExpectMatrixNear(post, start * scale, 1e-6f);
    ExpectMatrixNear(pre, scale * start, 1e-6f);

    Matrix4 homogeneous = Translation(1.0f, 2.0f, 3.0f);
    // Translate adds the offset times _44, as a product with a translation matrix on the left
    // would: 1 + 2 x 1 = 3.
    homogeneous._44 = 2.0f;
    homogeneous.Translate({1.0f, 1.0f, 1.0f});
    ExpectVectorNear(homogeneous.GetRow(3), {3.0f, 4.0f, 5.0f}, 0.0f);
}

// Row 2 is forward, row 1 is up, and row 0 is up cross forward. The main axis is normalised and
// kept, and the hint is bent to fit it. When the hint is parallel to it, a fixed direction
// replaces the hint, and a second one is used if that is parallel as well.
TEST(Matrix4Test, AxesFromForwardAndUpWithFallbacks) {
    struct Case {
        bool fromForward;
        Vector3 axis;
        Vector3 hint;
        Vector3 row0;
        Vector3 row1;
        Vector3 row2;
    };
    const Case cases[] = {
        // The hint is made perpendicular to forward.
        {true, {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 1.0f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Hint along forward: (0, 1, 0) is used.
        {true, {1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        // Forward along (0, 1, 0) too: (0, 0, 1).
        {true, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {false,
         {0.0f, 2.0f, 0.0f},
         {1.0f, 0.0f, 1.0f},
         {0.7071068f, 0, -0.7071068f},
         {0, 1, 0},
         {0.7071068f, 0, 0.7071068f}},
        // Hint along up: (0, 0, 1); up along (0, 0, 1) as well: (0, 1, 0).
        {false, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {false, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 5.0f}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        for (bool clearRest : {false, true}) {
            // The values outside the axes are all distinct, and _44 starts at 0, so the checks
            // show which are kept, cleared or set.
            Matrix4 m(0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 8, 9, 10, 0);
            if (c.fromForward) {
                m.SetAxesFromForward(c.axis, c.hint, clearRest);
            } else {
                m.SetAxesFromUp(c.axis, c.hint, clearRest);
            }
            ExpectVectorNear(m.GetRow(0), c.row0, 1e-6f);
            ExpectVectorNear(m.GetRow(1), c.row1, 1e-6f);
            ExpectVectorNear(m.GetRow(2), c.row2, 1e-6f);
            ExpectRotationAxes(m, 1e-6f);
            EXPECT_EQ(m._44, 1.0f);
            // The two setters differ: SetAxesFromUp clears the fourth column in both modes,
            // SetAxesFromForward only with clearRest. The fourth row is kept by both unless
            // clearRest is set, and _44 becomes 1 in each case.
            const bool keepsColumn = c.fromForward && !clearRest;
            EXPECT_EQ(m._14, keepsColumn ? 5.0f : 0.0f);
            EXPECT_EQ(m._34, keepsColumn ? 7.0f : 0.0f);
            EXPECT_EQ(m.GetRow(3), clearRest ? Vector3{} : (Vector3{8.0f, 9.0f, 10.0f}));
        }
    }
}

TEST(WorldConstantsTest, Values) {
    EXPECT_EQ(SeaFloorHeight(), -1200.0f);
    EXPECT_EQ(WaterSurfaceHeight(), 0.0f);
    EXPECT_EQ(WorldRadius(), 30000.0f);
}

} // namespace
