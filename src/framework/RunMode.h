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

// The run mode of this process, set once from the command line at start; Saver until then.
extern int32_t g_runMode;
// Which switch was given: "aA", "cC", "pP", "S", "s", "tT", "Other", or "cC" without a switch.
extern std::string g_modeString;
