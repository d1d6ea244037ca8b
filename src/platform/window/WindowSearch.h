#pragma once

#include <cstdint>
#include <functional>

#include "platform/window/Messages.h"

namespace platform {

// Called for each window of an enumeration; returning false stops it.
using EnumWindowsProc = std::function<bool(Hwnd)>;

// A top-level window (a client window directly under the root, or inside the window manager's
// frame) whose class and name equal the given ones without regard to case; a null class or title
// matches any. kNoWindow when there is none or no display.
Hwnd FindWindow(const char* className, const char* title);
// Every top-level window, in stacking order. Returns false when stopped early or without display.
bool EnumWindows(const EnumWindowsProc& proc);
// Every descendant of the window (children, their children ...), depth first.
bool EnumChildWindows(Hwnd parent, const EnumWindowsProc& proc);

// Raises the window, makes it the active window and gives it the keyboard focus; works on
// windows of other processes. False for a window that does not exist.
bool SetForegroundWindow(Hwnd hwnd);
bool BringWindowToTop(Hwnd hwnd);
// The active top-level window, or kNoWindow when none is known.
Hwnd GetForegroundWindow();
// The window that was last active among the window's pop-ups: the window itself here.
Hwnd GetLastActivePopup(Hwnd hwnd);
// The process that owns the window (its _NET_WM_PID), 0 when unknown. Windows of one process
// share its one window thread.
uint32_t GetWindowProcessId(Hwnd hwnd);

} // namespace platform
