#pragma once

#include <cstdint>
#include <string>

// How the screensaver was started (held in g_runMode).
enum RunMode : int32_t {
    Configure = 0,      // "/c": the configuration window, without the underwater world
    Preview = 1,        // "/p N": drawing inside the preview box, as a child of window N
    Saver = 2,          // "/s", "/S", any other letter, or no switch
    Test = 3,           // "/t": a test run
    ChangePassword = 4, // "/a": runs like the saver
};

extern int32_t g_runMode;
// Which switch was given: "aA", "cC", "pP", "S", "s", "tT", "Other", or "cC" without a switch.
extern std::string g_modeString;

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
constexpr uint32_t kStylePopupVisible = 0x90000000u;       // WS_POPUP | WS_VISIBLE
constexpr uint32_t kStyleConfigure = 0x800A0000u;          // WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
constexpr uint32_t kStyleChildVisible = 0x50000000u;       // WS_CHILD | WS_VISIBLE
constexpr uint32_t kStyleCaptionedVisible = 0x10CE0000u;   // visible, caption, sysmenu, frame, min

// Parses a whole process command line: the program name (quoted or bare) and then the first "/"
// or "-" switch. Never reads past the end of the text.
CommandLineChoice ParseCommandLineText(const std::string& commandLine);

// The process command line as the system sees it: the arguments joined with single blanks, the
// program name in double quotes when it holds a blank. Set once by the program's main().
void SetProcessCommandLine(int argc, const char* const* argv);
const std::string& GetProcessCommandLine();
std::string JoinCommandLine(int argc, const char* const* argv);
