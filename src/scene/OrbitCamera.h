#pragma once

#include "platform/window/Messages.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

// The application's own camera: a perspective projection and a view placed by a camera-to-world
// matrix. This class holds so far only the placement and projection the application sets; the
// mouse orbiting, panning and zooming are not built yet, so HandleMouseMessage never moves it.
class OrbitCamera {
public:
    // orbitEnabled: left-button orbiting allowed.
    explicit OrbitCamera(bool orbitEnabled);

    // Places the eye looking at the target with the up hint; the distance becomes
    // |target - eye|.
    void LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    // Left-handed perspective: vertical field of view in radians, width / height, near and far.
    void SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane);

    // The mouse message's parameters; true when the view moved.
    bool HandleMouseMessage(platform::WParam wParam, platform::LParam lParam);

    const Matrix4& GetViewMatrix();
    const Matrix4& Projection() const { return projection_; }
    const Matrix4& CameraToWorld() const { return cameraToWorld_; }
    float Distance() const { return distance_; }

private:
    bool orbitEnabled_ = true;
    Matrix4 cameraToWorld_;
    Matrix4 view_;
    bool viewDirty_ = true;
    Matrix4 projection_;
    float distance_ = 100.0f;
};
