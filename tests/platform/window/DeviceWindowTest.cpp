// The graphics device draws into the window layer's windows.

#include <gtest/gtest.h>

#include <unistd.h>

#include "WindowTestSupport.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/WindowSearch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace platform;
using windowtest::PumpUntil;
using windowtest::RecordingWindow;

namespace {

TEST(DeviceWindowTest, DevicePresentsIntoTheWindowAtItsClientSize) {
    // Spreads tests running side by side over left edges from 0 to 750, according to the process
    // id.
    const int32_t left = 150 * static_cast<int32_t>(getpid() % 6);
    RecordingWindow window(kWsPopup | kWsVisible, left, 420, 160, 120);
    ASSERT_NE(window.hwnd, kNoWindow);
    gfx::Direct3D* d3d = gfx::Direct3DCreate(gfx::Backend::OpenGl);
    ASSERT_NE(d3d, nullptr);
    // The same window id is carried over in the graphics layer's handle type; nothing is looked up
    // or created.
    gfx::WindowHandle handle = reinterpret_cast<gfx::WindowHandle>(window.hwnd);
    gfx::PresentParameters params;
    params.windowed = true; // back buffer of 0 x 0: the window's client size
    params.backBufferFormat = gfx::FmtX8R8G8B8;
    params.deviceWindow = handle;
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, gfx::DevTypeHal, handle, 0x40 | 0x4, &params, &device), kOk);
    // CreateDevice writes the size it chose back into params, so the requested 0 by 0 has become
    // 160 by 120.
    EXPECT_EQ(params.backBufferWidth, 160u);
    EXPECT_EQ(params.backBufferHeight, 120u);
    windowtest::PumpPendingEvents(window.hwnd);
    BringWindowToTop(window.hwnd);
    // The colour is laid out as alpha, red, green, blue: 0xFF00FF00 is opaque green, read back
    // below as 0x00FF00 once the top byte is masked off.
    ASSERT_EQ(device->Clear(0, nullptr, gfx::ClearTarget, 0xFF00FF00u, 1.0f, 0), kOk);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The last pixel of a 160 by 120 window is at 159, 119, so this shows that the picture reaches
    // the far corner.
    XImage* image =
        XGetImage(display, static_cast<::Window>(window.hwnd), 159, 119, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFFu, 0x00FF00u);
    XDestroyImage(image);
    XCloseDisplay(display);
    // Release returns the references left; 0 means that nothing else still holds the device. It
    // goes before the object that created it.
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

} // namespace
