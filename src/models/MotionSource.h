#pragma once

#include "services/math/SrtTransform.h"
#include "services/math/Vector3.h"

namespace platform::gfx {
class Device;
}

// A timed motion that a mover can follow: each advance gives the transform the followed body
// should take now. Held by SharedHandle<MotionSource> everywhere. Main thread only.
class MotionSource {
public:
    virtual ~MotionSource() = default;

    // Moves the motion to the frame clock's current time and returns its output, which the
    // source owns and keeps until the next advance.
    virtual const SrtTransform* Advance() = 0;
    // True once the motion has run its course.
    virtual bool IsFinished() const = 0;
    // The change of the output's translation per second at the last advance, owned by the source.
    virtual const Vector3* GetVelocity() const = 0;
    // Draws the motion's debug view; the caller's view and projection stand.
    virtual void DebugDraw(platform::gfx::Device* device) = 0;
};
