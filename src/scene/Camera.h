#pragma once

#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

// A camera: a left-handed perspective projection and a view placed by a camera-to-world matrix
// (rows 0 to 2 the right, up and forward axes, row 3 the eye). Copyable by value: the scene's
// entities draw with a copy. The near and far planes are not stored apart: they are read back
// from the projection (far = _43 / (1 - _33), near = -_43 / _33).
class Camera {
public:
    // Field of view pi/4, aspect 1, near 1, far 1000; identity placement and view.
    Camera();
    virtual ~Camera() = default;
    Camera(const Camera&) = default;
    Camera& operator=(const Camera&) = default;

    // cameraToWorld = matrix; the view is recomputed when next asked.
    virtual void SetWorldMatrix(const Matrix4& matrix);
    // Moves the eye; the axes stay.
    virtual void SetPosition(float x, float y, float z);
    // Places the eye looking at the target, its up axis as near the up hint as possible. A
    // target at the eye leaves the camera as it was.
    virtual void LookAt(const Vector3& eye, const Vector3& target, const Vector3& upHint);
    // view = the matrix, cameraToWorld = its inverse.
    virtual void SetViewMatrix(const Matrix4& view);

    // The view (inverse of cameraToWorld), recomputed first when the placement changed.
    const Matrix4& GetViewMatrix();

    // Turns the forward axis toward the point, the up axis toward world up. A point straight
    // above or below (|direction.y| >= 0.999) does not turn the camera.
    void TurnTowardPoint(const Vector3& point);
    // Rows: right = up x direction, up = the hint made perpendicular to direction, direction,
    // eye. Nothing changes when the hint is within 0.00001 of parallel to direction.
    void TurnTowardDirection(const Vector3& eye, const Vector3& upHint, const Vector3& direction);

    // Projection changes that keep the field of view. The near plane is held within
    // far x 0.0001 .. far x 0.9999, the far plane within near x 1.0001 .. near x 10000, the
    // aspect ratio (width / height) within 0.1 .. 10.
    void SetNearPlane(float nearPlane);
    void SetFarPlane(float farPlane);
    void SetAspectRatio(float aspect);
    // The whole projection as given: vertical field of view in radians, width / height, near
    // and far planes (no clamps; the application's own camera is set this way).
    void SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane);

    float NearPlane() const;
    float FarPlane() const;
    const Matrix4& Projection() const { return projection_; }
    const Matrix4& CameraToWorld() const { return cameraToWorld_; }
    Vector3 Eye() const { return cameraToWorld_.GetRow(3); }
    Vector3 Right() const { return cameraToWorld_.GetRow(0); }
    Vector3 Up() const { return cameraToWorld_.GetRow(1); }
    Vector3 Forward() const { return cameraToWorld_.GetRow(2); }

protected:
    void SetEye(const Vector3& eye);

    Matrix4 projection_;
    Matrix4 cameraToWorld_;
    bool viewDirty_ = false;
    Matrix4 view_;
};
