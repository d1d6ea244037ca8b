/*
 * Clips a segment against a box by narrowing a parameter range, 0 at a and 1 at b, one box side at
 * a time. ClipSegmentToBox passes the same range through all six sides and turns what remains into
 * points; the transformed version wraps it with a change of space.
 */
#include "scene/SegmentClipping.h"

#include <algorithm>

bool ClipSegmentToSlab(float p, float q, float& tEnter, float& tExit) {
    if (p == 0.0f) {
        return q >= 0.0f;
    }
    const float r = q / p;
    if (p < 0.0f) {
        if (r > tExit) {
            return false;
        }
        tEnter = std::max(tEnter, r);
        return true;
    }
    if (r < tEnter) {
        return false;
    }
    tExit = std::min(tExit, r);
    return true;
}

bool ClipSegmentToBox(const BoundingBox& box, const Vector3& a, const Vector3& b, SegmentHit* out) {
    const Vector3 d = b - a;
    float tEnter = 0.0f;
    float tExit = 1.0f;
    const float starts[3] = {a.x, a.y, a.z};
    const float steps[3] = {d.x, d.y, d.z};
    const float mins[3] = {box.min.x, box.min.y, box.min.z};
    const float maxs[3] = {box.max.x, box.max.y, box.max.z};
    for (int k = 0; k < 3; ++k) {
        // Each axis has a min and a max side. From x = -1 to 3 against 0 to 2, the first gives -1
        // / -4 = 0.25 as entry and the second 3 / 4 = 0.75 as exit.
        if (!ClipSegmentToSlab(-steps[k], starts[k] - mins[k], tEnter, tExit) ||
            !ClipSegmentToSlab(steps[k], maxs[k] - starts[k], tEnter, tExit)) {
            return false;
        }
    }
    if (out != nullptr) {
        out->enter = a + tEnter * d;
        out->exit = a + tExit * d;
    }
    return true;
}

bool IntersectRayWithTransformedBox(const BoundingBox& box, const Vector3& a, const Vector3& b,
                                    const Matrix4& boxToWorld, SegmentHit* out) {
    // boxToWorld must be invertible.
    const Matrix4 worldToBox = boxToWorld.Inverse();
    Vector3 localA;
    Vector3 localB;
    TransformPoint(localA, a, worldToBox);
    TransformPoint(localB, b, worldToBox);
    if (!ClipSegmentToBox(box, localA, localB, out)) {
        return false;
    }
    // Until here the hit points are in box space; on a miss out is left unwritten.
    if (out != nullptr) {
        TransformPointInPlace(out->enter, boxToWorld);
        TransformPointInPlace(out->exit, boxToWorld);
    }
    return true;
}
