#pragma once

#include "models/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/SegmentClipping.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

// The ray under the mouse cursor of a 3D view: from the camera's eye to the cursor's point on the
// far plane. Cursor positions are normalised device coordinates (-1 .. 1, y up). The camera is
// not copied: it must outlive the ray.
class CursorRay {
public:
    // The ray of the camera through the cursor at x, y.
    CursorRay(const Camera& camera, float x, float y);

    // The cursor's point (x, y, 1, 1) is taken through the inverse projection, divided by w and
    // placed in the world by the camera-to-world matrix; the origin is the eye.
    void SetFromCursor(float x, float y);

    // The segment from the origin to the far point against the box: under boxToWorld when it is
    // given, else in world space. Where it enters and leaves (world space) goes to out when given.
    bool IntersectBox(const BoundingBox& box, const Matrix4* boxToWorld, SegmentHit* out) const;

    // Whether a world point shows within pixelDistance pixels of the cursor at x, y: its
    // projected position is measured as (|dy| + |dx|) x viewportHeight / 2, both offsets in
    // normalised device coordinates, so sideways distances count in units of the height too. A
    // point at or behind the eye is never near the cursor.
    bool IsPointNearCursor(float x, float y, const Vector3& point, float viewportHeight,
                           float pixelDistance) const;

    const Camera& GetCamera() const { return *camera_; }
    const Vector3& Origin() const { return origin_; }
    const Vector3& FarPoint() const { return farPoint_; }

private:
    const Camera* camera_;
    Vector3 origin_;
    Vector3 farPoint_;
};
