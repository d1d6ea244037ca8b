/*
 * Turns a cursor position into a world-space segment for picking boxes, and measures how near a
 * world point shows to a cursor. The segment is fixed when set, so it must be set again after the
 * camera moves.
 */
#include "models/CursorRay.h"

#include <cmath>

CursorRay::CursorRay(const Camera& camera, float x, float y) : camera_(&camera) {
    SetFromCursor(x, y);
}

void CursorRay::SetFromCursor(float x, float y) {
    Matrix4 inverseProjection;
    camera_->Projection().InverseProjection(inverseProjection);
    Vector4 p{x, y, 1.0f, 1.0f};
    p.Transform(inverseProjection);
    const Vector3 inView{p.x / p.w, p.y / p.w, p.z / p.w};
    TransformPoint(farPoint_, inView, camera_->CameraToWorld());
    origin_ = camera_->Eye();
}

bool CursorRay::IntersectBox(const BoundingBox& box, const Matrix4* boxToWorld,
                             SegmentHit* out) const {
    if (boxToWorld != nullptr) {
        return IntersectRayWithTransformedBox(box, origin_, farPoint_, *boxToWorld, out);
    }
    return ClipSegmentToBox(box, origin_, farPoint_, out);
}

bool CursorRay::IsPointNearCursor(float x, float y, const Vector3& point, float viewportHeight,
                                  float pixelDistance) const {
    Vector4 p{point.x, point.y, point.z, 1.0f};
    p.Transform(camera_->CameraToWorld().Inverse() * camera_->Projection());
    // Tested before the divisions by w; the negated form also rejects a NaN.
    if (!(p.w > 0.0f)) {
        return false;
    }
    const float dx = std::fabs(p.x / p.w - x);
    const float dy = std::fabs(p.y / p.w - y);
    // With offsets of 0.01 each and a height of 600, the distance is 0.02 x 600 / 2 = 6 pixels.
    return (dy + dx) * viewportHeight / 2.0f <= pixelDistance;
}
