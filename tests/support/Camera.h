#pragma once

#include "services/math/Matrix4.h"

#include <cmath>

namespace testing_support {

// A rendering test's left-handed camera: the view from an eye looking at a target with y up.
inline Matrix4 LookAtView(const Vector3& eye, const Vector3& target) {
    Matrix4 cameraToWorld;
    cameraToWorld.SetAxesFromForward(target - eye, {0.0f, 1.0f, 0.0f}, true);
    cameraToWorld.SetRow(3, eye);
    return cameraToWorld.Inverse();
}

// A left-handed perspective of the vertical field of view (radians) for a width : height
// picture, depth 0 at the near plane and 1 at the far one.
inline Matrix4 PerspectiveFov(float fovY, float width, float height, float nearPlane,
                              float farPlane) {
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float depth = farPlane / (farPlane - nearPlane);
    Matrix4 projection = Matrix4::Zero();
    projection(0, 0) = yScale * height / width;
    projection(1, 1) = yScale;
    projection(2, 2) = depth;
    projection(2, 3) = 1.0f;
    projection(3, 2) = -nearPlane * depth;
    return projection;
}

} // namespace testing_support
