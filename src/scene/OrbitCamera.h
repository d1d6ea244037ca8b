#pragma once

#include "platform/window/Messages.h"
#include "scene/Camera.h"

#include <cstdint>

// A camera that mouse drags orbit, pan and zoom about a point at a stored distance in front of
// the eye (on the forward axis). The application keeps one as its own camera; the world's
// camera derives from it.
class OrbitCamera : public Camera {
public:
    // Mouse button flags of a mouse message's wParam.
    static constexpr uint32_t kLeftButton = 0x01;
    static constexpr uint32_t kRightButton = 0x02;
    static constexpr uint32_t kMiddleButton = 0x10;
    // Orbiting stops this far (radians, 0.49 pi) from straight up or down.
    static constexpr float kElevationLimit = 1.5393804f;

    // orbitEnabled: left-button orbiting allowed. Panning and zooming are allowed; the
    // distance starts at 100.
    explicit OrbitCamera(bool orbitEnabled);

    // Camera::LookAt, then distance = |target - eye|.
    void LookAt(const Vector3& eye, const Vector3& target, const Vector3& upHint) override;

    // A mouse message: x = the low word of lParam (not sign-extended), y = its high word with
    // its sign; Drag with the button flags of wParam. True when the view moved or a drag with an
    // allowed button was taken.
    virtual bool HandleMouseMessage(platform::WParam wParam, platform::LParam lParam);
    // Moves the eye along forward by (distance - d) so the orbit point stays; distance = d but
    // at least 0.1 (the eye still moves the full difference).
    virtual void SetDistance(float d);
    // distance = d when d > 0.1; the eye does not move.
    void SetStoredDistance(float d);
    // eye = eye - a x right + b x up.
    void Pan(float a, float b);
    // Turns about the orbit point: pitch about the right axis (the elevation held within
    // kElevationLimit of level), then yaw about world y.
    void Orbit(float yaw, float pitch);
    // One drag step at the frame clock's time. An event under 0.01 s after the last accepted
    // one is ignored (nothing stored); one more than 1 s after it only becomes the reference.
    // Left orbits, right zooms by vertical motion, middle pans, left with middle zooms by
    // horizontal motion (each when allowed); other buttons, or none, forget the last time.
    bool Drag(uint32_t buttons, int x, int y);

    float Distance() const { return distance_; }

protected:
    bool orbitEnabled_ = true;
    bool panEnabled_ = true;
    bool zoomEnabled_ = true;
    float distance_ = 100.0f;
    double lastDragTime_ = 0.0;
    int lastX_ = 0;
    int lastY_ = 0;
};
