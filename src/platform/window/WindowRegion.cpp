#include "platform/window/WindowRegion.h"

#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace platform {

namespace {

short ClampShort(int32_t value) {
    return static_cast<short>(std::clamp<int32_t>(value, SHRT_MIN, SHRT_MAX));
}

unsigned short ClampSize(int32_t value) {
    return static_cast<unsigned short>(std::clamp<int32_t>(value, 0, USHRT_MAX));
}

} // namespace

bool SetWindowRgn(Hwnd hwnd, const Region* region, bool redraw) {
    if (!IsOwnWindow(hwnd) || !detail::EnsureVideo()) {
        return false;
    }
    Display* display = detail::SdlDisplay();
    if (display == nullptr) {
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) {
        return false;
    }
    const ::Window window = static_cast<::Window>(hwnd);
    detail::XErrorTrap trap(display);
    if (region == nullptr) {
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        rects.reserve(region->Rects().size());
        for (const Rect& rect : region->Rects()) {
            rects.push_back(XRectangle{ClampShort(rect.left), ClampShort(rect.top),
                                       ClampSize(rect.Width()), ClampSize(rect.Height())});
        }
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), ShapeSet, Unsorted);
    }
    if (trap.Failed()) {
        return false;
    }
    if (redraw) {
        InvalidateRect(hwnd);
    }
    return true;
}

} // namespace platform
