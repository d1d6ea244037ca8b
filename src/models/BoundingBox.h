#pragma once

#include "services/math/Vector3.h"

#include <cfloat>

struct Matrix4;

// An axis-aligned box {min, max}. A new box is empty: min = +FLT_MAX and max = -FLT_MAX on every
// axis, so that the first point it takes in becomes both corners.
struct BoundingBox {
    Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    // True while the box holds no point (min above max on some axis).
    bool IsEmpty() const;
    // Grows the box to contain the point.
    void Extend(const Vector3& point);
    // Grows the box to contain another: the smaller mins and the larger maxes. An empty box
    // changes nothing.
    void Merge(const BoundingBox& other);
    // (min + max) / 2 and (max - min) / 2; meaningless for an empty box.
    Vector3 Centre() const;
    Vector3 HalfExtents() const;
};

// A box as centre and half extents, the form collision shapes speak. Empty when its half extents
// are -FLT_MAX.
struct CentredBox {
    Vector3 centre;
    Vector3 halfExtents{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    bool IsEmpty() const;
};

// The box between two corners, computed in halves so that the empty corners (+FLT_MAX and
// -FLT_MAX) give the empty box.
CentredBox BoxFromCorners(const Vector3& min, const Vector3& max);

// The axis-aligned bounds of an oriented box placed under a matrix: the centre transformed as a
// point, and the half extents as a row vector times the absolute values of the matrix's rotation
// part (rows 0 to 2). These are exactly the bounds of the box's eight transformed corners. An
// empty box stays empty.
CentredBox BoxBoundsUnderMatrix(const CentredBox& box, const Matrix4& matrix);
// The same for a {min, max} box: taken as its centre and half extents, answered as {min, max}.
BoundingBox BoxBoundsUnderMatrix(const BoundingBox& box, const Matrix4& matrix);
