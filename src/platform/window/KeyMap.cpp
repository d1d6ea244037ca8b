/*
 * Translates an SDL scancode into a virtual-key code and a keyboard scan code. One table indexed
 * by SDL scancode is built at the first lookup that passes the range check, from three loops over
 * regular key runs and a list of the remaining keys, and is only read after that. A slot that
 * nothing fills keeps its zero codes, so an unmapped key and an out-of-range scancode both give
 * {0, 0}.
 */
#include "platform/window/KeyMap.h"

#include <SDL2/SDL_scancode.h>

#include <array>

#include "platform/window/VirtualKeys.h"

namespace platform {
namespace {

// One row of kKeys. Rows may share a virtual key, as the two Shift keys do; their scan codes 0x2A
// and 0x36 still tell them apart.
struct KeyEntry {
    SDL_Scancode scancode;
    uint32_t virtualKey;
    uint32_t scanCode;
};

// Keys outside the letter, digit and function-key runs, which are filled in by loops below.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, kVkEscape, 0x01},
    {SDL_SCANCODE_MINUS, kVkOemMinus, 0x0C},
    {SDL_SCANCODE_EQUALS, kVkOemPlus, 0x0D},
    {SDL_SCANCODE_BACKSPACE, kVkBack, 0x0E},
    {SDL_SCANCODE_TAB, kVkTab, 0x0F},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6, 0x1B},
    {SDL_SCANCODE_RETURN, kVkReturn, 0x1C},
    {SDL_SCANCODE_LCTRL, kVkControl, 0x1D},
    {SDL_SCANCODE_SEMICOLON, kVkOem1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7, 0x28},
    {SDL_SCANCODE_GRAVE, kVkOem3, 0x29},
    {SDL_SCANCODE_LSHIFT, kVkShift, 0x2A},
    {SDL_SCANCODE_BACKSLASH, kVkOem5, 0x2B},
    {SDL_SCANCODE_COMMA, kVkOemComma, 0x33},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod, 0x34},
    {SDL_SCANCODE_SLASH, kVkOem2, 0x35},
    {SDL_SCANCODE_RSHIFT, kVkShift, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply, 0x37},
    {SDL_SCANCODE_LALT, kVkMenu, 0x38},
    {SDL_SCANCODE_SPACE, kVkSpace, 0x39},
    {SDL_SCANCODE_CAPSLOCK, kVkCapital, 0x3A},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll, 0x46},
    {SDL_SCANCODE_KP_7, kVkNumpad0 + 7, 0x47},
    {SDL_SCANCODE_KP_8, kVkNumpad0 + 8, 0x48},
    {SDL_SCANCODE_KP_9, kVkNumpad0 + 9, 0x49},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract, 0x4A},
    {SDL_SCANCODE_KP_4, kVkNumpad0 + 4, 0x4B},
    {SDL_SCANCODE_KP_5, kVkNumpad0 + 5, 0x4C},
    {SDL_SCANCODE_KP_6, kVkNumpad0 + 6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, kVkAdd, 0x4E},
    {SDL_SCANCODE_KP_1, kVkNumpad0 + 1, 0x4F},
    {SDL_SCANCODE_KP_2, kVkNumpad0 + 2, 0x50},
    {SDL_SCANCODE_KP_3, kVkNumpad0 + 3, 0x51},
    {SDL_SCANCODE_KP_0, kVkNumpad0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102, 0x56},
    {SDL_SCANCODE_F11, kVkF1 + 10, 0x57},
    {SDL_SCANCODE_F12, kVkF1 + 11, 0x58},
    {SDL_SCANCODE_KP_ENTER, kVkReturn, 0x9C},
    {SDL_SCANCODE_RCTRL, kVkControl, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot, 0xB7},
    {SDL_SCANCODE_RALT, kVkMenu, 0xB8},
    {SDL_SCANCODE_PAUSE, kVkPause, 0xC5},
    {SDL_SCANCODE_HOME, kVkHome, 0xC7},
    {SDL_SCANCODE_UP, kVkUp, 0xC8},
    {SDL_SCANCODE_PAGEUP, kVkPrior, 0xC9},
    {SDL_SCANCODE_LEFT, kVkLeft, 0xCB},
    {SDL_SCANCODE_RIGHT, kVkRight, 0xCD},
    {SDL_SCANCODE_END, kVkEnd, 0xCF},
    {SDL_SCANCODE_DOWN, kVkDown, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, kVkNext, 0xD1},
    {SDL_SCANCODE_INSERT, kVkInsert, 0xD2},
    {SDL_SCANCODE_DELETE, kVkDelete, 0xD3},
    {SDL_SCANCODE_LGUI, kVkLWin, 0xDB},
    {SDL_SCANCODE_RGUI, kVkRWin, 0xDC},
    {SDL_SCANCODE_APPLICATION, kVkApps, 0xDD},
};

// Scan codes of the letters in SDL's (alphabetical) order.
constexpr uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Tables {
    std::array<KeyCodes, SDL_NUM_SCANCODES> byScancode{};

    // Does no bounds check, so the scancode must be below SDL_NUM_SCANCODES. A second call for the
    // same scancode replaces the first.
    void Add(int scancode, uint32_t virtualKey, uint32_t scanCode) {
        byScancode[scancode] = KeyCodes{virtualKey, scanCode};
    }

    Tables() {
        // Relies on the letters' virtual-key codes being their ASCII capitals: i = 2 maps C to
        // 0x43 with scan code 0x2E.
        for (int i = 0; i < 26; ++i) {
            Add(SDL_SCANCODE_A + i, 'A' + i, kLetterScanCodes[i]);
        }
        // SDL orders the digit row 1..9, 0; so do the scan codes 0x02..0x0B.
        for (int i = 0; i < 10; ++i) {
            // The last step, i = 9, is the 0 key. It gets '0' and 0x02 + 9 = 0x0B; '1' + 9 would
            // give ':' instead.
            Add(SDL_SCANCODE_1 + i, i == 9 ? '0' : '1' + i, 0x02 + i);
        }
        // Ends at F10 (0x3B + 9 = 0x44). F11 and F12 have scan codes 0x57 and 0x58, outside this
        // run, so kKeys supplies them.
        for (int i = 0; i < 10; ++i) {
            Add(SDL_SCANCODE_F1 + i, kVkF1 + i, 0x3B + i);
        }
        for (const KeyEntry& key : kKeys) {
            Add(key.scancode, key.virtualKey, key.scanCode);
        }
    }
};

const Tables& GetTables() {
    // C++ runs this initialisation once, even if several threads make the first call together.
    static const Tables tables;
    return tables;
}

} // namespace

KeyCodes KeyCodesForScancode(int sdlScancode) {
    // Scancode 0 is SDL's unknown key. The check must precede the lookup because std::array's
    // operator[] does not test its index.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) {
        return KeyCodes{};
    }
    return GetTables().byScancode[sdlScancode];
}

} // namespace platform
