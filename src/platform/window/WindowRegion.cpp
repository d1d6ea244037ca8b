/*
 * Hands the region's rectangles to SetWindowShape, or null to drop the shape, and invalidates only
 * after that succeeds.
 */
#include "platform/window/WindowRegion.h"

#include "platform/window/Window.h"

namespace platform {

bool SetWindowRgn(Hwnd hwnd, const Region* region, bool redraw) {
    if (!SetWindowShape(hwnd, region == nullptr ? nullptr : &region->Rects())) {
        return false;
    }
    if (redraw) {
        InvalidateRect(hwnd);
    }
    return true;
}

} // namespace platform
