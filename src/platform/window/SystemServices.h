#pragma once

namespace platform {

// Lowers the calling thread to the lowest scheduling priority (nice 19), so that it only takes
// processor time nobody else wants. False when the system refuses.
bool SetThreadPriorityIdle();

// Holds the screen saver and monitor power-down off (true) or lets them run (false). Held off from
// the moment the first window is made, as a full-screen program expects.
void SetScreenSaverInhibited(bool inhibited);
bool IsScreenSaverInhibited();

} // namespace platform
