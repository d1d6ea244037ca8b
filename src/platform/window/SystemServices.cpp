#include "platform/window/SystemServices.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/window/WindowInternal.h"

namespace platform {

namespace {

// True when the server's screen saver extension can suspend the screen saver per client (1.1).
bool CanSuspendXScreenSaver(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return display != nullptr && XScreenSaverQueryExtension(display, &eventBase, &errorBase) &&
           XScreenSaverQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 1));
}

void HangUpAsTermination(int) {
    // SDL's handler for SIGTERM turns it into the quit event that closes the windows in order.
    ::raise(SIGTERM);
}

} // namespace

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
        return;
    }
    SDL_EnableScreenSaver();
    // SDL lifts a hold it took through the desktop's session bus, but not the X screen saver
    // suspension it falls back to without one. The server counts suspensions per connection and
    // SDL takes at most one, so one lift on SDL's connection ends it (and is harmless without).
    Display* display = detail::SdlDisplay();
    if (CanSuspendXScreenSaver(display)) {
        detail::XErrorTrap trap(display);
        XScreenSaverSuspend(display, False);
        trap.Failed();
    }
}

bool IsScreenSaverInhibited() {
    return detail::VideoStarted() && SDL_IsScreenSaverEnabled() == SDL_FALSE;
}

bool CanOpenDisplay() {
    return detail::QueryDisplay() != nullptr;
}

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

namespace detail {

void TreatHangUpAsTermination() {
    struct sigaction current {};
    // A hang-up that is ignored (nohup) or handled by someone else stays so.
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = &HangUpAsTermination;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace detail

} // namespace platform
