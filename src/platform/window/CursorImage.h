#pragma once

#include "platform/base/Geometry.h"
#include "platform/gdi/MemorySurface.h"
#include "platform/window/Window.h"

namespace platform {

// The picture of a cursor, for drawing it as a device cursor: a 32 x 32 surface (opaque black
// outline and white body, the rest transparent with alpha 0) and the hot spot inside it. False
// for kNoCursor.
bool GetCursorImage(CursorHandle cursor, MemorySurface& image, Point& hotSpot);

} // namespace platform
