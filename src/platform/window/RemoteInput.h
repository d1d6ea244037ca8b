#pragma once

#include "platform/window/Messages.h"

#include <cstdint>
#include <vector>

namespace platform {

// Drives and reads windows of any process through the X server, the way a person at the
// keyboard, mouse and screen would: for tests that run the programs themselves. Every call
// opens nothing new (the window layer's query connection) and returns false without a display
// or for a window that does not exist.

// Gives the window the keyboard focus, then presses and releases the key (a virtual-key code:
// letters, digits, Escape, Space, Enter, F1 to F12) through the XTest extension.
bool SendKeyStroke(Hwnd window, uint32_t virtualKey);
// Moves the pointer to screen coordinates through the XTest extension, as a real mouse does.
bool MovePointerTo(int32_t x, int32_t y);
// Moves the pointer to screen coordinates by warping it, as remote desktops and automation tools
// do (no device motion: the server reports only the pointer's new position).
bool WarpPointerTo(int32_t x, int32_t y);
// The window's size in pixels.
bool GetWindowSize(Hwnd window, int32_t& width, int32_t& height);
// The window's pixels in the rectangle as 0x00RRGGBB, rows top-down; false when the rectangle
// is not inside the window or the window is not viewable.
bool ReadWindowPixels(Hwnd window, int32_t x, int32_t y, int32_t width, int32_t height,
                      std::vector<uint32_t>& pixels);
// A plain mapped top-level window of the size at (0, 0), owned by no window record (a stand-in
// for another program's window); kNoWindow on failure. DestroyPlainWindow removes it.
Hwnd CreatePlainWindow(int32_t width, int32_t height);
// The same at screen position (x, y), its background filled with the colour (0x00RRGGBB).
Hwnd CreatePlainWindowAt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
void DestroyPlainWindow(Hwnd window);

// The X server's own screen saver, through its screen saver extension: the idle time in seconds
// after which it starts (0 never; ResetScreenSaverTimeout gives back the server's default, and
// stops a running screen saver), and whether it runs now with the milliseconds since the last
// input. False without a display or without the extension.
bool SetScreenSaverTimeout(int32_t seconds);
bool ResetScreenSaverTimeout();
bool ReadScreenSaverState(bool& active, uint32_t& idleMilliseconds);

} // namespace platform
