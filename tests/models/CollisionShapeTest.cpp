/*
 * Runs convex shapes through collision queries and compares the answers with results that can be
 * worked out by hand or by brute force. A shape answers support queries, meaning its farthest
 * point along a direction; an instance pairs it with a matrix, and a query holds two matrices, the
 * kind of answer wanted and a search direction that the caller owns. The search updates that
 * direction, so reusing the variable lets one test influence the next, and the tests share it or
 * start afresh on purpose. Expected values keep clear of borderline placements, where rounding
 * alone would decide, or accept either answer there.
 */
#include "models/CollisionQuery.h"
#include "models/ConvexShapes.h"
#include "models/GjkSolver.h"
#include "models/ShapeInstance.h"
#include "models/CollisionTestSupport.h"
#include "services/math/MathExpect.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace collision_test;

// Half extents, so the box is 1 wide: its faces lie 0.5 from the centre and its corners sqrt(3 *
// 0.25) = 0.866. The distances chosen in the tests below depend on these two numbers.
const Vector3 kUnitHalf{0.5f, 0.5f, 0.5f};

// Rotations that leave a unit box's extent along the line of centres anywhere between its
// half width and its half diagonal.
struct Rotation {
    // Need not have unit length, since Placement normalises it, but it must not be zero.
    Vector3 axis;
    // In radians: 0.785398 is an eighth of a turn, which brings a unit box's edge to 0.7071 from
    // the centre.
    float angle;
};
const Rotation kRotations[] = {
    {{0.0f, 0.0f, 1.0f}, 0.0f},    {{0.0f, 0.0f, 1.0f}, 0.785398f}, {{1.0f, 1.0f, 0.0f}, 0.6f},
    {{1.0f, 2.0f, 3.0f}, 1.1f},    {{-1.0f, 0.5f, 0.2f}, 2.5f},     {{0.0f, 1.0f, 0.0f}, 1.5708f},
    {{1.0f, 1.0f, 1.0f}, 0.9553f},
};

// Overlap of two boxes --------------------------------------------------------------------------

TEST(CollisionShapeTest, AxisAlignedUnitBoxesOverlapWithinOneUnit) {
    const BoxShape box(kUnitHalf);
    struct Case {
        Vector3 offset;
        bool overlap;
    };
    // Unrotated boxes overlap when the offset is below 1 on each axis, whatever the distance
    // between centres: 0.9 on three axes is 1.56 apart yet overlaps, while 1.1 on y alone
    // separates. No case uses exactly 1, where the faces merely touch.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},  {{0.9f, 0.0f, 0.0f}, true},   {{1.1f, 0.0f, 0.0f}, false},
        {{0.0f, -0.9f, 0.0f}, true}, {{0.0f, 0.0f, 1.1f}, false},  {{0.9f, 0.9f, 0.9f}, true},
        {{0.9f, 1.1f, 0.0f}, false}, {{-3.0f, 2.0f, 5.0f}, false},
    };
    // Both boxes are moved away from the origin together, so an answer that used one placement
    // instead of the relative one would show up.
    const Matrix4 first = Translation({10.0f, -4.0f, 2.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
        const Matrix4 second = Translation(Vector3{10.0f, -4.0f, 2.0f} + c.offset);
        const ShapeInstance a(&box, &first);
        const ShapeInstance b(&box, &second);
        Vector3 direction;
        EXPECT_EQ(a.Intersects(b, &direction), c.overlap);
        // A second direction, so the swapped test searches from its own start and not from what
        // the first one left behind.
        Vector3 reverse;
        EXPECT_EQ(b.Intersects(a, &reverse), c.overlap);
    }
}

