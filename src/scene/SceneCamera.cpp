/*
 * Moves a camera that trails a target or drifts without one, easing by the smoothed frame time.
 * FollowTarget keeps the camera's pose in the target's space, steers the eye toward it, applies
 * the height limits, then turns to look. Mouse input, SetDistance, StartTransition and Drift set
 * viewChanged_, which makes the next FollowTarget capture the pose afresh. driftVelocity_ is
 * shared too, so motion from following fades out in Drift instead of stopping dead.
 */
#include "scene/SceneCamera.h"

#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "scene/Seabed.h"
#include "services/core/FrameClock.h"
#include "services/math/LoopNoise.h"

#include <cfloat>
#include <cmath>

namespace {

float FrameStep() {
    return static_cast<float>(FrameClock::Instance().SmoothedDelta());
}

// The vector scaled to the length; unchanged when it has none.
Vector3 WithLength(const Vector3& v, float length) {
    const float current = v.Length();
    return current > 0.0f ? v * (length / current) : v;
}

} // namespace

SceneCamera::SceneCamera() : OrbitCamera(true), frustum_(std::make_unique<ViewFrustum>(this)) {}

SceneCamera::~SceneCamera() = default;

bool SceneCamera::HandleMouseMessage(platform::WParam wParam, platform::LParam lParam) {
    const uint32_t flags = static_cast<uint32_t>(wParam);
    uint32_t remapped = flags;
    const bool left = (flags & kLeftButton) != 0;
    const bool right = (flags & kRightButton) != 0;
    // The base class sees remapped buttons: left with right counts as right, right alone is
    // dropped, and left with Alt or the middle button counts as right.
    if (left && right) {
        remapped = flags & ~kLeftButton;
    } else if (right) {
        remapped = flags & ~kRightButton;
    }
    if (left && platform::GetKeyState(platform::kVkMenu) < 0) {
        remapped = (remapped & ~kLeftButton) | kRightButton;
    }
    if ((flags & kMiddleButton) != 0) {
        remapped = (remapped & ~kMiddleButton) | kRightButton;
    }
    if (!OrbitCamera::HandleMouseMessage(static_cast<platform::WParam>(remapped), lParam)) {
        return false;
    }
    viewChanged_ = true;
    return true;
}

void SceneCamera::SetDistance(float d) {
    // A distance out of range is ignored, not clamped: asking for 5 changes nothing.
    if (d > FarPlane() || d < 10.0f) {
        return;
    }
    viewChanged_ = true;
    OrbitCamera::SetDistance(d);
}

const ShapeInstance& SceneCamera::GetFrustumShape(bool recompute) {
    if (recompute) {
        frustum_->Update();
    }
    return frustum_->Instance();
}

void SceneCamera::StartTransition(float seconds) {
    viewChanged_ = true;
    transitionActive_ = true;
    transitionTimer_.elapsed = transitionTimer_.duration;
    transitionTimer_.duration = seconds;
}

void SceneCamera::SetFollowTime(float seconds) {
    followTimer_.Restart(seconds);
}

void SceneCamera::StartShake(float duration, float amplitude) {
    shakeTimer_.Restart(duration);
    shakeAmplitude_ = amplitude;
}

void SceneCamera::FollowTarget(const Matrix4* target, float minDistance, bool forceWandering) {
    if (target == nullptr) {
        return;
    }
    const Vector3 targetPosition = target->GetRow(3);
    const float targetDistance = (targetPosition - Eye()).Length();
    if (targetDistance > 100000.0f) {
        return;
    }
    SetStoredDistance(targetDistance);
    const float dt = FrameStep();

    // The offset is the camera's pose relative to the target, so multiplying it by the target's
    // matrix gives back the present pose and the view does not jump. An offset that is too short
    // is pushed out to minDistance, unless it is too small to have a usable direction.
    if (viewChanged_) {
        viewChanged_ = false;
        followOffset_ = cameraToWorld_ * target->Inverse();
        const float length = followOffset_.GetRow(3).Length();
        if (length < minDistance && length > 0.001f) {
            followOffset_.SetRow(3, WithLength(followOffset_.GetRow(3), minDistance));
        }
        followTimer_.Restart(15.0);
    }
    // Wandering begins at once when forced, otherwise when the follow timer runs out. While that
    // timer runs the offset stays fixed.
    if (forceWandering) {
        wandering_ = true;
        followTimer_.MakeDue();
    } else if (followTimer_.IsRunning()) {
        wandering_ = false;
        followTimer_.Advance(dt);
        if (!followTimer_.IsRunning()) {
            wandering_ = true;
        }
    }
    if (wandering_) {
        WanderOffset(followOffset_, minDistance);
    }

    const Matrix4 desired = followOffset_ * *target;
    // Takes effect on the next call, since the desired pose is already computed: an offset of 1000
    // shrinks to 900.
    if (followOffset_.GetRow(3).Length() > 900.0f) {
        followOffset_.SetRow(3, followOffset_.GetRow(3) * 0.9f);
    }
    Vector3 delta = desired.GetRow(3) - Eye();
    // Height follows at a tenth of the rate for a target already being followed; a new target gets
    // the full difference.
    if (target == lastTarget_) {
        delta.y *= 0.1f;
    }
    // Blends the velocity toward the remaining offset: at dt 0.02 it keeps 98 percent and adds 2
    // percent of delta. Capping the speed at the remaining distance keeps the eye from
    // overshooting.
    driftVelocity_ = (1.0f - dt) * driftVelocity_ + dt * delta;
    const float deltaLength = delta.Length();
    const float speed = driftVelocity_.Length();
    if (speed > deltaLength && speed > 0.00001f) {
        driftVelocity_ = WithLength(driftVelocity_, deltaLength);
    }
    SetEye(Eye() + dt * driftVelocity_);
    KeepAboveGround();

    StepTransition(dt);
    Vector3 lookPoint;
    if (transitionActive_) {
        const float distance = (targetPosition - Eye()).Length();
        const float share =
            transitionTimer_.duration > 0.0
                ? static_cast<float>(transitionTimer_.elapsed / transitionTimer_.duration)
                : 1.0f;
        // Squaring makes the turn start gently: halfway through, the look point is a quarter
        // target and three quarters straight ahead.
        const float weight = share * share;
        lookPoint = weight * targetPosition + (1.0f - weight) * (Eye() + distance * Forward());
    } else {
        lookPoint = 0.5f * targetPosition + 0.5f * (Eye() + targetDistance * Forward());
    }
    TurnTowardPoint(lookPoint);
    lastTarget_ = target;
}

