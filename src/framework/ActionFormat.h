#pragma once

#include <cstdint>

// One action of the input action map: the application's value, the semantic it is bound to,
// flags and a display name.
struct InputAction {
    uint32_t appData = 0;
    uint32_t semantic = 0;
    uint32_t flags = 0;
    const char* name = nullptr;
};

// The action map the application binds its input devices with.
struct ActionFormat {
    static constexpr int kActionCount = 8;

    uint32_t size = 328;      // size of the record the action map was laid out for
    uint32_t actionSize = 40; // size of one action in that record
    uint32_t dataSize = 0;    // 4 bytes per action
    uint32_t actionCount = 0;
    InputAction actions[kActionCount];
    uint8_t guid[16] = {};
    uint32_t genre = 0;
    uint32_t bufferSize = 0;
    int32_t axisMin = 0;
    int32_t axisMax = 0;
    char name[260] = {};
};

// Semantics and flags the action map uses.
constexpr uint32_t kGenreBrowser = 0x24000000u;
constexpr uint32_t kActionFixedByApp = 0x10u;

// Fills the application's action map: two browser axes, four arrow keys, F2 and F3.
void FillActionFormat(ActionFormat& format);
