/*
 * Supplies the windows and message pumps that the window tests share. A RecordingWindow creates a
 * real window whose procedure finds its recorder through a global list, stores the message, offers
 * it to the optional handler and otherwise runs the default handling. The pumps take messages from
 * the calling thread's queue and dispatch them, which is what fills the recordings. The globals
 * have no lock, so windows should be created, pumped and destroyed on one thread.
 */
#include "WindowTestSupport.h"

#include <thread>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/window/SdlWindowAccess.h"
#include "platform/window/Window.h"

namespace windowtest {
namespace {

// Set while CreateWindow runs, when messages already arrive but the constructor has no handle to
// register yet.
RecordingWindow* g_creating = nullptr;
// Non-owning pointers; each recorder removes its entries in its destructor.
std::vector<std::pair<platform::Hwnd, RecordingWindow*>> g_windows;

RecordingWindow* Owner(platform::Hwnd hwnd) {
    for (auto& entry : g_windows) {
        if (entry.first == hwnd) {
            return entry.second;
        }
    }
    return nullptr;
}

platform::LResult RecordingProc(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam) {
    RecordingWindow* window = Owner(hwnd);
    // The first message for an unknown handle during creation ties that handle to the recorder
    // under construction, so creation messages are recorded too.
    if (window == nullptr && g_creating != nullptr) {
        window = g_creating;
        g_windows.emplace_back(hwnd, window);
    }
    if (window != nullptr) {
        platform::Msg msg;
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        // Recorded before the handler runs, so messages that the handler consumes are in the list
        // as well.
        window->seen.push_back(msg);
        platform::LResult result = 0;
        if (window->handler && window->handler(msg, result)) {
            return result;
        }
    }
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterOnce() {
    static bool registered = false;
    if (!registered) {
        // A failed registration leaves the flag false, so the next window tries again.
        registered = platform::RegisterWindowClass(
            platform::WindowClass{kClassName, platform::kCsDblClks, RecordingProc});
    }
}

} // namespace

RecordingWindow::RecordingWindow(uint32_t style, int32_t x, int32_t y, int32_t width,
                                 int32_t height, platform::Hwnd parent, const std::string& title) {
    RegisterOnce();
    g_creating = this;
    hwnd = platform::CreateWindow(kClassName, title.c_str(), style, x, y, width, height, parent);
    g_creating = nullptr;
}

RecordingWindow::~RecordingWindow() {
    // The window may already be gone through a close. Destroying it comes first, while the list
    // entry still exists, so its last messages are recorded. The entry is then erased so that no
    // later message reaches the dead object, and the final pump clears what is left in the queue.
    if (platform::IsOwnWindow(hwnd)) {
        platform::DestroyWindow(hwnd);
    }
    for (auto it = g_windows.begin(); it != g_windows.end();) {
        it = it->second == this ? g_windows.erase(it) : it + 1;
    }
    PumpOnce();
}

// Keeps the order of arrival. An id listed twice would return its messages twice.
std::vector<platform::Msg> RecordingWindow::Only(const std::vector<uint32_t>& ids) const {
    std::vector<platform::Msg> kept;
    for (const platform::Msg& msg : seen) {
        for (uint32_t id : ids) {
            if (msg.message == id) {
                kept.push_back(msg);
            }
        }
    }
    return kept;
}

int PumpOnce() {
    int taken = 0;
    platform::Msg msg;
    while (platform::PeekMessage(msg, platform::kNoWindow, 0, 0, platform::kPmRemove)) {
        ++taken;
        // A quit is counted but not dispatched, and pumping goes on, so one left in the queue
        // cannot cut a later wait short.
        if (msg.message == platform::kWmQuit) {
            continue;
        }
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
    return taken;
}

void PumpPendingEvents(platform::Hwnd window) {
    // The X events a request causes are queued on the connection before the server answers a
    // later request, so a round trip makes them all readable; handling them may ask for more.
    SDL_SysWMinfo info;
    // SDL requires the caller's version in the structure before it fills in the rest.
    SDL_VERSION(&info.version);
    SDL_Window* sdl = platform::SdlWindowOf(window);
    Display* display = nullptr;
    if (sdl != nullptr && SDL_GetWindowWMInfo(sdl, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11) {
        display = info.info.x11.display;
    }
    // Bounded, so a window that keeps producing messages cannot hold the test forever. Without an
    // X11 display the loop just pumps until a pass takes nothing.
    for (int pass = 0; pass < 50; ++pass) {
        if (display != nullptr) {
            XSync(display, False);
        }
        if (PumpOnce() == 0) {
            return;
        }
    }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PumpOnce();
        // Checked after each pump and before the clock, so the condition is tested at least once
        // even with a limit of zero.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string UniqueTitle(const char* stem) {
    static int serial = 0;
    // The process id separates test programs running side by side and the counter separates calls
    // within one, as in "stem 4321-1".
    return std::string(stem) + " " + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

} // namespace windowtest
