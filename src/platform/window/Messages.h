#pragma once

#include <cstdint>

#include "platform/base/Geometry.h"

namespace platform {

// A window as the system names it. For windows of this process and of other X clients alike the
// value is the X window id, so a number passed on a command line ("/p 12345") names a window.
using Hwnd = uintptr_t;
constexpr Hwnd kNoWindow = 0;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// One queued message, as PeekMessage and GetMessage hand it out.
struct Msg {
    Hwnd hwnd = kNoWindow;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0; // TimeGetTime() when the message was queued
    Point pt;          // cursor position on the screen when the message was queued
};

// Message numbers, as Windows numbers them (they cross processes and appear in the system's
// message handlers as plain values).
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmEraseBkgnd = 0x0014;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmWinIniChange = 0x001A;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmGetMinMaxInfo = 0x0024;
constexpr uint32_t kWmNcHitTest = 0x0084;
constexpr uint32_t kWmNcLButtonDown = 0x00A1;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMButtonDblClk = 0x0209;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmEnterMenuLoop = 0x0211;
constexpr uint32_t kWmExitMenuLoop = 0x0212;
constexpr uint32_t kWmPowerBroadcast = 0x0218;
constexpr uint32_t kWmEnterSizeMove = 0x0231;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmUser = 0x0400;
constexpr uint32_t kWmApp = 0x8000;
constexpr uint32_t kWmAppLast = 0xBFFF; // the last of the application's private messages

// WM_SIZE wParam.
constexpr WParam kSizeRestored = 0;
constexpr WParam kSizeMinimized = 1;
constexpr WParam kSizeMaximized = 2;

// WM_ACTIVATE low word of wParam.
constexpr WParam kWaInactive = 0;
constexpr WParam kWaActive = 1;

// WM_SYSCOMMAND wParam (the low four bits are the system's own and are masked off by handlers).
constexpr WParam kScSize = 0xF000;
constexpr WParam kScMove = 0xF010;
constexpr WParam kScMinimize = 0xF020;
constexpr WParam kScMaximize = 0xF030;
constexpr WParam kScClose = 0xF060;
constexpr WParam kScKeyMenu = 0xF100;
constexpr WParam kScRestore = 0xF120;
constexpr WParam kScScreenSave = 0xF140;
constexpr WParam kScMonitorPower = 0xF170;

// WM_POWERBROADCAST wParam.
constexpr WParam kPbtQuerySuspend = 0;
constexpr WParam kPbtResumeSuspend = 7;

// Hit-test results (WM_NCHITTEST, low word of WM_SETCURSOR's lParam, WM_NCLBUTTONDOWN wParam).
constexpr LResult kHtClient = 1;
constexpr LResult kHtCaption = 2;

// Key and button flags in the wParam of mouse messages.
constexpr WParam kMkLButton = 0x0001;
constexpr WParam kMkRButton = 0x0002;
constexpr WParam kMkShift = 0x0004;
constexpr WParam kMkControl = 0x0008;
constexpr WParam kMkMButton = 0x0010;

// One notch of the mouse wheel in the high word of WM_MOUSEWHEEL's wParam.
constexpr int32_t kWheelDelta = 120;

// Packing of the two message parameters.
constexpr LParam MakeLParam(int32_t low, int32_t high) {
    return static_cast<LParam>(static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                                                    (static_cast<uint32_t>(high) << 16)));
}
constexpr WParam MakeWParam(uint32_t low, uint32_t high) {
    return static_cast<WParam>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr uint16_t LoWord(uintptr_t value) {
    return static_cast<uint16_t>(value & 0xFFFFu);
}
constexpr uint16_t HiWord(uintptr_t value) {
    return static_cast<uint16_t>((value >> 16) & 0xFFFFu);
}
// Signed client coordinates out of a mouse message's lParam.
constexpr int32_t GetXLParam(LParam lParam) {
    return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lParam)));
}
constexpr int32_t GetYLParam(LParam lParam) {
    return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(lParam)));
}
// Signed wheel travel out of WM_MOUSEWHEEL's wParam, in units of kWheelDelta per notch.
constexpr int32_t GetWheelDelta(WParam wParam) {
    return static_cast<int16_t>(HiWord(wParam));
}

} // namespace platform
