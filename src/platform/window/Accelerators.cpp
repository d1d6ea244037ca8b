/*
 * Turns key-down messages into commands by looking up the key together with the modifiers held at
 * that moment. Translate gathers the modifiers, Find picks the first matching entry, and the
 * command is sent at once instead of queued.
 */
#include "platform/window/Accelerators.h"

#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"

namespace platform {

uint16_t AcceleratorTable::Find(uint32_t virtualKey, uint8_t modifiers) const {
    constexpr uint8_t kModifierMask = kFShift | kFControl | kFAlt;
    for (const Accelerator& entry : entries_) {
        // Modifiers must match exactly: a Control entry (0x09, masked to 0x08) is not found while
        // Shift is held too (0x0C).
        if ((entry.flags & kFVirtKey) != 0 && entry.key == virtualKey &&
            (entry.flags & kModifierMask) == (modifiers & kModifierMask)) {
            return entry.command;
        }
    }
    return 0;
}

bool AcceleratorTable::Translate(Hwnd hwnd, const Msg& msg) const {
    if (hwnd == kNoWindow || (msg.message != kWmKeyDown && msg.message != kWmSysKeyDown)) {
        return false;
    }
    uint8_t modifiers = 0;
    if (GetKeyState(kVkShift) < 0) {
        modifiers |= kFShift;
    }
    if (GetKeyState(kVkControl) < 0) {
        modifiers |= kFControl;
    }
    if (GetKeyState(kVkMenu) < 0) {
        modifiers |= kFAlt;
    }
    uint16_t command = Find(static_cast<uint32_t>(msg.wParam), modifiers);
    if (command == 0) {
        return false;
    }
    SendMessage(hwnd, kWmCommand, MakeWParam(command, 1), 0);
    return true;
}

} // namespace platform
