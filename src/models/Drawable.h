#pragma once

#include "models/BoundingBox.h"
#include "platform/base/Result.h"

namespace platform::gfx {
class Device;
}

// Something drawn in a frame tree: a model's mesh nodes and the frames themselves. Held by
// SharedHandle<Drawable>.
class Drawable {
public:
    virtual ~Drawable() = default;

    // Draws under the device's current state; the device's result (negative on failure).
    virtual platform::HResult Draw(platform::gfx::Device* device) = 0;
    // The box in the drawable's own space, or null when it has none. The box is owned by the
    // drawable and lives as long as it does.
    virtual const BoundingBox* GetBounds() = 0;
};
