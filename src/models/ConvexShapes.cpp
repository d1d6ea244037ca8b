/*
 * Supplies the support points that the convex tests query, for boxes, indexed point clouds and
 * single triangles. A triangle is a three-point cloud, so it inherits the cloud's search and
 * replaces only the contact's separation vector.
 */
#include "models/ConvexShapes.h"

#include "models/CollisionQuery.h"
#include "services/math/Matrix4.h"

#include <cstring>

Vector3 BoxShape::Support(const Vector3& d) const {
    return Vector3{d.x < 0.0f ? -halfExtents_.x : halfExtents_.x,
                   d.y < 0.0f ? -halfExtents_.y : halfExtents_.y,
                   d.z < 0.0f ? -halfExtents_.z : halfExtents_.z};
}

Vector3 PointCloudShape::Point(uint32_t i) const {
    Vector3 p;
    std::memcpy(&p, points_ + static_cast<size_t>(indices_[i]) * stride_, sizeof(Vector3));
    return p;
}

Vector3 PointCloudShape::Support(const Vector3& d) const {
    Vector3 best;
    float bestDot = 0.0f;
    for (uint32_t i = 0; i < count_; ++i) {
        const Vector3 p = Point(i);
        const float dot = Dot(p, d);
        // The first point always seeds the search, so negative products work: with products -5 and
        // -2 the second point wins, though neither exceeds the initial 0.
        if (i == 0 || dot > bestDot) {
            best = p;
            bestDot = dot;
        }
    }
    return best;
}

// The base stores only the address of corners_, which is filled after the base is built.
TriangleShape::TriangleShape(const void* points, uint32_t stride, uint16_t a, uint16_t b,
                             uint16_t c)
    : PointCloudShape(points, stride, corners_, 3), corners_{a, b, c} {}

const Vector3& TriangleShape::Normal() const {
    if (!normalKnown_) {
        const Vector3 p = Point(0);
        normal_ = Cross(Point(1) - p, Point(2) - p);
        normal_.Normalize();
        normalKnown_ = true;
    }
    return normal_;
}

bool TriangleShape::ComputeContact(const ConvexShape& other, CollisionQuery& query) const {
    // Runs first, because its own separation vector is overwritten below.
    ConvexShape::ComputeContact(other, query);
    query.separation = -Normal();
    if (query.First() != nullptr) {
        TransformVector(query.separation, -Normal(), *query.First());
        query.separation.Normalize();
    }
    return true;
}