TEST(CollisionShapeTest, RotatedUnitBoxesOverlapOnlyWhenTheirCentresAllowIt) {
    // Whatever the rotations, centres closer than 1 (the sum of the inner radii) overlap and
    // centres farther than 1.732 (the sum of the half diagonals) do not.
    const BoxShape box(kUnitHalf);
    const Vector3 directions[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {-1.0f, 2.0f, 0.5f}};
    for (const Rotation& ra : kRotations) {
        for (const Rotation& rb : kRotations) {
            // Copied, because normalising works in place and the table is const.
            for (Vector3 d : directions) {
                d.Normalize();
                // The gap between 0.95 and 1.75 is deliberate: from 1 to 1.732 the answer depends
                // on the rotations. With no distance in that range, distance < 1 is the full
                // expected answer; adding 1.2, say, would break it.
                for (float distance : {0.0f, 0.5f, 0.95f, 1.75f, 2.5f}) {
                    SCOPED_TRACE(testing::Message()
                                 << ra.angle << " " << rb.angle << " " << d.x << " " << distance);
                    const Matrix4 first = Placement(ra.axis, ra.angle, {1.0f, 2.0f, 3.0f});
                    // The translation follows the rotation, so the centres stay exactly the chosen
                    // distance apart however the boxes are turned.
                    const Matrix4 second =
                        Placement(rb.axis, rb.angle, Vector3{1.0f, 2.0f, 3.0f} + d * distance);
                    Vector3 direction;
                    EXPECT_EQ(ShapeInstance(&box, &first)
                                  .Intersects(ShapeInstance(&box, &second), &direction),
                              distance < 1.0f);
                }
            }
        }
    }
}

