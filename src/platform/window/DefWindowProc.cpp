/*
 * Supplies the default reaction to window messages. Closing runs in stages, Alt+F4 to
 * kWmSysCommand to kWmClose to DestroyWindow, so a window procedure can step in at each message
 * before passing it on here.
 */
#include "platform/window/MessageQueue.h"

#include "platform/window/SystemServices.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform {

LResult DefWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kWmClose:
        DestroyWindow(hwnd);
        return 0;
    case kWmSysCommand:
        // The low four bits are masked off before comparing, as Windows reserves them: 0xF063
        // counts as 0xF060.
        switch (wParam & 0xFFF0u) {
        case kScClose:
            SendMessage(hwnd, kWmClose, 0, 0);
            break;
        case kScMinimize:
            ShowWindow(hwnd, kSwMinimize);
            break;
        case kScMaximize:
            ShowWindow(hwnd, kSwShowMaximized);
            break;
        case kScRestore:
            ShowWindow(hwnd, kSwRestore);
            break;
        case kScMonitorPower:
            SetScreenSaverInhibited(false);
            break;
        default:
            break;
        }
        return 0;
    case kWmSysKeyDown:
        if (wParam == kVkF4 && GetKeyState(kVkMenu) < 0) {
            // Posted rather than sent, so the close starts only after this key message has been
            // handled.
            PostMessage(hwnd, kWmSysCommand, kScClose, 0);
        }
        return 0;
    case kWmPaint: {
        PaintStruct paint;
        BeginPaint(hwnd, paint);
        EndPaint(hwnd, paint);
        return 0;
    }
    case kWmSetCursor:
        if (LoWord(static_cast<uintptr_t>(lParam)) == kHtClient) {
            SetCursor(kArrowCursor);
            return 1;
        }
        return 0;
    // Every point counts as client area, so a window wanting a draggable caption must answer this
    // message itself.
    case kWmNcHitTest:
        return kHtClient;
    case kWmNcLButtonDown:
        if (wParam == static_cast<WParam>(kHtCaption)) {
            detail::BeginWindowMove(hwnd);
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace platform