void SceneCamera::StepTransition(float dt) {
    // Active with a stopped timer means armed but not begun, so the count starts from zero. The
    // flag is cleared in the call in which the timer runs out; otherwise the transition would
    // start over on the next one.
    if (!transitionTimer_.IsRunning() && transitionActive_) {
        transitionTimer_.elapsed = 0.0;
    }
    if (transitionTimer_.IsRunning()) {
        transitionTimer_.Advance(dt);
        if (!transitionTimer_.IsRunning()) {
            transitionActive_ = false;
        }
    }
}

void SceneCamera::WanderOffset(Matrix4& offset, float minDistance) {
    const float dt = FrameStep();
    // Noise slides the offset along its own forward axis, then the length is held between one and
    // three times minDistance, such as 50 to 150 for 50.
    offset.SetRow(3, offset.GetRow(3) + SampleLoopNoise(24, 0.3f) * offset.GetRow(2) * 120.0f * dt);
    const Vector3 translation = offset.GetRow(3);
    const float length = translation.Length();
    if (length < minDistance && length > 0.001f) {
        offset.SetRow(3, WithLength(translation, minDistance));
    } else if (length > 3.0f * minDistance) {
        offset.SetRow(3, WithLength(translation, 3.0f * minDistance));
    }
    offset.RotateY(SampleLoopNoise(74, 0.1f) * dt * 0.62831855f, true);
    // Pitch noise stops once the forward axis is about 44 degrees off level in the target's space,
    // which keeps the view from tipping over.
    if (std::fabs(offset._32) < 0.7f) {
        offset.RotateX(SampleLoopNoise(34, 0.15f) * dt * 0.31415927f, true);
    }
}

void SceneCamera::Drift(float height) {
    const float dt = FrameStep();
    ApplyShake();
    Vector3 eye = Eye();
    eye.y += SampleLoopNoise(7, 1.0f) * dt * 5.0f;
    driftVelocity_ *= 1.0f - dt;
    eye += dt * driftVelocity_;
    const float toHeight = height - eye.y;
    // Within 10 units of the wanted height nothing pulls, which leaves the bobbing free. At 100
    // units below with dt 0.02 the eye rises by 2.
    if (std::fabs(toHeight) > 10.0f) {
        eye.y += dt * toHeight;
    }
    SetEye(eye);
    Vector3 forward = Forward();
    if (std::fabs(forward.y) > 0.01f) {
        forward.y *= 1.0f - dt;
        cameraToWorld_.SetAxesFromForward(forward, Vector3{0.0f, 1.0f, 0.0f}, false);
    }
    // Armed again on each call, so whenever following resumes it captures a fresh offset and
    // blends the look direction over ten seconds.
    viewChanged_ = true;
    transitionActive_ = true;
    transitionTimer_.elapsed = transitionTimer_.duration;
    transitionTimer_.duration = 10.0;
}

void SceneCamera::ApplyShake() {
    if (!shakeTimer_.IsRunning()) {
        return;
    }
    shakeTimer_.Advance(FrameStep());
    // t runs from 0 to 1 and the sine makes two full swings while the amplitude fades to nothing.
    // At t = 0.125 the eye is moved back by 0.875 of the amplitude.
    const float t = static_cast<float>(shakeTimer_.elapsed / shakeTimer_.duration);
    SetEye(Eye() - shakeAmplitude_ * (1.0f - t) * std::sin(t * 12.566371f) * Forward());
}

void SceneCamera::KeepAboveGround() {
    const float dt = FrameStep();
    Vector3 eye = Eye();
    // Without a seabed the ground is so low that the lower limit never applies.
    const float ground = g_seabed != nullptr ? g_seabed->HeightAt(eye.x, eye.z) : -FLT_MAX;
    if (eye.y > ceiling_) {
        eye.y += dt * (ceiling_ - eye.y);
    } else if (eye.y < ground + 20.0f) {
        // Below 20 units of clearance the eye is eased up, but 5 units is a hard floor. With
        // ground at -100, an eye at -97 and dt 0.02, easing reaches -96.66 and the floor then sets
        // -95.
        eye.y += dt * (ground + 20.0f - eye.y);
        if (eye.y < ground + 5.0f) {
            eye.y = ground + 5.0f;
        }
    }
    SetEye(eye);
}
