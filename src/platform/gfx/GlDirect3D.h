#pragma once

#include "platform/gfx/Device.h"

namespace platform::gfx {

// The OpenGL Direct3D object, or null when no OpenGL display can be had.
Direct3D* CreateGlDirect3D();

} // namespace platform::gfx
