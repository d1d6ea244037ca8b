#pragma once

#include "services/core/Handles.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

#include <memory>

namespace platform::gfx {
class Device;
}

class FishAttributes;
class Mover;
class MotionSource;

// The step of every mover and spine: the frame clock's smoothed delta, seconds.
float MoverStep();

// The motion model of one creature as its entity and its behaviours see it: where the body is,
// how it is steered, and whether a timed motion source drives it. Every mover is a Mover (or a
// Swimmer, which derives from it). Main thread only; every step reads the frame clock's smoothed
// delta.
class MoverBase {
public:
    virtual ~MoverBase() = default;

    // The body's world matrix.
    virtual void GetWorldMatrix(Matrix4& out) const = 0;
    // Puts the body at the matrix; the velocity is kept.
    virtual void SetWorldMatrix(const Matrix4& m) = 0;
    // Puts the body at the matrix, moving forward (row 2) at the model's default speed. Needs
    // the attributes (SetAttributes) first.
    virtual void Place(const Matrix4& m) = 0;
    // Moves the body by v in world units at once.
    virtual void Translate(const Vector3& v) = 0;
    // The per-frame movement step; nothing moves while held.
    virtual void Update() = 0;
    // One steering step toward the force (body sizes per second squared); a negative maxSpeed
    // means the default speed, 0 no speed goal (only the cap of 5 default speeds).
    virtual void Steer(const Vector3& force, float maxSpeed) = 0;
    // The velocity in body sizes per second, owned by the mover.
    virtual Vector3* GetVelocity() = 0;
    virtual void SetHeld(bool held) = 0;
    // Hands the body to the source (an empty handle frees it again); true.
    virtual bool SetMotionSource(const SharedHandle<MotionSource>& source) = 0;
    virtual bool HasMotionSource() const = 0;
    // A new mover of the same model at the identity, not yet placed; it shares the attributes.
    virtual std::unique_ptr<Mover> Clone() const = 0;
    // Keeps the model's attributes (not owned; they outlive the mover) and reads its tuning from
    // them; 0.
    virtual int SetAttributes(const FishAttributes* attributes) = 0;
    // Draws the mover's debug view; the caller's view, projection and lighting stand. 0.
    virtual int DebugDraw(platform::gfx::Device* device) { return 0; }
};
