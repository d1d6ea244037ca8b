/*
 * Draws into and shapes real X11 windows, then asks the X server what came of it. The window tests
 * work through the platform layer but read back over a second connection of their own, so they see
 * what the server holds and not what the program believes. They therefore need a reachable
 * display. A separate test compares a few pixels of the arrow cursor's image, which needs no
 * window.
 */
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "platform/window/CursorImage.h"
#include "platform/window/WindowDc.h"
#include "platform/window/WindowSearch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

using namespace platform;
using windowtest::PumpUntil;
using windowtest::RecordingWindow;

namespace {

// Fetches a 1x1 image and drops the bits above the 24 colour bits. The value returned on failure
// has its top byte set, so it cannot equal a masked pixel and the caller's comparison fails.
uint32_t ReadPixel(Display* display, Hwnd hwnd, int x, int y) {
    XImage* image = XGetImage(display, static_cast<::Window>(hwnd), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0xDEADBEEF;
    }
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
}

TEST(WindowDcTest, BlitCopiesTheSurfaceRectangleIntoTheClientArea) {
    RecordingWindow window(kWsPopup | kWsVisible, 1100, 10, 100, 80);
    ASSERT_NE(window.hwnd, kNoWindow);
    windowtest::PumpPendingEvents(window.hwnd);
    BringWindowToTop(window.hwnd);
    MemorySurface surface(40, 30);
    surface.Fill(Rect{0, 0, 40, 30}, PixelOf(Rgb(255, 0, 0)));
    // Overpaints the right half, leaving columns 0 to 19 red and 20 to 39 blue.
    surface.Fill(Rect{20, 0, 40, 30}, PixelOf(Rgb(0, 0, 255)));
    WindowDc dc(window.hwnd);
    ASSERT_TRUE(dc.IsValid());
    WindowDc black(window.hwnd);
    MemorySurface clear(100, 80);
    // Gives the whole client area a known value first, so that (25, 5) can be expected to read 0
    // afterwards.
    ASSERT_TRUE(black.Blit(0, 0, clear));
    // Only the blue half, placed at (5, 5); and a blit hanging over the edges is clipped.
    ASSERT_TRUE(dc.Blit(5, 5, surface, Rect{20, 0, 40, 30}));
    // Just 10x10 pixels of the 40x30 surface fit here. They come from its red half, which makes
    // the last client pixel (99, 79) red.
    ASSERT_TRUE(dc.Blit(90, 70, surface));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The 20x30 blue half placed at (5, 5) covers x 5 to 24 and y 5 to 34; the reads take its two
    // opposite corners and the first pixel to its right.
    EXPECT_EQ(ReadPixel(display, window.hwnd, 5, 5), 0x0000FFu);
    EXPECT_EQ(ReadPixel(display, window.hwnd, 24, 34), 0x0000FFu);
    EXPECT_EQ(ReadPixel(display, window.hwnd, 25, 5), 0u);
    EXPECT_EQ(ReadPixel(display, window.hwnd, 99, 79), 0xFF0000u);
    XCloseDisplay(display);
}

TEST(WindowDcTest, ShapeKeepsOnlyTheGivenRectangles) {
    RecordingWindow window(kWsPopup | kWsVisible, 900, 10, 100, 80);
    ASSERT_NE(window.hwnd, kNoWindow);
    const std::vector<Rect> rects = {{0, 0, 100, 10}, {0, 10, 20, 80}};
    ASSERT_TRUE(SetWindowShape(window.hwnd, &rects));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int count = 0;
    int ordering = 0;
    XRectangle* shape = XShapeGetRectangles(display, static_cast<::Window>(window.hwnd),
                                            ShapeBounding, &count, &ordering);
    // The server may divide the shape into rectangles of its own choosing, so the total area is
    // compared: 1000 + 1400 = 2400.
    int area = 0;
    for (int i = 0; i < count; ++i) {
        area += shape[i].width * shape[i].height;
    }
    XFree(shape);
    EXPECT_EQ(area, 100 * 10 + 20 * 70);
    // A null list removes the shape, and the server then reports the plain window as a single
    // rectangle.
    ASSERT_TRUE(SetWindowShape(window.hwnd, nullptr));
    shape = XShapeGetRectangles(display, static_cast<::Window>(window.hwnd), ShapeBounding, &count,
                                &ordering);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(shape[0].width, 100);
    XFree(shape);
    XCloseDisplay(display);
}

TEST(CursorImageTest, ArrowIsOutlinedWithItsTipAtTheHotSpot) {
    MemorySurface image;
    // Starts away from the expected 0, 0 so that a hot spot left unwritten is noticed.
    Point hotSpot{9, 9};
    ASSERT_TRUE(GetCursorImage(kArrowCursor, image, hotSpot));
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 32);
    EXPECT_EQ(hotSpot, (Point{0, 0}));
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF000000u); // tip: outline
    EXPECT_EQ(image.GetPixel(1, 5), 0xFFFFFFFFu); // body
    EXPECT_EQ(image.GetPixel(20, 20), 0u);        // outside: transparent
    EXPECT_FALSE(GetCursorImage(kNoCursor, image, hotSpot));
}

TEST(WindowDcTest, ContextOfAMissingWindowIsInvalid) {
    WindowDc dc(0x7FFFFF0u);
    EXPECT_FALSE(dc.IsValid());
    MemorySurface surface(4, 4);
    EXPECT_FALSE(dc.Blit(0, 0, surface));
}

} // namespace
