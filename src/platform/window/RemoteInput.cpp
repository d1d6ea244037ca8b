/*
 * Lets tests drive and inspect windows of any process over the X connection that QueryDisplay
 * hands out. Keys and one kind of pointer move are injected through XTest, while the other pointer
 * move, the window queries and the pixel reads use plain Xlib calls. The file keeps no state of
 * its own: each function fetches the display and checks its preconditions, and an XErrorTrap
 * covers the requests that can fail on a window somebody else may close at any time. The plain
 * windows made here have no WindowRecord, so to the window layer they look like another program's.
 */
#include "platform/window/RemoteInput.h"

#include "platform/window/WindowInternal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

namespace platform {

using detail::QueryDisplay;
using detail::XErrorTrap;

namespace {

// Finds the range holding the code and adds the offset to the range's first keysym: 'C' (0x43) is
// 2 past 'A' and gives XK_a + 2, which is XK_c, and 0x72 gives XK_F3. Letters map to the
// lower-case keysyms, and a code outside the table gives NoSymbol.
KeySym KeySymOfVirtualKey(uint32_t virtualKey) {
    struct Range {
        uint32_t first;
        uint32_t last;
        KeySym firstSym;
    };
    static const Range kRanges[] = {
        {'A', 'Z', XK_a},        {'0', '9', XK_0},       {0x70, 0x7B, XK_F1},
        {0x1B, 0x1B, XK_Escape}, {0x20, 0x20, XK_space}, {0x0D, 0x0D, XK_Return},
    };
    for (const Range& range : kRanges) {
        if (virtualKey >= range.first && virtualKey <= range.last) {
            return range.firstSym + (virtualKey - range.first);
        }
    }
    return NoSymbol;
}

bool HasXTest(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) != 0;
}

// Also hands the attributes to the caller, which saves a second round trip for the size.
// IsViewable requires the window and all its ancestors to be mapped.
bool WindowIsViewable(Display* display, Window window, XWindowAttributes& attributes) {
    XErrorTrap trap(display);
    const bool ok = XGetWindowAttributes(display, window, &attributes) != 0;
    return !trap.Failed() && ok && attributes.map_state == IsViewable;
}

} // namespace

bool SendKeyStroke(Hwnd window, uint32_t virtualKey) {
    Display* display = QueryDisplay();
    const KeySym sym = KeySymOfVirtualKey(virtualKey);
    if (display == nullptr || sym == NoSymbol || !HasXTest(display)) {
        return false;
    }
    XWindowAttributes attributes{};
    if (!WindowIsViewable(display, static_cast<Window>(window), attributes)) {
        return false;
    }
    // Zero means that no key of the current keyboard mapping produces the keysym.
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) {
        return false;
    }
    XErrorTrap trap(display);
    // The X server refuses focus to a window that is not viewable, hence the check above. The
    // focus has to move first, since XTest keys go wherever the focus is, not to a named window.
    XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so press
    // and release follow at once.
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Waits for the server to process the requests, so that their errors have arrived when the
    // trap is asked.
    XSync(display, False);
    return !trap.Failed();
}

bool MovePointerTo(int32_t x, int32_t y) {
    Display* display = QueryDisplay();
    if (display == nullptr || !HasXTest(display)) {
        return false;
    }
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    return true;
}

bool WarpPointerTo(int32_t x, int32_t y) {
    Display* display = QueryDisplay();
    if (display == nullptr) {
        return false;
    }
    XErrorTrap trap(display);
    // With no source window the move is unconditional, and the root window as destination makes x
    // and y screen coordinates.
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    return !trap.Failed();
}

