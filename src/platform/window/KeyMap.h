#pragma once

#include <cstdint>

namespace platform {

// How one physical key is named to the system: its virtual-key code and its keyboard scan code
// (set 1, with 0x80 added for the extended keys; the same numbers keyboard devices report).
struct KeyCodes {
    uint32_t virtualKey = 0;
    uint32_t scanCode = 0;
};

// The codes of an SDL scancode (US layout); {0, 0} for a key the system has no name for.
KeyCodes KeyCodesForScancode(int sdlScancode);
// The SDL scancode of a scan code as above, or 0 when none maps to it.
int ScancodeForScanCode(uint32_t scanCode);
// The SDL scancode of a virtual-key code, or 0 (tests and key-state queries use it).
int ScancodeForVirtualKey(uint32_t virtualKey);

} // namespace platform
