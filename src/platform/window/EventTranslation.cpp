// SDL events into window messages with the numbers and packing of Windows.

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/window/KeyMap.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform::detail {
namespace {

struct ButtonMessages {
    uint8_t sdlButton;
    WParam flag;
    uint32_t virtualKey;
    uint32_t down;
    uint32_t up;
    uint32_t doubleClick;
};

constexpr ButtonMessages kButtons[] = {
    {SDL_BUTTON_LEFT, kMkLButton, kVkLButton, kWmLButtonDown, kWmLButtonUp, kWmLButtonDblClk},
    {SDL_BUTTON_RIGHT, kMkRButton, kVkRButton, kWmRButtonDown, kWmRButtonUp, kWmRButtonDblClk},
    {SDL_BUTTON_MIDDLE, kMkMButton, kVkMButton, kWmMButtonDown, kWmMButtonUp, kWmMButtonDblClk},
};

// Left and right variants of the modifier keys, kept beside the generic code Windows sends.
uint32_t SidedModifier(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return kVkLShift;
    case SDL_SCANCODE_RSHIFT:
        return kVkRShift;
    case SDL_SCANCODE_LCTRL:
        return kVkLControl;
    case SDL_SCANCODE_RCTRL:
        return kVkRControl;
    case SDL_SCANCODE_LALT:
        return kVkLMenu;
    case SDL_SCANCODE_RALT:
        return kVkRMenu;
    default:
        return 0;
    }
}

void UpdateGenericModifiers() {
    SetKeyDown(kVkShift, IsKeyDown(kVkLShift) || IsKeyDown(kVkRShift));
    SetKeyDown(kVkControl, IsKeyDown(kVkLControl) || IsKeyDown(kVkRControl));
    SetKeyDown(kVkMenu, IsKeyDown(kVkLMenu) || IsKeyDown(kVkRMenu));
}

void TranslateKey(const SDL_KeyboardEvent& key) {
    const KeyCodes codes = KeyCodesForScancode(key.keysym.scancode);
    if (codes.virtualKey == 0) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    const bool repeat = key.repeat != 0;
    if ((codes.virtualKey == kVkLWin || codes.virtualKey == kVkRWin) && WindowsKeyLocked()) {
        return;
    }
    if (uint32_t sided = SidedModifier(key.keysym.scancode); sided != 0) {
        SetKeyDown(sided, down);
        UpdateGenericModifiers();
    } else {
        SetKeyDown(codes.virtualKey, down);
    }
    if (!repeat) {
        NotifyKey(codes.scanCode, down);
    }
    WindowRecord* record = FindRecordBySdlId(key.windowID);
    // Context bit: Alt held after this key's change (so the release of Alt itself has it clear).
    const bool alt = IsKeyDown(kVkMenu);
    // Alt turns keys into system keys, except together with Control (AltGr); F10 always is one.
    const bool system = (alt && !IsKeyDown(kVkControl)) || codes.virtualKey == kVkF10 ||
                        codes.virtualKey == kVkMenu;
    uint32_t message =
        down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    uint32_t bits = 1; // repeat count
    bits |= (codes.scanCode & 0x7Fu) << 16;
    if ((codes.scanCode & 0x80u) != 0) {
        bits |= 1u << 24; // extended key
    }
    if (alt) {
        bits |= 1u << 29; // context code
    }
    if (!down || repeat) {
        bits |= 1u << 30; // previous state: down
    }
    if (!down) {
        bits |= 1u << 31; // transition: released
    }
    if (record == nullptr) {
        // No window to receive it (it went away): the key state still follows the key.
        Msg msg;
        msg.message = message;
        msg.wParam = codes.virtualKey;
        msg.lParam = static_cast<LParam>(static_cast<int32_t>(bits));
        ApplyRetrieved(msg);
        return;
    }
    QueueMessage(record->hwnd, message, codes.virtualKey,
                 static_cast<LParam>(static_cast<int32_t>(bits)));
}

// The window that receives a mouse message: the capture window, else the window under it.
// Converts the point into that window's client coordinates.
WindowRecord* MouseTarget(uint32_t sdlId, Point& point) {
    WindowRecord* record = FindRecordBySdlId(sdlId);
    Hwnd capture = GetCapture();
    if (capture == kNoWindow || (record != nullptr && record->hwnd == capture)) {
        return record;
    }
    if (record != nullptr) {
        ClientToScreen(record->hwnd, point);
    } else {
        GetCursorPos(point);
    }
    ScreenToClient(capture, point);
    return FindRecord(capture);
}

void SendSetCursor(WindowRecord* target, uint32_t mouseMessage) {
    if (GetCapture() != kNoWindow) {
        return;
    }
    CallProc(target->hwnd, kWmSetCursor, target->hwnd,
             MakeLParam(static_cast<int32_t>(kHtClient), static_cast<int32_t>(mouseMessage)));
}

void TranslateMotion(const SDL_MouseMotionEvent& motion) {
    NotifyMouseMotion(motion.xrel, motion.yrel);
    Point point{motion.x, motion.y};
    WindowRecord* target = MouseTarget(motion.windowID, point);
    if (target == nullptr) {
        return;
    }
    const Hwnd hwnd = target->hwnd;
    SendSetCursor(target, kWmMouseMove);
    if (FindRecord(hwnd) != nullptr) {
        QueueMessage(hwnd, kWmMouseMove, MouseKeyFlags(), MakeLParam(point.x, point.y));
    }
}

void TranslateButton(const SDL_MouseButtonEvent& button) {
    const ButtonMessages* messages = nullptr;
    for (const ButtonMessages& entry : kButtons) {
        if (entry.sdlButton == button.button) {
            messages = &entry;
        }
    }
    if (messages == nullptr) {
        return;
    }
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    SetMouseButton(messages->flag, down);
    SetKeyDown(messages->virtualKey, down);
    NotifyMouseButton(static_cast<int>(messages - kButtons), down);
    Point point{button.x, button.y};
    WindowRecord* target = MouseTarget(button.windowID, point);
    if (target == nullptr) {
        return;
    }
    const bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0 &&
                             (target->classStyle & kCsDblClks) != 0;
    const uint32_t message =
        down ? (doubleClick ? messages->doubleClick : messages->down) : messages->up;
    const Hwnd hwnd = target->hwnd;
    if (down) {
        SendSetCursor(target, message);
    }
    if (FindRecord(hwnd) != nullptr) {
        QueueMessage(hwnd, message, MouseKeyFlags(), MakeLParam(point.x, point.y));
    }
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel) {
    int32_t notches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        notches = -notches;
    }
    if (notches == 0) {
        return;
    }
    const int32_t delta = notches * kWheelDelta;
    NotifyMouseWheel(delta);
    Point point{wheel.mouseX, wheel.mouseY};
    WindowRecord* record = FindRecordBySdlId(wheel.windowID);
    if (record != nullptr) {
        ClientToScreen(record->hwnd, point);
    } else {
        GetCursorPos(point);
    }
    Hwnd capture = GetCapture();
    Hwnd hwnd = capture != kNoWindow ? capture : (record != nullptr ? record->hwnd : kNoWindow);
    if (hwnd == kNoWindow) {
        return;
    }
    // The wheel's lParam holds screen coordinates.
    QueueMessage(hwnd, kWmMouseWheel,
                 MakeWParam(static_cast<uint32_t>(MouseKeyFlags()), static_cast<uint32_t>(delta)),
                 MakeLParam(point.x, point.y));
}

