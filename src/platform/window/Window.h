#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/window/Messages.h"

namespace platform {

// Window styles, as Windows numbers them. A style without kWsCaption has no frame; kWsChild makes
// the window a child of the parent given at creation (an X child window, which may belong to
// another X client). The frame of a captioned window is the window manager's: client and outer
// rectangles are the same here.
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsChild = 0x40000000u;
constexpr uint32_t kWsMinimize = 0x20000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsMaximize = 0x01000000u;
constexpr uint32_t kWsCaption = 0x00C00000u;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsThickFrame = 0x00040000u;
constexpr uint32_t kWsMinimizeBox = 0x00020000u;
constexpr uint32_t kWsMaximizeBox = 0x00010000u;

// Class styles.
constexpr uint32_t kCsVRedraw = 0x0001;
constexpr uint32_t kCsHRedraw = 0x0002;
constexpr uint32_t kCsDblClks = 0x0008; // clicks in quick succession arrive as double clicks

// ShowWindow commands.
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwShowMinimized = 2;
constexpr int kSwShowMaximized = 3;
constexpr int kSwShow = 5;
constexpr int kSwMinimize = 6;
constexpr int kSwRestore = 9;

// SetWindowPos flags and z-order places.
constexpr uint32_t kSwpNoSize = 0x0001;
constexpr uint32_t kSwpNoMove = 0x0002;
constexpr uint32_t kSwpNoZOrder = 0x0004;
constexpr uint32_t kSwpNoActivate = 0x0010;
constexpr uint32_t kSwpShowWindow = 0x0040;
constexpr uint32_t kSwpHideWindow = 0x0080;
constexpr Hwnd kHwndTop = 0;
constexpr Hwnd kHwndTopmost = static_cast<Hwnd>(-1);
constexpr Hwnd kHwndNoTopmost = static_cast<Hwnd>(-2);

// GetSystemMetrics indices.
constexpr int kSmCxScreen = 0;
constexpr int kSmCyScreen = 1;

// The application's window procedure: handles one message and returns its result.
using WindowProc = std::function<LResult(Hwnd, uint32_t message, WParam, LParam)>;

struct WindowClass {
    std::string name;   // also the X class hint (WM_CLASS) of every window of the class
    uint32_t style = 0; // kCs* flags
    WindowProc proc;
};

// WM_GETMINMAXINFO's lParam points at this record (sent once at creation; the minimum tracking
// size the procedure leaves in it is applied to the window).
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// Registers a window class. False for an empty name, no procedure or a name already registered.
bool RegisterWindowClass(const WindowClass& windowClass);
bool UnregisterWindowClass(const std::string& name);

// Creates a window of a registered class, outer rectangle (x, y, width, height) in screen
// coordinates, or in the parent's client coordinates for a kWsChild window. The window gets the
// class name as its X class and the title as its name. WM_GETMINMAXINFO and WM_CREATE are sent
// before it returns (a WM_CREATE result of -1 destroys it again). Returns kNoWindow when the
// class is unknown, the display cannot be opened, or the parent does not exist (a bad parent id
// is refused without any X error reaching the process).
Hwnd CreateWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                  int32_t width, int32_t height, Hwnd parent);
// Sends WM_DESTROY, destroys the window's own child windows and the window. False when the window
// is not one of this process.
bool DestroyWindow(Hwnd hwnd);

// True for a window of this process.
bool IsOwnWindow(Hwnd hwnd);
// True for any existing X window, of this process or another client.
bool IsWindow(Hwnd hwnd);
bool IsWindowVisible(Hwnd hwnd);
bool IsIconic(Hwnd hwnd);
Hwnd GetParent(Hwnd hwnd);

// Shows, hides, minimises, maximises or restores; returns whether the window was visible before.
bool ShowWindow(Hwnd hwnd, int command);
bool MoveWindow(Hwnd hwnd, int32_t x, int32_t y, int32_t width, int32_t height);
bool SetWindowPos(Hwnd hwnd, Hwnd insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);
uint32_t GetWindowStyle(Hwnd hwnd);
// Applies a new style (frame, resizing, visibility); returns the previous one, 0 on failure.
uint32_t SetWindowStyle(Hwnd hwnd, uint32_t style);
// Full screen as this system does it: a frameless window the size of the desktop, above others.
bool SetWindowFullscreen(Hwnd hwnd, bool fullscreen);

bool GetClientRect(Hwnd hwnd, Rect& rect);
// The window's rectangle in screen coordinates.
bool GetWindowRect(Hwnd hwnd, Rect& rect);
// Grows a client rectangle to the outer rectangle of a window of the style (no change here).
bool AdjustWindowRect(Rect& rect, uint32_t style, bool hasMenu);
bool ClientToScreen(Hwnd hwnd, Point& point);
bool ScreenToClient(Hwnd hwnd, Point& point);

bool SetWindowText(Hwnd hwnd, const char* text);
// The name and the class of any X window (other processes' too); false when it has none.
bool GetWindowText(Hwnd hwnd, std::string& text);
bool GetClassName(Hwnd hwnd, std::string& className);

// Marks the client area for a WM_PAINT, which the queue hands out when nothing else waits; with
// erase the next BeginPaint sends WM_ERASEBKGND first.
bool InvalidateRect(Hwnd hwnd, bool erase = true);
bool ValidateRect(Hwnd hwnd);

// What BeginPaint reports: whether the background still needs erasing (WM_ERASEBKGND was not
// handled) and the area to paint (the client area).
struct PaintStruct {
    bool erase = false;
    Rect paint;
};
// Starts painting: sends WM_ERASEBKGND (wParam 0: paint through a WindowDc of the window) when
// the background is marked for erasing, and validates the window. False for an unknown window.
bool BeginPaint(Hwnd hwnd, PaintStruct& paint);
void EndPaint(Hwnd hwnd, const PaintStruct& paint);

// Gives the window the shape of the union of the rectangles (client coordinates; X Shape
// extension), or its whole rectangle again with null. False without the extension.
bool SetWindowShape(Hwnd hwnd, const std::vector<Rect>* rects);
// Sends WM_PAINT at once when the window needs painting.
bool UpdateWindow(Hwnd hwnd);

// Size of the primary screen in pixels; false (and 0 x 0) without a display.
bool GetScreenSize(int32_t& width, int32_t& height);
int32_t GetSystemMetrics(int index);

// Cursors: kArrowCursor is the only shape; kNoCursor removes the cursor image.
using CursorHandle = uintptr_t;
constexpr CursorHandle kNoCursor = 0;
constexpr CursorHandle kArrowCursor = 32512;
// Returns the previous cursor.
CursorHandle SetCursor(CursorHandle cursor);
// Adds 1 or -1 to the display count and returns it; the cursor shows while the count is >= 0.
int ShowCursor(bool show);
bool GetCursorPos(Point& point);
bool SetCursorPos(int32_t x, int32_t y);
// Confines the cursor to the window under it (any rectangle) or, with null, frees it.
bool ClipCursor(const Rect* rect);

// Mouse capture: mouse messages go to the window until released, also outside it.
Hwnd SetCapture(Hwnd hwnd);
bool ReleaseCapture();
Hwnd GetCapture();

} // namespace platform
