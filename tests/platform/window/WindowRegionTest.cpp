/*
 * Checks that a window region decides where the mouse reaches a window, by asking the X server
 * instead of the platform layer. The test moves the real pointer to points inside the window and
 * compares the window found there with its own handle. It does so before a region is set, with a
 * region that has a hole, and after the region is removed.
 */
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "platform/window/WindowRegion.h"

#include <X11/Xlib.h>

using namespace platform;
using windowtest::PumpUntil;
using windowtest::RecordingWindow;

namespace {

// The top-level window the X server routes the pointer to at a screen point.
::Window WindowUnderPointer(Display* display, int x, int y) {
    const ::Window root = DefaultRootWindow(display);
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    // Waits until the server has processed the warp and discards nothing from the event queue.
    XSync(display, False);
    ::Window rootReturn = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // Asked about the root, the server names the direct child that holds the pointer, or None (0)
    // where there is none.
    XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
    return child;
}

TEST(WindowRegionTest, PointerPassesThroughWhereTheRegionIsEmpty) {
    RecordingWindow window(kWsPopup | kWsVisible, 300, 200, 100, 80);
    ASSERT_NE(window.hwnd, kNoWindow);
    windowtest::PumpPendingEvents(window.hwnd);
    Point origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window.hwnd, origin));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const ::Window self = static_cast<::Window>(window.hwnd);
    // Without a region this point belongs to the window; the same point is expected to fall
    // outside once the region is set.
    ASSERT_EQ(WindowUnderPointer(display, origin.x + 10, origin.y + 10), self);

    // Only the right half, with a hole in it, stays.
    Region shape;
    shape.Combine(Region(Rect{50, 0, 100, 80}), Region(Rect{70, 30, 80, 40}), kRgnDiff);
    ASSERT_TRUE(SetWindowRgn(window.hwnd, &shape, true));
    struct Probe {
        int32_t x;
        int32_t y;
        bool ours;
    };
    // Edges are exclusive on the right and bottom: x = 49 is the last column left out, (99, 79) is
    // the last pixel kept, and (75, 35) lies in the hole.
    const Probe probes[] = {
        {10, 10, false}, {49, 79, false}, {60, 10, true}, {75, 35, false}, {99, 79, true}};
    for (const Probe& probe : probes) {
        EXPECT_EQ(WindowUnderPointer(display, origin.x + probe.x, origin.y + probe.y) == self,
                  probe.ours)
            << probe.x << "," << probe.y;
    }

    // No region gives the whole window back.
    ASSERT_TRUE(SetWindowRgn(window.hwnd, nullptr, false));
    EXPECT_EQ(WindowUnderPointer(display, origin.x + 10, origin.y + 10), self);
    XCloseDisplay(display);

    // A handle that belongs to no window is refused.
    EXPECT_FALSE(SetWindowRgn(0x7FFFFF0u, &shape, false));
}

} // namespace
