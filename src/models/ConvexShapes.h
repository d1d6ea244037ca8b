#pragma once

#include "models/CollisionShape.h"

#include <cstdint>

// The convex shapes: a box about its origin, a cloud of indexed points, and a triangle of a
// mesh's points.

// A box of the given half extents about the shape's origin (an actor body's box is 0.5 on each
// axis).
class BoxShape : public ConvexShape {
public:
    explicit BoxShape(const Vector3& halfExtents) : halfExtents_(halfExtents) {}

    // The corner (±hx, ±hy, ±hz) with the sign of each component; a zero component gives +.
    Vector3 Support(const Vector3& direction) const override;

    const Vector3& HalfExtents() const { return halfExtents_; }

private:
    Vector3 halfExtents_;
};

// Points read through a source {first point, stride in bytes} at a list of 16-bit indices.
// Neither the points nor the index list are owned; both must outlive the shape, and may change
// between tests.
class PointCloudShape : public ConvexShape {
public:
    PointCloudShape(const void* points, uint32_t stride, const uint16_t* indices, uint32_t count)
        : points_(static_cast<const uint8_t*>(points)), stride_(stride), indices_(indices),
          count_(count) {}

    // The indexed point with the largest dot product with the direction, the first in index
    // order among equals; the origin when the cloud has no point.
    Vector3 Support(const Vector3& direction) const override;

    uint32_t Count() const { return count_; }
    // The point at position i of the index list.
    Vector3 Point(uint32_t i) const;

protected:
    const uint8_t* points_;
    uint32_t stride_;
    const uint16_t* indices_;
    uint32_t count_;
};

// Three indices into a mesh's points, with its face normal.
class TriangleShape : public PointCloudShape {
public:
    TriangleShape(const void* points, uint32_t stride, uint16_t a, uint16_t b, uint16_t c);

    // normalise((q - p) x (r - p)) of its points p, q, r, computed on first use and kept.
    const Vector3& Normal() const;
    // The convex contact, whose separation vector then becomes minus the face normal (turned by
    // the first matrix's rotation and normalised when the query has one).
    bool ComputeContact(const ConvexShape& other, CollisionQuery& query) const override;

private:
    uint16_t corners_[3];
    mutable Vector3 normal_;
    mutable bool normalKnown_ = false;
};
