/*
 * Keeps axis-aligned boxes in two forms, corners and centre with half extents, and carries them
 * through matrices. The corner form does so by converting to the centred form and back. Empty
 * boxes are caught before any transform, because their huge marker values would not survive the
 * arithmetic.
 */
#include "models/BoundingBox.h"

#include "services/math/Matrix4.h"

#include <algorithm>
#include <cmath>

bool BoundingBox::IsEmpty() const {
    // The comparison is strict, so a box around a single point, with min equal to max, is not
    // empty.
    return min.x > max.x || min.y > max.y || min.z > max.z;
}

void BoundingBox::Extend(const Vector3& point) {
    min = {std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z)};
}

void BoundingBox::Merge(const BoundingBox& other) {
    min = {std::min(min.x, other.min.x), std::min(min.y, other.min.y),
           std::min(min.z, other.min.z)};
    max = {std::max(max.x, other.max.x), std::max(max.y, other.max.y),
           std::max(max.z, other.max.z)};
}

Vector3 BoundingBox::Centre() const {
    return (min + max) * 0.5f;
}

Vector3 BoundingBox::HalfExtents() const {
    return (max - min) * 0.5f;
}

bool CentredBox::IsEmpty() const {
    return halfExtents.x < 0.0f || halfExtents.y < 0.0f || halfExtents.z < 0.0f;
}

CentredBox BoxFromCorners(const Vector3& min, const Vector3& max) {
    CentredBox box;
    box.centre = min * 0.5f + max * 0.5f;
    // For the empty corners this is -FLT_MAX / 2 - FLT_MAX / 2 = -FLT_MAX, while subtracting first
    // would overflow to infinity.
    box.halfExtents = max * 0.5f - min * 0.5f;
    return box;
}

CentredBox BoxBoundsUnderMatrix(const CentredBox& box, const Matrix4& matrix) {
    if (box.IsEmpty()) {
        return CentredBox();
    }
    CentredBox out;
    TransformPoint(out.centre, box.centre, matrix);
    const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    float result[3] = {0.0f, 0.0f, 0.0f};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // Absolute values pick the farthest corner for each output axis. Half extents (1, 2,
            // 3) turned 90 degrees about z become (2, 1, 3).
            result[column] += half[row] * std::fabs(matrix(row, column));
        }
    }
    out.halfExtents = {result[0], result[1], result[2]};
    return out;
}

BoundingBox BoxBoundsUnderMatrix(const BoundingBox& box, const Matrix4& matrix) {
    if (box.IsEmpty()) {
        return BoundingBox();
    }
    CentredBox centred;
    centred.centre = box.Centre();
    centred.halfExtents = box.HalfExtents();
    const CentredBox placed = BoxBoundsUnderMatrix(centred, matrix);
    BoundingBox out;
    out.min = placed.centre - placed.halfExtents;
    out.max = placed.centre + placed.halfExtents;
    return out;
}
