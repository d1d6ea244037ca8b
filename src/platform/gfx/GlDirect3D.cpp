#include "platform/gfx/GlDirect3D.h"

namespace platform::gfx {

Direct3D* CreateGlDirect3D() { return nullptr; }

} // namespace platform::gfx
