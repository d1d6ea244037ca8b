/*
 * Tests pairs of convex shapes for overlap or contact with the GJK method, and bounds a convex
 * shape through its support points. Intersect picks the test from the query's kind. Both tests
 * work in the first shape's space and search the difference first minus second for the point
 * nearest the origin, with the other shape's points brought over by query.Relative(). They use the
 * one GjkSolver instance, so a test must finish with it before another resets it.
 */
#include "models/CollisionShape.h"

#include "models/CollisionQuery.h"
#include "models/GjkSolver.h"
#include "services/math/Matrix4.h"

#include <cmath>

namespace {

// d x the transpose of m's rotation: a direction of the first shape's space turned into the
// space that m maps from.
Vector3 TurnBack(const Vector3& d, const Matrix4& m) {
    // The dot product of v with a point turned by m equals that of this turned-back v with the
    // unturned point. The support point can therefore be found in the shape's own space, without
    // inverting m.
    return Vector3{d.x * m._11 + d.y * m._12 + d.z * m._13, d.x * m._21 + d.y * m._22 + d.z * m._23,
                   d.x * m._31 + d.y * m._32 + d.z * m._33};
}

// The other shape's support point along v (in the first shape's space), in its own space.
Vector3 OtherSupport(const ConvexShape& other, const Vector3& v, const Matrix4& relative) {
    return other.Support(TurnBack(v, relative));
}

float Component(const Vector3& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

} // namespace

CentredBox ConvexShape::GetBounds(const Matrix4* matrix) const {
    if (matrix == nullptr) {
        const Vector3 min{Support({-1.0f, 0.0f, 0.0f}).x, Support({0.0f, -1.0f, 0.0f}).y,
                          Support({0.0f, 0.0f, -1.0f}).z};
        const Vector3 max{Support({1.0f, 0.0f, 0.0f}).x, Support({0.0f, 1.0f, 0.0f}).y,
                          Support({0.0f, 0.0f, 1.0f}).z};
        return BoxFromCorners(min, max);
    }
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        // World coordinate k of a point is its dot product with column k plus the translation, so
        // the column is the direction in which that coordinate grows. If column 0 is (0, -1, 0), a
        // shape with y from 1 to 3 gets world x from -3 to -1, before translation.
        const Vector3 column{(*matrix)(0, k), (*matrix)(1, k), (*matrix)(2, k)};
        Vector3 low;
        Vector3 high;
        TransformPoint(low, Support(-column), *matrix);
        TransformPoint(high, Support(column), *matrix);
        min[k] = Component(low, k);
        max[k] = Component(high, k);
    }
    return BoxFromCorners({min[0], min[1], min[2]}, {max[0], max[1], max[2]});
}

bool ConvexShape::Intersect(const CollisionShape& other, CollisionQuery& query) const {
    if (other.GetKind() != Convex) {
        return false;
    }
    const auto& convex = static_cast<const ConvexShape&>(other);
    switch (query.GetKind()) {
    case CollisionQuery::OverlapWithClosestPoints:
        // Contact returns true even for shapes that are apart, so its callers read the separation;
        // the overlap kinds answer through the result.
        return Overlaps(convex, query, true);
    case CollisionQuery::Contact:
        return ComputeContact(convex, query);
    default:
        break;
    }
    if (!Overlaps(convex, query, false)) {
        return false;
    }
    if (query.GetKind() == CollisionQuery::OverlapRecordingShapes) {
        query.firstShape = this;
        query.secondShape = &other;
    }
    return true;
}

bool ConvexShape::Overlaps(const ConvexShape& other, CollisionQuery& query,
                           bool closestPoints) const {
    GjkSolver& solver = GjkSolver::Instance();
    const Matrix4& relative = query.Relative();
    // A reference to the caller's direction: the search starts from the value left by the previous
    // test and leaves its last one for the next.
    Vector3& v = query.SearchDirection();
    solver.Reset();
    for (int step = 0; step < kMaxSteps; ++step) {
        const Vector3 q = OtherSupport(other, v, relative);
        Vector3 a;
        TransformPoint(a, q, relative);
        const Vector3 b = Support(-v);
        // w is the point of the difference that lies furthest against v. If even its dot product
        // with v is positive, a plane separates the shapes: with v along x, the first from 3 to 5
        // and the second from 0 to 1, w.x is 3 - 1 = 2.
        const Vector3 w = b - a;
        query.firstPoint = b;
        query.secondPoint = q;
        if (Dot(w, v) > 0.0f) {
            return false;
        }
        // A rejected point means no overlap here, while ComputeContact merely stops and uses what
        // it has.
        if (!solver.AddPoint(w, b, q)) {
            return false;
        }
        if (!solver.ClosestPoint(v)) {
            // No subset of the new simplex passes the determinant threshold: the origin lies on
            // (or within rounding of) a face of the old one. The iteration cannot come nearer
            // than the last v, so the shapes touch when that is within the contact tolerance.
            if (v.LengthSquared() > kTouchDistance * kTouchDistance) {
                return false;
            }
            break;
        }
        // A full simplex encloses the origin, and a squared length of 1e-10 means v is within
        // 0.00001 of it. Using up kMaxSteps also leaves the loop and reports overlap.
        if (solver.FullSimplex() || v.LengthSquared() <= 1e-10f) {
            break;
        }
    }
    if (closestPoints) {
        solver.ClosestPoints(query.firstPoint, query.secondPoint);
    }
    return true;
}

bool ConvexShape::ComputeContact(const ConvexShape& other, CollisionQuery& query) const {
    GjkSolver& solver = GjkSolver::Instance();
    const Matrix4& relative = query.Relative();
    const Vector3 zero;
    // Any point of each shape will do as a start, so the query's stored search direction is
    // neither used nor changed.
    Vector3 p = Support(zero);
    Vector3 q = other.Support(zero);
    Vector3 qPlaced;
    TransformPoint(qPlaced, q, relative);
    Vector3 v = p - qPlaced;
    solver.Reset();
    float lowerBound = 0.0f;
    for (int step = 0; step < kMaxSteps && v.Length() > kTouchDistance; ++step) {
        const Vector3 b = Support(-v);
        const Vector3 otherPoint = OtherSupport(other, v, relative);
        Vector3 a;
        TransformPoint(a, otherPoint, relative);
        const Vector3 w = b - a;
        const float length = v.Length();
        // The distance lies between this bound and the length of v. A later step can give a weaker
        // bound, so the largest is kept; the loop ends once the gap is small relative to the
        // length, or when w is already in the simplex and brings no progress.
        lowerBound = std::fmax(lowerBound, Dot(w, v) / length);
        if (length - lowerBound <= kTouchDistance * length || solver.Contains(w)) {
            break;
        }
        if (!solver.AddPoint(w, b, otherPoint) || !solver.ClosestPoint(v) || solver.FullSimplex()) {
            break;
        }
    }
    solver.ClosestPoints(p, q);
    query.firstPoint = p;
    query.secondPoint = q;
    // p and q lie in different spaces, so each goes through its own world matrix before they are
    // subtracted; a null matrix means the point is already in world space. Closest points at x 3
    // and x 1 give a separation of 2 along x, pointing from the second shape to the first.
    Vector3 firstWorld = p;
    Vector3 secondWorld = q;
    if (query.First() != nullptr) {
        TransformPoint(firstWorld, p, *query.First());
    }
    if (query.Second() != nullptr) {
        TransformPoint(secondWorld, q, *query.Second());
    }
    query.separation = firstWorld - secondWorld;
    return true;
}
