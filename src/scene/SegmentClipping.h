#pragma once

#include "models/BoundingBox.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

// Segment-against-box tests by slab clipping (Liang-Barsky), for picking and the box editor.

// Where a clipped segment enters and leaves a box.
struct SegmentHit {
    Vector3 enter;
    Vector3 exit;
};

// One slab side: r = q / p narrows the parameter range [tEnter, tExit]: for p < 0 it can raise
// tEnter, for p > 0 lower tExit; false when the range would become empty. For p = 0 (a segment
// parallel to the side) true exactly when q >= 0 (the segment is on the inner side).
bool ClipSegmentToSlab(float p, float q, float& tEnter, float& tExit);
// The segment from a to b clipped against the box, axes x, y, z in turn; false when it misses.
// On a hit the enter and exit points are written when out is given (a segment that starts
// inside enters at a).
bool ClipSegmentToBox(const BoundingBox& box, const Vector3& a, const Vector3& b, SegmentHit* out);
// ClipSegmentToBox in the box's own space: a and b are brought there by the inverse of
// boxToWorld, the hit points are taken back to world space.
bool IntersectRayWithTransformedBox(const BoundingBox& box, const Vector3& a, const Vector3& b,
                                    const Matrix4& boxToWorld, SegmentHit* out);