TEST(CollisionShapeTest, BoxAgainstPointCloud) {
    // A unit tetrahedron-like cloud with a repeated point and indices out of order.
    const Vector3 points[] = {{0.0f, 0.0f, 0.0f},
                              {2.0f, 0.0f, 0.0f},
                              {0.0f, 2.0f, 0.0f},
                              {0.0f, 0.0f, 2.0f},
                              {2.0f, 0.0f, 0.0f}};
    // Points 1 and 4 are the same place, so two entries tie whenever that corner is the farthest.
    const uint16_t indices[] = {3, 1, 0, 4, 2};
    // The second argument is the step in bytes from one point to the next, and the last is the
    // number of indices.
    const PointCloudShape cloud(points, sizeof(Vector3), indices, 5);
    const BoxShape box(kUnitHalf);
    struct Case {
        const char* what;
        Vector3 centre;
        bool overlap;
    };
    // The cloud's hull is x, y, z >= 0 with x + y + z <= 2. A box centred at 1.2 on each axis has
    // its nearest corner at 0.7, sum 2.1, so it misses; at 0.9 the corner is at 0.4, sum 1.2, and
    // it overlaps. At x = -0.6 the box ends at -0.1, short of the hull.
    const Case cases[] = {
        {"at the corner", {0.0f, 0.0f, 0.0f}, true},
        {"inside", {0.5f, 0.5f, 0.5f}, true},
        {"past the slanted face", {1.2f, 1.2f, 1.2f}, false},
        {"just inside the slanted face", {0.9f, 0.9f, 0.9f}, true},
        {"behind the corner", {-0.6f, 0.0f, 0.0f}, false},
        {"beyond the far point", {3.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix4 placement = Translation(c.centre);
        Vector3 direction;
        // The null matrix leaves the cloud in its own space, so the box centres above can be read
        // directly against its points.
        EXPECT_EQ(
            ShapeInstance(&box, &placement).Intersects(ShapeInstance(&cloud, nullptr), &direction),
            c.overlap);
    }
}

TEST(CollisionShapeTest, SupportPointsFollowTheSignsAndTheFirstOfEquals) {
    const BoxShape box({1.0f, 2.0f, 3.0f});
    // The zero in y picks the positive side, giving 2. The result is a corner even when a whole
    // edge or face is equally far.
    ExpectVectorNear(box.Support({-1.0f, 0.0f, 2.0f}), Vector3{-1.0f, 2.0f, 3.0f}, 0.0f);
    // Negative zero counts as zero too, so the choice has to come from a comparison and not from
    // the sign bit.
    ExpectVectorNear(box.Support({0.0f, -0.0f, -1.0f}), Vector3{1.0f, 2.0f, -3.0f}, 0.0f);
    const Vector3 points[] = {{1.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 0.0f}, {1.0f, -5.0f, 0.0f}};
    // Reversed, so that first in index order and first in the array are different points and a tie
    // shows which one decides.
    const uint16_t indices[] = {2, 1, 0};
    const PointCloudShape cloud(points, sizeof(Vector3), indices, 3);
    // All three tie along x: the first in index order wins.
    ExpectVectorNear(cloud.Support({1.0f, 0.0f, 0.0f}), points[2], 0.0f);
    // Here there is no tie: the products are -5, 5 and 0, so a later index must replace the first.
    ExpectVectorNear(cloud.Support({0.0f, 1.0f, 0.0f}), points[1], 0.0f);
}

// Bounds ---------------------------------------------------------------------------------------

TEST(CollisionShapeTest, BoundsUnderAMatrixAreThoseOfTheTransformedCorners) {
    const Vector3 half{0.5f, 1.0f, 2.0f};
    const BoxShape box(half);
    const Vector3 points[] = {
        {0.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, {-1.0f, 2.0f, 4.0f}, {0.5f, -2.0f, 1.0f}};
    const uint16_t indices[] = {0, 1, 2, 3};
    const PointCloudShape cloud(points, sizeof(Vector3), indices, 4);
    std::vector<Vector3> corners;
    // Each bit of i picks the sign on one axis: i = 5 sets bits 0 and 2 and gives (0.5, -1, 2).
    for (int i = 0; i < 8; ++i) {
        corners.push_back(
            {(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
    }
    struct Shape {
        const ConvexShape* shape;
        std::vector<Vector3> points;
    };
    const Shape shapes[] = {{&box, corners}, {&cloud, {points, points + 4}}};
    for (const Rotation& r : kRotations) {
        Matrix4 m = Placement(r.axis, r.angle, {5.0f, -1.0f, 2.0f});
        // Unequal scales, so bounds that assume a rigid placement come out the wrong size.
        m.PreScale(2.0f, 1.0f, 0.5f);
        for (const Shape& s : shapes) {
            SCOPED_TRACE(r.angle);
            // The reference answer: grown point by point from the placed points. For the cloud
            // this is enough, because the extremes of a convex hull lie at its points.
            BoundingBox brute;
            for (const Vector3& p : s.points) {
                Vector3 placed;
                TransformPoint(placed, p, m);
                brute.Extend(placed);
            }
            const CentredBox bounds = s.shape->GetBounds(&m);
            // Both ends are compared, so bounds that are too loose fail just as bounds that cut a
            // corner do.
            ExpectVectorNear(bounds.centre - bounds.halfExtents, brute.min, 1e-4f);
            ExpectVectorNear(bounds.centre + bounds.halfExtents, brute.max, 1e-4f);
        }
    }
    // Without a matrix the bounds are in the cloud's own space. Centre (1, 0, 2) and half extents
    // (2, 2, 2) are exact in float, hence the zero tolerance.
    const CentredBox own = cloud.GetBounds(nullptr);
    ExpectVectorNear(own.centre - own.halfExtents, Vector3{-1.0f, -2.0f, 0.0f}, 0.0f);
    ExpectVectorNear(own.centre + own.halfExtents, Vector3{3.0f, 2.0f, 4.0f}, 0.0f);
}

// The iteration ---------------------------------------------------------------------------------

TEST(CollisionShapeTest, DegenerateShapesEndWithinTheStepLimit) {
    const BoxShape point({0.0f, 0.0f, 0.0f});
    const BoxShape flat({1.0f, 1.0f, 0.0f});
    const BoxShape unit(kUnitHalf);
    const Vector3 same[] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    const Vector3 line[] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad component per point, each on a different axis. A product with NaN is NaN even for a
    // zero direction component, and comparisons such as less-than are then false, so a loop that
    // waits for one to succeed would not end.
    const Vector3 broken[] = {{nan, 0.0f, 0.0f}, {0.0f, nan, 0.0f}, {1.0f, 1.0f, nan}};
    const uint16_t indices[] = {0, 1, 2};
    const PointCloudShape sameCloud(same, sizeof(Vector3), indices, 3);
    const PointCloudShape lineCloud(line, sizeof(Vector3), indices, 3);
    const PointCloudShape brokenCloud(broken, sizeof(Vector3), indices, 3);
    // The arrays are valid and the count is zero, so it is the count that makes this cloud empty.
    const PointCloudShape emptyCloud(same, sizeof(Vector3), indices, 0);
    struct Case {
        const char* what;
        const ConvexShape* a;
        const ConvexShape* b;
        Vector3 offset;
        // Use -1 where rounding or NaN decides: the flat square lies exactly in the box's lower
        // face, at z = 0.5 - 0.5 = 0. Such cases still check the step limit.
        int expected; // 1 overlap, 0 apart, -1 either
    };
    const Case cases[] = {
        {"two points in one place", &point, &point, {0.0f, 0.0f, 0.0f}, 1},
        {"two points apart", &point, &point, {0.0f, 1.0f, 0.0f}, 0},
        {"two flat squares in one plane", &flat, &flat, {0.5f, 0.5f, 0.0f}, 1},
        {"a flat square touching a box face", &flat, &unit, {0.0f, 0.0f, 0.5f}, -1},
        {"a cloud of one repeated point inside a box", &sameCloud, &unit, {1.0f, 1.0f, 1.0f}, 1},
        {"a line through a box", &lineCloud, &unit, {0.0f, 0.0f, 0.0f}, 1},
        {"a line beside a box", &lineCloud, &unit, {0.0f, 2.0f, 0.0f}, 0},
        {"a line along a flat square", &lineCloud, &flat, {0.0f, 0.0f, 0.0f}, 1},
        {"a cloud without points", &emptyCloud, &unit, {3.0f, 0.0f, 0.0f}, 0},
        {"points that are not numbers", &brokenCloud, &unit, {0.0f, 0.0f, 0.0f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wrapped anew for each case, so both counters start at zero.
        const CountingShape a(*c.a);
        const CountingShape b(*c.b);
        const Matrix4 second = Translation(c.offset);
        Vector3 direction;
        CollisionQuery query(CollisionQuery::Overlap, nullptr, &second, &direction);
        const bool overlap = a.Intersect(b, query);
        // Support calls stand in for steps, which the search does not report.
        EXPECT_LE(a.calls, ConvexShape::kMaxSteps);
        EXPECT_LE(b.calls, ConvexShape::kMaxSteps);
        if (c.expected >= 0) {
            EXPECT_EQ(overlap, c.expected == 1);
        }
        // Starts from the direction the overlap test has just left, whatever that is after
        // degenerate input.
        CollisionQuery contact(CollisionQuery::Contact, nullptr, &second, &direction);
        // Just this counter is cleared, since b's calls are not checked again.
        a.calls = 0;
        // A contact query returns true for separated shapes as well, so its result must not be
        // read as an overlap.
        EXPECT_TRUE(a.Intersect(b, contact));
        // Contact is allowed one support call more than the overlap test.
        EXPECT_LE(a.calls, ConvexShape::kMaxSteps + 1);
    }
}

TEST(CollisionShapeTest, TheSearchDirectionCarriesFromOneTestToTheNext) {
    const BoxShape box(kUnitHalf);
    const Matrix4 far = Translation({5.0f, 0.0f, 0.0f});
    const ShapeInstance a(&box, nullptr);
    const ShapeInstance b(&box, &far);
    Vector3 direction;
    EXPECT_FALSE(a.Intersects(b, &direction));
    // Left pointing from the second box toward the first: the next test starts from it and
    // decides at its first step.
    EXPECT_LT(direction.x, 0.0f);
    const Vector3 left = direction;
    // The same box behind a counter, so the repeat differs from the first test in nothing but its
    // starting direction.
    const CountingShape counting(box);
    const ShapeInstance c(&counting, nullptr);
    EXPECT_FALSE(c.Intersects(b, &direction));
    EXPECT_EQ(counting.calls, 1);
    // A test that decides at once must leave the direction as it found it, or resting shapes would
    // lose their head start.
    EXPECT_EQ(direction, left);
}

TEST(CollisionShapeTest, OverlapRecordsTheShapesAndTheClosestPointsWhenAsked) {
    const BoxShape a(kUnitHalf);
    const BoxShape b({0.25f, 0.25f, 0.25f});
    const Matrix4 first = Placement({0.0f, 1.0f, 0.0f}, 0.4f, {1.0f, 0.0f, 0.0f});
    // Surely overlapping: the second centre is (0.5, 0.3, 0) from the first, about 0.46, 0.3 and
    // 0.2 along the turned box's axes, all under its half extent of 0.5.
    const Matrix4 second = Placement({1.0f, 0.0f, 1.0f}, 1.0f, {1.5f, 0.3f, 0.0f});
    Vector3 direction;
    CollisionQuery recording(CollisionQuery::OverlapRecordingShapes, &first, &second, &direction);
    // Asserted and not just expected, because the fields read next are meant for the case of
    // overlap.
    ASSERT_TRUE(a.Intersect(b, recording));
    EXPECT_EQ(recording.firstShape, &a);
    EXPECT_EQ(recording.secondShape, &b);

    CollisionQuery closest(CollisionQuery::OverlapWithClosestPoints, &first, &second, &direction);
    ASSERT_TRUE(a.Intersect(b, closest));
    // The two closest points, each in its own shape's space, meet in the world.
    Vector3 p;
    Vector3 q;
    TransformPoint(p, closest.firstPoint, first);
    TransformPoint(q, closest.secondPoint, second);
    ExpectVectorNear(p, q, 1e-3f);
}

// Contact ---------------------------------------------------------------------------------------

TEST(CollisionShapeTest, ContactOfSeparatedBoxesGivesTheirWitnessPointsAndDistance) {
    const BoxShape box(kUnitHalf);
    struct Case {
        const char* what;
        Matrix4 second;
        Vector3 firstPoint; // In the first box's space (-1 means any value on that axis).
        // Runs from the second shape's witness to the first's, in world space, so it is negative
        // when the second box lies on the positive side.
        Vector3 separation;
    };
    // Facing faces at x = 0.5 and 2.5 give -2. The turned box reaches back to 3 - 0.7071 = 2.2929,
    // which gives -1.7929. Where a face or an edge is parallel to a face, many pairs are equally
    // close, so those axes are left open with -1, a value no point of the box can have.
    const Case cases[] = {
        {"face to face along x",
         Translation({3.0f, 0.0f, 0.0f}),
         {0.5f, -1.0f, -1.0f},
         {-2.0f, 0.0f, 0.0f}},
        {"face to face along -z",
         Translation({0.0f, 0.0f, -4.0f}),
         {-1.0f, -1.0f, -0.5f},
         {0.0f, 0.0f, 3.0f}},
        {"corner to corner",
         Translation({3.0f, 3.0f, 3.0f}),
         {0.5f, 0.5f, 0.5f},
         {-2.0f, -2.0f, -2.0f}},
        {"a turned box's edge to a face",
         Placement({0.0f, 0.0f, 1.0f}, 0.785398f, {3.0f, 0.0f, 0.0f}),
         {0.5f, -1.0f, -1.0f},
         {-(3.0f - 0.7071068f - 0.5f), 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix4 first = Translation({-2.0f, 1.0f, 0.0f});
        // The shared shift is multiplied on the right and so applied last. It cancels in the
        // relative placement, and being a pure translation it leaves the separation's axes
        // unchanged.
        const Matrix4 second = c.second * Translation({-2.0f, 1.0f, 0.0f});
        Vector3 direction;
        CollisionQuery query(CollisionQuery::Contact, &first, &second, &direction);
        EXPECT_TRUE(box.Intersect(box, query));
        ExpectVectorNear(query.separation, c.separation, 2e-3f);
        // Walks x, y and z as an array, which relies on the three floats lying next to each other
        // in Vector3.
        const float* expected = &c.firstPoint.x;
        const float* actual = &query.firstPoint.x;
        for (int k = 0; k < 3; ++k) {
            if (expected[k] != -1.0f) {
                EXPECT_NEAR(actual[k], expected[k], 2e-3f) << "axis " << k;
            }
        }
        // The second witness, placed in the world, lies the separation away from the first.
        Vector3 p;
        Vector3 q;
        TransformPoint(p, query.firstPoint, first);
        TransformPoint(q, query.secondPoint, second);
        // Tighter than the 2e-3 above: the search may stop slightly off the ideal points, but the
        // points and the separation it reports must agree with each other.
        ExpectVectorNear(p - q, query.separation, 1e-4f);
    }
}

TEST(CollisionShapeTest, TriangleContactGivesItsTurnedFaceNormal) {
    const Vector3 points[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const TriangleShape triangle(points, sizeof(Vector3), 0, 1, 2);
    // The cross product of the edges (1, 0, 0) and (0, 1, 0). Swapping two indices would flip it,
    // and with it the separations expected below.
    ExpectVectorNear(triangle.Normal(), Vector3{0.0f, 0.0f, 1.0f}, 0.0f);
    const BoxShape box(kUnitHalf);
    const Matrix4 second = Translation({0.2f, 0.2f, 3.0f});
    Vector3 direction;
    {
        CollisionQuery query(CollisionQuery::Contact, nullptr, &second, &direction);
        EXPECT_TRUE(triangle.Intersect(box, query));
        // For a triangle the separation is the negated unit normal and not the gap: the box starts
        // at z = 2.5, yet the length is 1.
        ExpectVectorNear(query.separation, Vector3{0.0f, 0.0f, -1.0f}, 0.0f);
    }
    Matrix4 first = Placement({1.0f, 0.0f, 0.0f}, 1.5707964f, {4.0f, 0.0f, 0.0f});
    // Would stretch the turned normal to length 3 if the result were not normalised.
    first.PreScale(3.0f, 3.0f, 3.0f);
    CollisionQuery query(CollisionQuery::Contact, &first, &second, &direction);
    EXPECT_TRUE(triangle.Intersect(box, query));
    Vector3 turned;
    // Transformed as a vector, so the translation to x = 4 has no effect. Treating a normal this
    // way holds because the scale is uniform; unequal scales would tilt it away from the face.
    TransformVector(turned, Vector3{0.0f, 0.0f, -1.0f}, first);
    turned.Normalize();
    ExpectVectorNear(query.separation, turned, 1e-5f);
    EXPECT_NEAR(query.separation.Length(), 1.0f, 1e-5f);
}

// Queries and instances -------------------------------------------------------------------------

TEST(CollisionShapeTest, QueryMatricesFollowTheNullRules) {
    const Matrix4 a = Placement({0.0f, 1.0f, 0.0f}, 0.7f, {1.0f, 2.0f, 3.0f});
    const Matrix4 b = Placement({1.0f, 0.0f, 0.0f}, -0.3f, {-4.0f, 0.0f, 1.0f});
    struct Case {
        const char* what;
        const Matrix4* first;
        const Matrix4* second;
        Matrix4 relative;
        Matrix4 inverse;
    };
    // A null matrix counts as identity. Relative takes a point of the second shape to the world
    // and then into the first's space, so b comes before a.Inverse(); RelativeInverse goes the
    // other way.
    const Case cases[] = {
        {"both", &a, &b, b * a.Inverse(), a * b.Inverse()},
        {"no first", nullptr, &b, b, b.Inverse()},
        {"no second", &a, nullptr, a.Inverse(), a},
        {"neither", nullptr, nullptr, Matrix4(), Matrix4()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No direction is given, which is enough for reading the matrices.
        CollisionQuery query(CollisionQuery::Overlap, c.first, c.second, nullptr);
        ExpectMatrixNear(query.Relative(), c.relative, 1e-5f);
        ExpectMatrixNear(query.RelativeInverse(), c.inverse, 1e-5f);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // The absolute matrices hold just the 3x3 part. The translation row and the last
                // column are zero, including the corner element that is 1 in the plain matrices.
                const bool rotation = row < 3 && column < 3;
                EXPECT_FLOAT_EQ(query.AbsRelative()(row, column),
                                rotation ? std::fabs(c.relative(row, column)) : 0.0f);
                EXPECT_FLOAT_EQ(query.AbsRelativeInverse()(row, column),
                                rotation ? std::fabs(c.inverse(row, column)) : 0.0f);
            }
        }
    }
    // A given matrix is handed out as it stands, not copied.
    CollisionQuery noFirst(CollisionQuery::Overlap, nullptr, &b, nullptr);
    // Addresses are compared, not values. The caller's matrix must therefore stay alive and
    // unchanged while the query is in use.
    EXPECT_EQ(&noFirst.Relative(), &b);
    CollisionQuery noSecond(CollisionQuery::Overlap, &a, nullptr, nullptr);
    EXPECT_EQ(&noSecond.RelativeInverse(), &a);
}

TEST(CollisionShapeTest, AnOwningInstanceIsPlacedByItsOwnCopy) {
    const BoxShape box(kUnitHalf);
    // Half a unit from the origin box, so they overlap. A further 10 makes it 10.5, well past the
    // limit of 1, so each answer tells which matrix was used.
    Matrix4 given = Translation({0.5f, 0.0f, 0.0f});
    OwningShapeInstance owning(&box, given);
    const ShapeInstance origin(&box, nullptr);
    // Moving the matrix it was given moves nothing; moving its copy does.
    given.Translate({10.0f, 0.0f, 0.0f});
    Vector3 direction;
    EXPECT_TRUE(owning.Intersects(origin, &direction));
    // Equal addresses would mean the instance still depends on the caller's matrix.
    EXPECT_NE(owning.Matrix(), &given);
    owning.OwnMatrix().Translate({10.0f, 0.0f, 0.0f});
    EXPECT_FALSE(owning.Intersects(origin, &direction));
}

} // namespace
