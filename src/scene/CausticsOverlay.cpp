#include "scene/CausticsOverlay.h"

platform::HResult CausticsOverlay::Render(platform::gfx::Device* device) {
    return platform::kOk;
}
