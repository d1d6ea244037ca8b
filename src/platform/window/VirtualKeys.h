/*
 * Names the key numbers that key messages and key state queries share, as compile-time constants
 * without any code. Only some codes have a name; the others are reached by arithmetic within a
 * consecutive run, so the values must not be renumbered.
 */
#pragma once

#include <cstdint>

namespace platform {

// Virtual-key codes, as Windows numbers them (wParam of the key messages, accelerator keys,
// GetKeyState). Letters and digits are their upper-case ASCII codes ('A', '0').
constexpr uint32_t kVkLButton = 0x01;
constexpr uint32_t kVkRButton = 0x02;
constexpr uint32_t kVkMButton = 0x04;
constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
// Shift, Control and Menu here do not tell left from right; the sided codes start at kVkLShift.
constexpr uint32_t kVkShift = 0x10;
constexpr uint32_t kVkControl = 0x11;
constexpr uint32_t kVkMenu = 0x12; // Alt
constexpr uint32_t kVkPause = 0x13;
constexpr uint32_t kVkCapital = 0x14;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkPrior = 0x21;
constexpr uint32_t kVkNext = 0x22;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkSnapshot = 0x2C;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkLWin = 0x5B;
constexpr uint32_t kVkRWin = 0x5C;
constexpr uint32_t kVkApps = 0x5D;
// The keypad digits are consecutive: keypad 7 is kVkNumpad0 + 7 = 0x67. They differ from the
// digits of the main row, which are '0' to '9'.
constexpr uint32_t kVkNumpad0 = 0x60;
constexpr uint32_t kVkMultiply = 0x6A;
constexpr uint32_t kVkAdd = 0x6B;
constexpr uint32_t kVkSubtract = 0x6D;
constexpr uint32_t kVkDecimal = 0x6E;
constexpr uint32_t kVkDivide = 0x6F;
constexpr uint32_t kVkF1 = 0x70; // F1..F24 are consecutive
constexpr uint32_t kVkF2 = 0x71;
constexpr uint32_t kVkF3 = 0x72;
constexpr uint32_t kVkF4 = 0x73;
// F5 to F9 and F11 have no name here; F5 is kVkF1 + 4 = 0x74.
constexpr uint32_t kVkF10 = 0x79;
constexpr uint32_t kVkF12 = 0x7B;
constexpr uint32_t kVkNumLock = 0x90;
constexpr uint32_t kVkScroll = 0x91;
// Left and right alternate from here to kVkRMenu, so each right-hand code is its left-hand code
// plus 1.
constexpr uint32_t kVkLShift = 0xA0;
constexpr uint32_t kVkRShift = 0xA1;
constexpr uint32_t kVkLControl = 0xA2;
constexpr uint32_t kVkRControl = 0xA3;
constexpr uint32_t kVkLMenu = 0xA4;
constexpr uint32_t kVkRMenu = 0xA5;
constexpr uint32_t kVkOem1 = 0xBA;      // ;:
constexpr uint32_t kVkOemPlus = 0xBB;   // =+
constexpr uint32_t kVkOemComma = 0xBC;  // ,<
constexpr uint32_t kVkOemMinus = 0xBD;  // -_
constexpr uint32_t kVkOemPeriod = 0xBE; // .>
constexpr uint32_t kVkOem2 = 0xBF;      // /?
constexpr uint32_t kVkOem3 = 0xC0;      // `~
constexpr uint32_t kVkOem4 = 0xDB;      // [{
constexpr uint32_t kVkOem5 = 0xDC;      // backslash |
constexpr uint32_t kVkOem6 = 0xDD;      // ]}
constexpr uint32_t kVkOem7 = 0xDE;      // '"
constexpr uint32_t kVkOem102 = 0xE2;

} // namespace platform
