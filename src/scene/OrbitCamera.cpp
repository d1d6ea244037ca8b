#include "scene/OrbitCamera.h"

#include <cmath>

OrbitCamera::OrbitCamera(bool orbitEnabled) : orbitEnabled_(orbitEnabled) {}

void OrbitCamera::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    const Vector3 forward = target - eye;
    if (forward == Vector3()) {
        return;
    }
    cameraToWorld_.SetAxesFromForward(forward, up, true);
    cameraToWorld_.SetRow(3, eye);
    viewDirty_ = true;
    distance_ = std::sqrt(Dot(forward, forward));
}

void OrbitCamera::SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xScale = yScale / aspect;
    const float depth = farPlane / (farPlane - nearPlane);
    projection_ = Matrix4::Zero();
    projection_(0, 0) = xScale;
    projection_(1, 1) = yScale;
    projection_(2, 2) = depth;
    projection_(2, 3) = 1.0f;
    projection_(3, 2) = -nearPlane * depth;
}

bool OrbitCamera::HandleMouseMessage(platform::WParam wParam, platform::LParam lParam) {
    return false;
}

const Matrix4& OrbitCamera::GetViewMatrix() {
    if (viewDirty_) {
        view_ = cameraToWorld_.Inverse();
        viewDirty_ = false;
    }
    return view_;
}