LParam ClientSizeOf(WindowRecord& record) {
    Rect client;
    GetClientRect(record.hwnd, client);
    return MakeLParam(client.right, client.bottom);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    WindowRecord* record = FindRecordBySdlId(event.windowID);
    if (record == nullptr) {
        return;
    }
    const Hwnd hwnd = record->hwnd;
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        record->needsPaint = true;
        record->needsErase = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        QueueMessage(hwnd, kWmMove, 0, MakeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!record->minimized) {
            QueueMessage(hwnd, kWmSize, record->maximized ? kSizeMaximized : kSizeRestored,
                         MakeLParam(event.data1, event.data2));
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        record->minimized = true;
        QueueMessage(hwnd, kWmSize, kSizeMinimized, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        record->minimized = false;
        record->maximized = true;
        QueueMessage(hwnd, kWmSize, kSizeMaximized, ClientSizeOf(*record));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (record->minimized || record->maximized) {
            record->minimized = false;
            record->maximized = false;
            QueueMessage(hwnd, kWmSize, kSizeRestored, ClientSizeOf(*record));
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        QueueMessage(hwnd, kWmActivate, kWaActive, 0);
        QueueMessage(hwnd, kWmSetFocus, 0, 0);
        NotifyFocus(hwnd, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        QueueMessage(hwnd, kWmActivate, kWaInactive, 0);
        QueueMessage(hwnd, kWmKillFocus, 0, 0);
        NotifyFocus(hwnd, false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        QueueMessage(hwnd, kWmSysCommand, kScClose, 0);
        break;
    default:
        break;
    }
}

void TranslateSystemEvent(const SDL_SysWMEvent& event) {
    if (event.msg == nullptr || event.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& xevent = event.msg->msg.x11.event;
    if (xevent.type == DestroyNotify) {
        // The X window went away under the program (the other client's window it lived in was
        // destroyed): it ends as if destroyed here, so its procedure sees WM_DESTROY.
        const Hwnd gone = static_cast<Hwnd>(xevent.xdestroywindow.window);
        if (IsRegistered(gone)) {
            DestroyWindow(gone);
        }
        return;
    }
    if (xevent.type != ClientMessage || xevent.xclient.format != 32 ||
        xevent.xclient.message_type != WindowMessageAtom(SdlDisplay())) {
        return;
    }
    const Hwnd hwnd = static_cast<Hwnd>(xevent.xclient.window);
    // Another client may name any number: only the application's private messages (0x8000 to
    // 0xBFFF, whose parameters are plain values) are taken. System messages carry pointers
    // (WM_GETMINMAXINFO) or end the window (WM_CLOSE, WM_DESTROY) and come only from this
    // process.
    const uint64_t message = static_cast<uint64_t>(xevent.xclient.data.l[0]);
    if (!IsRegistered(hwnd) || message < kWmApp || message > kWmAppLast) {
        return;
    }
    QueueMessage(hwnd, static_cast<uint32_t>(message),
                 static_cast<WParam>(static_cast<uint32_t>(xevent.xclient.data.l[1])),
                 static_cast<LParam>(static_cast<int32_t>(xevent.xclient.data.l[2])));
}

} // namespace

void TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_SYSWMEVENT:
        TranslateSystemEvent(event.syswm);
        break;
    case SDL_QUIT:
        // A termination signal (SIGINT, SIGTERM): close the program's windows in order, so
        // that it ends as if the user had closed them and saves what it saves on closing.
        for (Hwnd hwnd : OutermostOwnWindows()) {
            QueueMessage(hwnd, kWmClose, 0, 0);
        }
        break;
    default:
        break;
    }
}

} // namespace platform::detail
