#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/Messages.h"

namespace platform {

// Accelerator flags.
constexpr uint8_t kFVirtKey = 0x01;
constexpr uint8_t kFShift = 0x04;
constexpr uint8_t kFControl = 0x08;
constexpr uint8_t kFAlt = 0x10;

struct Accelerator {
    uint8_t flags =
        kFVirtKey; // the key is a virtual-key code; with the modifiers that must be held
    uint16_t key = 0;
    uint16_t command = 0;
};

// A table of keyboard accelerators: a key down (with exactly its modifiers) becomes WM_COMMAND
// with the command id in the low word and 1 in the high word of wParam.
class AcceleratorTable {
public:
    AcceleratorTable() = default;
    explicit AcceleratorTable(std::vector<Accelerator> entries) : entries_(std::move(entries)) {}

    // When the message is a key down (WM_KEYDOWN or WM_SYSKEYDOWN) matching an entry, sends
    // WM_COMMAND to the window and returns true; the caller then neither translates nor
    // dispatches the message.
    bool Translate(Hwnd hwnd, const Msg& msg) const;
    // The command of a key with the given modifiers held (kFShift/kFControl/kFAlt), 0 for none.
    uint16_t Find(uint32_t virtualKey, uint8_t modifiers) const;

    const std::vector<Accelerator>& Entries() const { return entries_; }

private:
    std::vector<Accelerator> entries_;
};

} // namespace platform
