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

} // namespace platform
