#include "platform/window/SystemServices.h"

#include <SDL2/SDL.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/window/WindowInternal.h"

namespace platform {

bool SetThreadPriorityIdle() {
    // On Linux the nice value of a thread id sets that thread's priority alone.
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, thread, 19) == 0;
}

void SetScreenSaverInhibited(bool inhibited) {
    if (!detail::EnsureVideo()) {
        return;
    }
    if (inhibited) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

bool IsScreenSaverInhibited() {
    return detail::VideoStarted() && SDL_IsScreenSaverEnabled() == SDL_FALSE;
}

} // namespace platform