// Width and height are written only on success.
bool GetWindowSize(Hwnd window, int32_t& width, int32_t& height) {
    Display* display = QueryDisplay();
    if (display == nullptr) {
        return false;
    }
    XWindowAttributes attributes{};
    XErrorTrap trap(display);
    const bool ok = XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
    if (trap.Failed() || !ok) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool ReadWindowPixels(Hwnd window, int32_t x, int32_t y, int32_t width, int32_t height,
                      std::vector<uint32_t>& pixels) {
    Display* display = QueryDisplay();
    XWindowAttributes attributes{};
    if (display == nullptr || width <= 0 || height <= 0 ||
        !WindowIsViewable(display, static_cast<Window>(window), attributes)) {
        return false;
    }
    // XGetImage fails for a rectangle reaching outside the window. In a window 200 wide, x = 150
    // with width 50 just fits (200), and width 51 is refused.
    if (x < 0 || y < 0 || x + width > attributes.width || y + height > attributes.height) {
        return false;
    }
    XErrorTrap trap(display);
    XImage* image =
        XGetImage(display, static_cast<Window>(window), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (trap.Failed() || image == nullptr) {
        // An image can exist even though the trap caught an error, and it still has to be freed.
        if (image != nullptr) {
            XDestroyImage(image);
        }
        return false;
    }
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Rows are packed without padding: with width 10, row 2, column 3 lands at index 23.
            // The mask clears the top byte, which may hold alpha or unused bits.
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) +
                   static_cast<size_t>(column)] =
                static_cast<uint32_t>(XGetPixel(image, column, row)) & 0x00FFFFFFu;
        }
    }
    XDestroyImage(image);
    return true;
}

Hwnd CreatePlainWindow(int32_t width, int32_t height) {
    return CreatePlainWindowAt(0, 0, width, height, 0);
}

Hwnd CreatePlainWindowAt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    Display* display = QueryDisplay();
    if (display == nullptr || width <= 0 || height <= 0) {
        return kNoWindow;
    }
    XErrorTrap trap(display);
    // The default visual of the test servers is 24-bit TrueColor: the pixel is the colour.
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, colour);
    // Placed where asked even under a window manager.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display, window, &hints);
    XMapWindow(display, window);
    XSync(display, False);
    if (trap.Failed()) {
        return kNoWindow;
    }
    return static_cast<Hwnd>(window);
}

void DestroyPlainWindow(Hwnd window) {
    Display* display = QueryDisplay();
    if (display == nullptr || window == kNoWindow) {
        return;
    }
    // The window may already be gone, and the error for that is absorbed here.
    XErrorTrap trap(display);
    XDestroyWindow(display, static_cast<Window>(window));
    XSync(display, False);
    trap.Failed();
}

namespace {

// Accepts a null display, so callers can pass QueryDisplay's result unchecked.
bool HasScreenSaverExtension(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    return display != nullptr && XScreenSaverQueryExtension(display, &eventBase, &errorBase);
}

} // namespace

bool SetScreenSaverTimeout(int32_t seconds) {
    Display* display = QueryDisplay();
    if (!HasScreenSaverExtension(display)) {
        return false;
    }
    XErrorTrap trap(display);
    XSetScreenSaver(display, seconds, 0, DefaultBlanking, DefaultExposures);
    return !trap.Failed();
}

bool ResetScreenSaverTimeout() {
    Display* display = QueryDisplay();
    if (!HasScreenSaverExtension(display)) {
        return false;
    }
    XErrorTrap trap(display);
    // A value of -1 makes the server restore its default for the timeout and the interval.
    XSetScreenSaver(display, -1, -1, DefaultBlanking, DefaultExposures);
    XForceScreenSaver(display, ScreenSaverReset);
    return !trap.Failed();
}

bool ReadScreenSaverState(bool& active, uint32_t& idleMilliseconds) {
    // Cleared first, so that every failure path leaves defined values.
    active = false;
    idleMilliseconds = 0;
    Display* display = QueryDisplay();
    if (!HasScreenSaverExtension(display)) {
        return false;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr) {
        return false;
    }
    const bool ok = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0;
    if (ok) {
        active = info->state == ScreenSaverOn;
        idleMilliseconds = static_cast<uint32_t>(info->idle);
    }
    XFree(info);
    return ok;
}

} // namespace platform
