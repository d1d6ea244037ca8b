#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"

// The full-screen pass of animated water fog and caustics over the finished picture. This class
// holds so far only what the world calls, the render; its frames and its pass are not built
// yet, so it draws nothing.
class CausticsOverlay {
public:
    platform::HResult Render(platform::gfx::Device* device);
};
