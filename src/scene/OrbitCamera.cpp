/*
 * Turns mouse drags into camera moves around a point ahead of the eye. HandleMouseMessage unpacks
 * a message for Drag, which filters by time and picks Orbit, SetDistance or Pan by button. The
 * orbit point is not stored but worked out from eye, forward axis and distance_, so a change to
 * one of these moves it.
 */
#include "scene/OrbitCamera.h"

#include "services/core/FrameClock.h"

#include <cmath>

OrbitCamera::OrbitCamera(bool orbitEnabled) : orbitEnabled_(orbitEnabled) {}

void OrbitCamera::LookAt(const Vector3& eye, const Vector3& target, const Vector3& upHint) {
    Camera::LookAt(eye, target, upHint);
    distance_ = (target - eye).Length();
}

bool OrbitCamera::HandleMouseMessage(platform::WParam wParam, platform::LParam lParam) {
    const int x = static_cast<int>(lParam & 0xFFFF);
    const int y = static_cast<int>(static_cast<int16_t>((lParam >> 16) & 0xFFFF));
    return Drag(static_cast<uint32_t>(wParam), x, y);
}

void OrbitCamera::SetDistance(float d) {
    // Needs the old distance_, so it precedes the assignment: going from 100 to 80 moves the eye
    // 20 forward.
    SetEye(Eye() + Forward() * (distance_ - d));
    distance_ = d > 0.1f ? d : 0.1f;
}

void OrbitCamera::SetStoredDistance(float d) {
    if (d > 0.1f) {
        distance_ = d;
    }
}

void OrbitCamera::Pan(float a, float b) {
    SetEye(Eye() - a * Right() + b * Up());
}

void OrbitCamera::Orbit(float yaw, float pitch) {
    Matrix4 rotation;
    const Vector3 forward = Forward();
    const float level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // When the view is all but vertical the division below is unusable, so pitch is skipped and
    // only yaw applies.
    if (level > 0.000001f) {
        const float elevation = std::atan2(forward.y / level, 1.0f);
        // The negated test also sends a NaN pitch to the limit.
        if (!(std::fabs(elevation - pitch) < kElevationLimit)) {
            // The new elevation (elevation - pitch) lands on the limit on the current side.
            pitch = elevation > 0.0f ? elevation - kElevationLimit : elevation + kElevationLimit;
        }
        rotation.RotateAxis(Right(), pitch, false);
    }
    rotation.RotateY(yaw, false);
    const Vector3 orbitPoint = Eye() + distance_ * forward;
    // Row 3, the eye, is made relative to the orbit point so that the rotation turns it about that
    // point, then shifted back.
    cameraToWorld_.SetRow(3, Eye() - orbitPoint);
    cameraToWorld_.PostMultiply(rotation);
    cameraToWorld_.SetRow(3, Eye() + orbitPoint);
    viewDirty_ = true;
}

bool OrbitCamera::Drag(uint32_t buttons, int x, int y) {
    const double now = FrameClock::Instance().Time();
    const double sinceLast = now - lastDragTime_;
    if (sinceLast < 0.01) {
        return false;
    }
    lastDragTime_ = now;
    const float dx = static_cast<float>(x - lastX_);
    const float dy = static_cast<float>(y - lastY_);
    lastX_ = x;
    lastY_ = y;
    if (sinceLast > 1.0) {
        return false;
    }
    switch (buttons & (kLeftButton | kRightButton | kMiddleButton)) {
    case kLeftButton:
        if (orbitEnabled_) {
            Orbit(dx * 0.005f, dy * 0.005f);
        }
        return true;
    case kRightButton:
        if (zoomEnabled_) {
            // Steps scale with the distance: at 100, a dy of 10 zooms in to 95.
            SetDistance(distance_ - dy * distance_ * 0.005f);
        }
        return true;
    case kMiddleButton:
        if (panEnabled_) {
            Pan(dx * distance_ * 0.004f, dy * distance_ * 0.004f);
        }
        return true;
    case kLeftButton | kMiddleButton:
        if (zoomEnabled_) {
            SetDistance(distance_ - dx * distance_ * 0.005f);
        }
        return true;
    default:
        // Once the clock is past 1 s, the next event then counts as a late one and only sets the
        // reference, so a new drag starts without a jump.
        lastDragTime_ = 0.0;
        return false;
    }
}
