#pragma once

#include "platform/gdi/Region.h"
#include "platform/window/Messages.h"

namespace platform {

// SetWindowRgn: shapes a window of this process to the region (window coordinates; pixels
// outside it are neither drawn nor take the mouse, which goes to whatever lies below), or
// gives it back its whole rectangle when region is null. The region is copied. With redraw the
// window is invalidated. False for a window that is not one of this process's or an X failure.
bool SetWindowRgn(Hwnd hwnd, const Region* region, bool redraw);

} // namespace platform
