#pragma once

#include "framework/RunMode.h"
#include "platform/base/ProcessCommandLine.h"

#include <cstdint>
#include <string>

// What the screensaver command line asks of the application. The style and the start-windowed
// flag are only set where the switch names them; otherwise the application keeps its own.
struct CommandLineChoice {
    int32_t runMode = Saver;
    std::string modeString;
    bool hasWindowStyle = false;
    uint32_t windowStyle = 0;
    bool hasStartWindowed = false;
    bool startWindowed = false;
    // The number after "A", "C" or "P" (0 when there is none): the parent or owner window.
    uint64_t parentWindow = 0;
};

// Window styles the command line chooses (the Win32 values).
constexpr uint32_t kStylePopupVisible = 0x90000000u;     // WS_POPUP | WS_VISIBLE
constexpr uint32_t kStyleConfigure = 0x800A0000u;        // WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
constexpr uint32_t kStyleChildVisible = 0x50000000u;     // WS_CHILD | WS_VISIBLE
constexpr uint32_t kStyleCaptionedVisible = 0x10CE0000u; // visible, caption, sysmenu, frame, min

// Parses a whole process command line: the program name (quoted or bare) and then the first "/"
// or "-" switch. Never reads past the end of the text.
CommandLineChoice ParseCommandLineText(const std::string& commandLine);
