/*
 * Keeps a camera's pose as a camera-to-world matrix and derives the view matrix from it by
 * inversion. Moving or turning the camera marks the view dirty, and GetViewMatrix inverts again
 * only then; SetViewMatrix works the other way and derives the pose from a given view. The
 * projection is independent of the pose, and its near and far planes are not stored but worked out
 * from two of its elements.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kQuarterPi = 0.7853982f;
} // namespace

Camera::Camera() {
    SetProjection(kQuarterPi, 1.0f, 1.0f, 1000.0f);
}

void Camera::SetWorldMatrix(const Matrix4& matrix) {
    cameraToWorld_ = matrix;
    viewDirty_ = true;
}

void Camera::SetPosition(float x, float y, float z) {
    SetEye(Vector3{x, y, z});
}

void Camera::SetEye(const Vector3& eye) {
    cameraToWorld_.SetRow(3, eye);
    viewDirty_ = true;
}

void Camera::LookAt(const Vector3& eye, const Vector3& target, const Vector3& upHint) {
    const Vector3 forward = target - eye;
    if (forward.Length() <= 0.000001f) {
        return;
    }
    cameraToWorld_.SetAxesFromForward(forward, upHint, true);
    cameraToWorld_.SetRow(3, eye);
    view_ = cameraToWorld_.Inverse();
    viewDirty_ = true;
}

void Camera::SetViewMatrix(const Matrix4& view) {
    view_ = view;
    cameraToWorld_ = view.Inverse();
    viewDirty_ = false;
}

const Matrix4& Camera::GetViewMatrix() {
    if (viewDirty_) {
        view_ = cameraToWorld_.Inverse();
        viewDirty_ = false;
    }
    return view_;
}

void Camera::TurnTowardPoint(const Vector3& point) {
    const Vector3 eye = Eye();
    Vector3 direction = point - eye;
    if (direction.Length() > 0.000001f) {
        direction.Normalize();
    }
    // A direction this close to vertical is nearly parallel to the up hint and gives no stable
    // right axis.
    if (std::fabs(direction.y) >= 0.999f) {
        return;
    }
    TurnTowardDirection(eye, Vector3{0.0f, 1.0f, 0.0f}, direction);
    viewDirty_ = true;
}

void Camera::TurnTowardDirection(const Vector3& eye, const Vector3& upHint,
                                 const Vector3& direction) {
    const float c = Dot(upHint, direction);
    if (c > 0.99999f || c < -0.99999f) {
        return;
    }
    Vector3 up = upHint;
    if (std::fabs(c) > 0.000001f) {
        // Removing the part of the hint along direction makes up perpendicular to it: hint (0, 1,
        // 0) and direction (0, 0.6, 0.8) give c = 0.6, then (0, 0.64, -0.48), normalized to (0,
        // 0.8, -0.6). This needs a direction of unit length.
        up = upHint - c * direction;
        up.Normalize();
    }
    cameraToWorld_.SetRow(0, Cross(up, direction));
    cameraToWorld_.SetRow(1, up);
    cameraToWorld_.SetRow(2, direction);
    cameraToWorld_.SetRow(3, eye);
    cameraToWorld_._14 = cameraToWorld_._24 = cameraToWorld_._34 = 0.0f;
    cameraToWorld_._44 = 1.0f;
}

float Camera::NearPlane() const {
    // _43 is -near * _33, so the quotient gives near back: planes 1 and 1000 give _33 = 1.001001
    // and _43 = -1.001001.
    return -projection_._43 / projection_._33;
}

float Camera::FarPlane() const {
    return projection_._43 / (1.0f - projection_._33);
}

void Camera::SetNearPlane(float nearPlane) {
    // Read before _33 and _43 change, since it is computed from them. With a far plane of 1000 the
    // near plane is held between 0.1 and 999.9.
    const float farPlane = FarPlane();
    nearPlane = std::max(nearPlane, farPlane * 0.0001f);
    nearPlane = std::min(nearPlane, farPlane * 0.9999f);
    projection_._33 = farPlane / (farPlane - nearPlane);
    projection_._43 = -nearPlane * projection_._33;
}

void Camera::SetFarPlane(float farPlane) {
    const float nearPlane = NearPlane();
    farPlane = std::max(farPlane, nearPlane * 1.0001f);
    farPlane = std::min(farPlane, nearPlane * 10000.0f);
    projection_._33 = farPlane / (farPlane - nearPlane);
    projection_._43 = -nearPlane * projection_._33;
}

void Camera::SetAspectRatio(float aspect) {
    aspect = std::min(std::max(aspect, 0.1f), 10.0f);
    // Only the x scale changes, so the vertical field of view is kept.
    projection_._11 = projection_._22 / aspect;
}

void Camera::SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float depth = farPlane / (farPlane - nearPlane);
    projection_ = Matrix4::Zero();
    projection_._11 = yScale / aspect;
    projection_._22 = yScale;
    projection_._33 = depth;
    // Carries the view-space z into w for the perspective divide.
    projection_._34 = 1.0f;
    projection_._43 = -nearPlane * depth;
}
