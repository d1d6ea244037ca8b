#pragma once

#include "scene/OrbitCamera.h"
#include "scene/ViewFrustum.h"
#include "services/core/Timer.h"

#include <memory>

// The world's camera: it remaps the mouse buttons (left orbits; left with Alt, left with right,
// and middle zoom; it never pans), chases a followed target with smoothing, wanders about it by
// noise once the user has left it alone for the follow time, turns toward a new focus in a
// timed transition, drifts by itself in the automatic show, shakes, and keeps above the seabed.
// Time steps are the frame clock's smoothed delta.
class SceneCamera : public OrbitCamera {
public:
    // The highest eye height at construction.
    static constexpr float kDefaultCeiling = -100.0f;

    SceneCamera();
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;
    ~SceneCamera() override;

    // The buttons remapped, then the orbit camera's handler; an accepted drag marks the view
    // changed. The Alt key's state is the window layer's current key state.
    bool HandleMouseMessage(platform::WParam wParam, platform::LParam lParam) override;
    // Ignored beyond the far plane or below 10; otherwise marks the view changed and moves the
    // eye as the orbit camera does.
    void SetDistance(float d) override;

    // The view volume's point cloud placed by the camera; its corners are recomputed first when
    // recompute is set.
    const ShapeInstance& GetFrustumShape(bool recompute);
    const ViewFrustum& Frustum() const { return *frustum_; }
    // A timed turn toward the followed target over seconds; the view counts as changed.
    void StartTransition(float seconds);
    // The follow offset is kept this long before it starts to wander.
    void SetFollowTime(float seconds);
    // Two oscillations along the view axis over duration seconds, dying out linearly (applied
    // by Drift only).
    void StartShake(float duration, float amplitude);

    // One chase step toward the target matrix (not owned; its identity tells a new target from
    // the last one): keeps the camera's placement in the target's frame (re-read after the view
    // changed, at least minDistance away), lets it wander (at once when forceWandering), eases
    // the eye toward it, keeps above the ground and turns toward the target. A null target, or
    // one more than 100000 away, leaves the camera as it is.
    void FollowTarget(const Matrix4* target, float minDistance, bool forceWandering);
    // One step of the automatic show's drift toward the height: shake, a noise bob, the eye
    // eased toward the height and the view levelled out; the next follow restarts a 10 s
    // transition.
    void Drift(float height);
    // Eases the eye below the ceiling and at least 20 above the ground (never below 5 above it).
    // Without a seabed there is no ground; the ceiling still applies.
    void KeepAboveGround();

    bool TransitionActive() const { return transitionActive_; }
    bool ViewChanged() const { return viewChanged_; }
    bool Wandering() const { return wandering_; }
    const Timer& TransitionTimer() const { return transitionTimer_; }
    const Timer& FollowTimer() const { return followTimer_; }
    const Matrix4& FollowOffset() const { return followOffset_; }
    const Vector3& DriftVelocity() const { return driftVelocity_; }
    float Ceiling() const { return ceiling_; }

private:
    // Moves the offset along its own view axis by noise (held within minDistance..3 x
    // minDistance of the target) and turns it about y, and about x while its view axis is
    // within 0.7 of level.
    void WanderOffset(Matrix4& offset, float minDistance);
    void ApplyShake();
    // One step of the transition timer; clears transitionActive when it runs out.
    void StepTransition(float dt);

    bool transitionActive_ = false;
    bool viewChanged_ = true;
    Matrix4 followOffset_;
    Timer transitionTimer_;
    Timer followTimer_{0.0, 15.0};
    float ceiling_ = kDefaultCeiling;
    std::unique_ptr<ViewFrustum> frustum_;
    Vector3 driftVelocity_;
    const Matrix4* lastTarget_ = nullptr;
    Timer shakeTimer_;
    float shakeAmplitude_ = 0.0f;
    bool wandering_ = false;
};
