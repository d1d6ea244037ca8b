#pragma once

#include "models/BoundingBox.h"
#include "services/math/Vector3.h"

class CollisionQuery;
struct Matrix4;

// A collision shape: a triangle mesh or a convex shape. Shapes live in their own space; a
// `ShapeInstance` places one in the world, and pairs are tested through a `CollisionQuery`.
class CollisionShape {
public:
    enum Kind { TriangleMesh = 1, Convex = 3 };

    explicit CollisionShape(int kind) : kind_(kind) {}
    virtual ~CollisionShape() = default;
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;

    int GetKind() const { return kind_; }
    // The box of the shape under the matrix; in its own space when the matrix is null. An empty
    // shape gives an empty box.
    virtual CentredBox GetBounds(const Matrix4* matrix) const = 0;
    // Whether this shape (the query's first) and the other (its second) overlap, placed as the
    // query's matrices place them. A triangle mesh is always the first shape against a convex one.
    virtual bool Intersect(const CollisionShape& other, CollisionQuery& query) const = 0;

private:
    int kind_;
};

// A convex shape, known by its support mapping; every test between two convex shapes is a GJK
// iteration over the process's one `GjkSolver`.
class ConvexShape : public CollisionShape {
public:
    // Steps after which an undecided iteration ends.
    static constexpr int kMaxSteps = 1000;
    // Distance within which the contact iteration counts two shapes as touching (and its
    // relative accuracy).
    static constexpr float kTouchDistance = 0.001f;

    ConvexShape() : CollisionShape(Convex) {}

    // Without a matrix: the support points along the six axes. With a matrix M: on each world
    // axis k, the support points along plus and minus the k-th column of M's rotation,
    // transformed by M.
    CentredBox GetBounds(const Matrix4* matrix) const override;
    // Overlap by GJK (kind 0 and 2), with closest points (kind 1) or the contact (kind 3). Only
    // another convex shape can be the second; anything else answers false.
    bool Intersect(const CollisionShape& other, CollisionQuery& query) const override;

    // The point of the shape farthest along the direction, in the shape's own space.
    virtual Vector3 Support(const Vector3& direction) const = 0;
    // The GJK distance iteration: closest points of both shapes (own spaces, into the query's
    // first and second point) and their difference in the world as the separation vector.
    // Always true.
    virtual bool ComputeContact(const ConvexShape& other, CollisionQuery& query) const;

private:
    // The overlap iteration; with closest points, the subset's combinations of the support
    // points are stored on overlap.
    bool Overlaps(const ConvexShape& other, CollisionQuery& query, bool closestPoints) const;
};
