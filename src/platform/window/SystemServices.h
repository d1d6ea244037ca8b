#pragma once

#include <string>

namespace platform {

// Lowers the calling thread to the lowest scheduling priority (nice 19), so that it only takes
// processor time nobody else wants. False when the system refuses.
bool SetThreadPriorityIdle();

// Holds the screen saver and monitor power-down off (true) or lets them run (false), through the
// desktop's session bus where there is one and the X server's screen saver extension. Held off
// from the moment the first window is made, as a full-screen program expects.
void SetScreenSaverInhibited(bool inhibited);
bool IsScreenSaverInhibited();

// Whether the X display named by DISPLAY can be opened; DisplayName is that name, empty when
// DISPLAY is not set.
bool CanOpenDisplay();
std::string DisplayName();

} // namespace platform
