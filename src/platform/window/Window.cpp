/*
 * Implements a Windows-style window API on top of SDL and Xlib, with the X window id serving as
 * the window handle. CreateWindow looks up a registered class, makes a top-level window through
 * SDL or a child through Xlib, stores a WindowRecord, and only then calls the window procedure;
 * DestroyWindow undoes this. All functions share one LayerState, which holds the records, classes,
 * displays, capture and cursor. Several functions fall back to asking the X server when a handle
 * has no record, so they also work on windows of other programs. EnsureVideo has to succeed before
 * a window can be made.
 */
#include "platform/window/Window.h"

// Before the X headers, whose macros (None, Always ...) clash with the device's names.

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/window/MessageQueue.h"
#include "platform/window/SdlWindowAccess.h"
#include "platform/window/WindowInternal.h"
#include "platform/window/WindowSearch.h"

namespace platform::detail {
namespace {

// Hashes the lower-cased name, because the map needs names that CaseInsensitiveEqual treats as
// equal to have equal hashes. "Edit" and "EDIT" thus find the same class.
struct CaseInsensitiveHash {
    size_t operator()(const std::string& text) const {
        std::string lower = text;
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which a plain char above 127 may be.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::hash<std::string>()(lower);
    }
};
struct CaseInsensitiveEqual {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) == 0;
    }
};

// The whole state of the layer. Only ids has a mutex, and videoStarted is atomic; the other
// members are read and written without a lock, so they must stay with one thread.
struct LayerState {
    std::mutex idsMutex;
    // The keys of records once more, under idsMutex, so that another thread can ask whether a
    // window exists without touching the records.
    std::unordered_set<Hwnd> ids;
    // The records are held by pointer, so a WindowRecord stays at its address when the map grows.
    // It is freed when DestroyWindow erases the entry.
    std::unordered_map<Hwnd, std::unique_ptr<WindowRecord>> records;
    std::unordered_map<std::string, WindowClass, CaseInsensitiveHash, CaseInsensitiveEqual> classes;
    std::atomic<bool> videoStarted{false}; // read by posting threads
    // Remembers a failed start, so EnsureVideo does not try again for the rest of the process.
    bool videoFailed = false;
    SDL_Window* anchor = nullptr;
    Display* sdlDisplay = nullptr;
    // Opened by QueryDisplay only while SDL has no connection yet.
    Display* ownDisplay = nullptr;
    bool ownDisplayTried = false;
    Hwnd capture = kNoWindow;
    Hwnd clipWindow = kNoWindow;
    // The cursor may show while this is 0 or more, so it starts out visible and a single hide
    // makes it -1.
    int cursorCount = 0;
    CursorHandle cursor = kArrowCursor;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
LayerState& State() {
    static LayerState state;
    return state;
}

// Events an X child window must report for SDL to turn them into its events.
constexpr long kChildEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                 LeaveWindowMask | ExposureMask | StructureNotifyMask |
                                 FocusChangeMask | PropertyChangeMask;

// Returns 0 when SDL cannot describe the window or does not run on X11.
unsigned long XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to know its layout, so it has to be filled in
    // before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return static_cast<unsigned long>(info.info.x11.window);
}

// The cursor shows only when the count is not negative and a cursor is set; either condition alone
// can hide it.
void ApplyCursorVisibility() {
    if (!VideoStarted()) {
        return;
    }
    LayerState& state = State();
    bool visible = state.cursorCount >= 0 && state.cursor != kNoCursor;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace

bool VideoStarted() {
    return State().videoStarted;
}

// Starts SDL's video once and remembers the outcome either way, so repeated calls are cheap. On
// failure nothing stays half started: the anchor window and the video subsystem are taken down
// again.
bool EnsureVideo() {
    LayerState& state = State();
    if (state.videoStarted) {
        return true;
    }
    if (state.videoFailed) {
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        state.videoFailed = true;
        return false;
    }
    // The hints come before the start of the video subsystem, since SDL picks its driver there.
    // The rest of this code needs X11, so no other driver may be chosen.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Lets SDL_CreateWindowFrom give adopted windows OpenGL, which CreateChildWindow relies on.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.videoFailed = true;
        return false;
    }
    // SDL leaves these raw window system events off by default.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // SDL turns SIGINT and SIGTERM into its quit event; a closed terminal's SIGHUP goes the same
    // way.
    TreatHangUpAsTermination();
    SDL_StopTextInput();
    // A hidden window gives the layer SDL's X connection before any window of the system exists
    // (a child window in a foreign parent is made with Xlib on that connection).
    state.anchor = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Without an X11 window there is no Display to share, so this counts as a failed start.
    if (state.anchor == nullptr || SDL_GetWindowWMInfo(state.anchor, &info) == SDL_FALSE ||
        info.subsystem != SDL_SYSWM_X11) {
        if (state.anchor != nullptr) {
            SDL_DestroyWindow(state.anchor);
            state.anchor = nullptr;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.videoFailed = true;
        return false;
    }
    state.sdlDisplay = info.info.x11.display;
    InstallXErrorHandler();
    // Set last, so a thread that sees it true also sees the display stored before it.
    state.videoStarted = true;
    return true;
}

Display* SdlDisplay() {
    return State().sdlDisplay;
}

// Prefers SDL's connection and otherwise opens one of its own, which allows queries without
// starting video. Once video runs the answer changes to SDL's display, so callers should ask each
// time instead of keeping the pointer.
Display* QueryDisplay() {
    LayerState& state = State();
    if (state.sdlDisplay != nullptr) {
        return state.sdlDisplay;
    }
    if (!state.ownDisplayTried) {
        // Set before the attempt, so an unreachable server is tried only once.
        state.ownDisplayTried = true;
        state.ownDisplay = XOpenDisplay(nullptr);
        if (state.ownDisplay != nullptr) {
            InstallXErrorHandler();
        }
    }
    return state.ownDisplay;
}

WindowRecord* FindRecord(Hwnd hwnd) {
    auto found = State().records.find(hwnd);
    return found == State().records.end() ? nullptr : found->second.get();
}

// Searches all records, since the map is keyed by handle and not by SDL's id. Null means that the
// SDL window is not one of the layer's, as with the hidden anchor.
WindowRecord* FindRecordBySdlId(uint32_t sdlId) {
    for (auto& entry : State().records) {
        if (entry.second->sdlId == sdlId) {
            return entry.second.get();
        }
    }
    return nullptr;
}

// Returns handles instead of record pointers: if painting one window destroys another, the stale
// handle simply finds no record. Hidden windows keep their flag and turn up once they are visible.
std::vector<Hwnd> WindowsNeedingPaint() {
    std::vector<Hwnd> windows;
    for (auto& entry : State().records) {
        if (entry.second->needsPaint && (entry.second->style & kWsVisible) != 0) {
            windows.push_back(entry.first);
        }
    }
    return windows;
}

std::vector<Hwnd> OutermostOwnWindows() {
    std::vector<Hwnd> windows;
    const auto& records = State().records;
    for (const auto& entry : records) {
        // A window counts as outermost when its parent has no record, which covers both no parent
        // and a parent that belongs to another program.
        if (records.count(entry.second->parent) == 0) {
            windows.push_back(entry.first);
        }
    }
    return windows;
}

// Reads ids under the lock and leaves the records alone, so any thread may call it.
bool IsRegistered(Hwnd hwnd) {
    LayerState& state = State();
    std::lock_guard<std::mutex> lock(state.idsMutex);
    return state.ids.count(hwnd) != 0;
}

// Calls the window's procedure directly and returns its result, or 0 when the window is gone or
// has no procedure.
LResult CallProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || !record->proc) {
        return 0;
    }
    // Copied out because the procedure may destroy its own window, which frees the record while
    // the call is still running.
    WindowProc proc = record->proc;
    return proc(hwnd, message, wParam, lParam);
}

} // namespace platform::detail

namespace platform {

using detail::FindRecord;
using detail::QueryDisplay;
using detail::SdlDisplay;
using detail::State;
using detail::WindowRecord;
using detail::XErrorTrap;

SDL_Window* SdlWindowOf(Hwnd hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    return record == nullptr ? nullptr : record->sdl;
}

// Needs a name and a procedure. A name already taken, in whatever case, keeps its first
// registration and gives false.
bool RegisterWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || !windowClass.proc) {
        return false;
    }
    return State().classes.emplace(windowClass.name, windowClass).second;
}

// Existing windows carry on, because CreateWindow copied the procedure and style into their
// records.
bool UnregisterWindowClass(const std::string& name) {
    return State().classes.erase(name) != 0;
}

namespace {

// Creates an X child window under the parent (of any client) on SDL's connection and adopts it
// into SDL with OpenGL. kNoWindow when the parent does not exist.
SDL_Window* CreateChildWindow(Hwnd parent, const std::string& className, const std::string& title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              unsigned long& xWindow) {
    Display* display = SdlDisplay();
    xWindow = 0;
    {
        // The parent may belong to another program and vanish at any time, so its existence is
        // checked under a trap of its own before anything is created.
        XErrorTrap trap(display);
        XWindowAttributes attributes{};
        Status status = XGetWindowAttributes(display, static_cast<Window>(parent), &attributes);
        if (trap.Failed() || status == 0) {
            return nullptr;
        }
    }
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    // Colormap and border are given explicitly because the parent may have another visual or
    // depth, in which case X's default of copying them from the parent fails with BadMatch.
    attributes.colormap = DefaultColormap(display, screen);
    attributes.border_pixel = 0;
    // Without a background the server does not fill exposed areas, so they do not flash before the
    // program draws.
    attributes.background_pixmap = None;
    XErrorTrap trap(display);
    // X rejects a width or height of 0, so both are raised to at least 1.
    Window window = XCreateWindow(
        display, static_cast<Window>(parent), x, y, static_cast<unsigned>(std::max(1, width)),
        static_cast<unsigned>(std::max(1, height)), 0, DefaultDepth(display, screen), InputOutput,
        DefaultVisual(display, screen), CWColormap | CWBorderPixel | CWBackPixmap, &attributes);
    if (trap.Failed() || window == 0) {
        return nullptr;
    }
    detail::SetXClassAndTitle(display, window, className, title);
    XSelectInput(display, window, detail::kChildEventMask);
    if ((style & kWsVisible) != 0) {
        XMapWindow(display, window);
    }
    // Covers the requests made since the first check: class and title, event selection and
    // mapping.
    if (trap.Failed()) {
        XDestroyWindow(display, window);
        return nullptr;
    }
    // SDL takes a native window as a pointer, so the X id itself is passed in pointer form.
    SDL_Window* sdl = SDL_CreateWindowFrom(reinterpret_cast<const void*>(window));
    if (sdl == nullptr) {
        XDestroyWindow(display, window);
        XSync(display, False);
        return nullptr;
    }
    // Written only on success. From here on the caller has two things to release, the SDL window
    // and the X window beneath it.
    xWindow = window;
    return sdl;
}

// Translates the style bits into SDL window flags.
SDL_Window* CreateTopLevelWindow(const std::string& title, uint32_t style, int32_t x, int32_t y,
                                 int32_t width, int32_t height) {
    uint32_t flags = SDL_WINDOW_OPENGL;
    flags |= (style & kWsVisible) != 0 ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // Compared with the whole mask, so a style that has only some of the caption bits is
    // borderless too.
    if ((style & kWsCaption) != kWsCaption) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if ((style & kWsThickFrame) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if ((style & kWsMinimize) != 0) {
        flags |= SDL_WINDOW_MINIMIZED;
    }
    if ((style & kWsMaximize) != 0) {
        flags |= SDL_WINDOW_MAXIMIZED;
    }
    return SDL_CreateWindow(title.c_str(), x, y, std::max(1, width), std::max(1, height), flags);
}

// Does its work once per window, at the first showing; hiding and showing again does not repeat
// it.
void NoteShown(WindowRecord& record) {
    if (record.shownOnce) {
        return;
    }
    record.shownOnce = true;
    // Windows asks a top-level window whether the monitor may power down when its timeout falls
    // due; here the question is asked once, when the window first shows. DefWindowProc lets the
    // screen saver run again; a window that swallows the command keeps it held off.
    if ((record.style & kWsChild) == 0) {
        // Posted instead of called, so the procedure gets it from the queue and not in the middle
        // of CreateWindow or ShowWindow.
        PostMessage(record.hwnd, kWmSysCommand, kScMonitorPower, 2);
    }
}

} // namespace

// Makes the native window, registers its record, then sends kWmGetMinMaxInfo followed by
// kWmCreate. It gives kNoWindow for an unknown class, a child without a parent, a native failure
// or a procedure that answers kWmCreate with -1.
Hwnd CreateWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                  int32_t width, int32_t height, Hwnd parent) {
    if (className == nullptr || !detail::EnsureVideo()) {
        return kNoWindow;
    }
    auto found = State().classes.find(className);
    if (found == State().classes.end()) {
        return kNoWindow;
    }
    const WindowClass windowClass = found->second;
    const std::string text = title == nullptr ? "" : title;
    Display* display = SdlDisplay();

    SDL_Window* sdl = nullptr;
    unsigned long xWindow = 0;
    bool child = (style & kWsChild) != 0;
    if (child) {
        if (parent == kNoWindow) {
            return kNoWindow;
        }
        sdl =
            CreateChildWindow(parent, windowClass.name, text, style, x, y, width, height, xWindow);
    } else {
        sdl = CreateTopLevelWindow(text, style, x, y, width, height);
        if (sdl != nullptr) {
            xWindow = detail::XWindowOf(sdl);
            if (xWindow == 0) {
                SDL_DestroyWindow(sdl);
                sdl = nullptr;
            } else {
                detail::SetXClassAndTitle(display, xWindow, windowClass.name, text);
                // For a top-level window the parent is only an owner: the hint tells the window
                // manager that the two belong together, but the window does not live inside the
                // parent.
                if (parent != kNoWindow) {
                    XErrorTrap trap(display);
                    XSetTransientForHint(display, xWindow, static_cast<Window>(parent));
                }
            }
        }
    }
    if (sdl == nullptr) {
        return kNoWindow;
    }

    auto record = std::make_unique<WindowRecord>();
    // The handle is the X window id, which is why handles can be passed straight to Xlib, and why
    // windows of other programs have usable handles as well.
    record->hwnd = static_cast<Hwnd>(xWindow);
    record->sdl = sdl;
    record->sdlId = SDL_GetWindowID(sdl);
    record->className = windowClass.name;
    record->classStyle = windowClass.style;
    record->proc = windowClass.proc;
    record->style = style;
    record->parent = parent;
    record->madeWithXlib = child;
    record->minimized = (style & kWsMinimize) != 0;
    record->maximized = (style & kWsMaximize) != 0;
    const Hwnd hwnd = record->hwnd;
    // Must happen before the first CallProc, which finds the procedure through the record.
    State().records[hwnd] = std::move(record);
    {
        std::lock_guard<std::mutex> lock(State().idsMutex);
        State().ids.insert(hwnd);
    }
    detail::SetWindowThread();

    MinMaxInfo limits{};
    // The procedure starts from SDL's current minimum and may overwrite it. The result is applied
    // only if both sides are positive, so 640 by 0 would be ignored.
    SDL_GetWindowMinimumSize(sdl, &limits.minTrackSize.x, &limits.minTrackSize.y);
    detail::CallProc(hwnd, kWmGetMinMaxInfo, 0, reinterpret_cast<LParam>(&limits));
    if (!child && limits.minTrackSize.x > 0 && limits.minTrackSize.y > 0) {
        SDL_SetWindowMinimumSize(sdl, limits.minTrackSize.x, limits.minTrackSize.y);
    }
    if (detail::CallProc(hwnd, kWmCreate, 0, 0) == -1) {
        // The refused window goes through the normal path, so its procedure receives kWmDestroy as
        // well.
        DestroyWindow(hwnd);
        return kNoWindow;
    }
    // Looked up again, since the handler of kWmCreate may have destroyed the window.
    if (WindowRecord* created = FindRecord(hwnd); created != nullptr) {
        created->needsPaint = (style & kWsVisible) != 0;
        created->needsErase = created->needsPaint;
        if ((style & kWsVisible) != 0) {
            NoteShown(*created);
        }
    }
    return hwnd;
}

// The procedure hears kWmDestroy while the record and children still exist; then the children go,
// then the record, and the native window last. False means that the handle has no record.
bool DestroyWindow(Hwnd hwnd) {
    if (FindRecord(hwnd) == nullptr) {
        return false;
    }
    detail::CallProc(hwnd, kWmDestroy, 0, 0);
    // Gathered first because each recursive call erases from the records, which would break a loop
    // running over them. Owned top-level windows are not included, as they lack kWsChild.
    std::vector<Hwnd> children;
    for (auto& entry : State().records) {
        if (entry.second->parent == hwnd && (entry.second->style & kWsChild) != 0) {
            children.push_back(entry.first);
        }
    }
    for (Hwnd child : children) {
        DestroyWindow(child);
    }
    // The handlers called above may already have destroyed this window, in which case nothing is
    // left to do.
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return true;
    }
    if (State().capture == hwnd) {
        ReleaseCapture();
    }
    if (State().clipWindow == hwnd) {
        State().clipWindow = kNoWindow;
    }
    // Both values are copied out because erasing the entry frees the record.
    SDL_Window* sdl = record->sdl;
    bool madeWithXlib = record->madeWithXlib;
    State().records.erase(hwnd);
    {
        std::lock_guard<std::mutex> lock(State().idsMutex);
        State().ids.erase(hwnd);
    }
    // An X id can be used again, so a message left in the queue might reach a later window with
    // the same number.
    detail::DropMessagesFor(hwnd);
    SDL_DestroyWindow(sdl);
    // SDL does not destroy a window it merely adopted, so the X window needs its own request. The
    // trap covers a window that has already disappeared along with its parent.
    if (madeWithXlib) {
        XErrorTrap trap(SdlDisplay());
        XDestroyWindow(SdlDisplay(), static_cast<Window>(hwnd));
    }
    return true;
}

bool IsOwnWindow(Hwnd hwnd) {
    return detail::IsRegistered(hwnd);
}

// Gives the parent or owner named at creation; a window of another program gives kNoWindow.
Hwnd GetParent(Hwnd hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    return record == nullptr ? kNoWindow : record->parent;
}

namespace {

// Works for windows of any program and returns false when the window does not exist.
bool XAttributes(Hwnd hwnd, XWindowAttributes& attributes) {
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return false;
    }
    XErrorTrap trap(display);
    Status status = XGetWindowAttributes(display, static_cast<Window>(hwnd), &attributes);
    return !trap.Failed() && status != 0;
}

void SetVisibleBit(WindowRecord& record, bool visible) {
    record.style = visible ? (record.style | kWsVisible) : (record.style & ~kWsVisible);
}

// The result says whether the window was visible before, not whether the command worked.
bool ShowForeignWindow(Hwnd hwnd, int command) {
    Display* display = QueryDisplay();
    XWindowAttributes attributes{};
    if (!XAttributes(hwnd, attributes)) {
        return false;
    }
    bool wasVisible = attributes.map_state == IsViewable;
    XErrorTrap trap(display);
    switch (command) {
    case kSwHide:
        XUnmapWindow(display, static_cast<Window>(hwnd));
        break;
    case kSwMinimize:
    case kSwShowMinimized:
        // Iconifying is a request to the window manager, so the window may not be minimised yet on
        // return.
        XIconifyWindow(display, static_cast<Window>(hwnd), DefaultScreen(display));
        break;
    default:
        // Mapping a client window again takes it out of the iconic state.
        XMapRaised(display, static_cast<Window>(hwnd));
        break;
    }
    trap.Failed();
    return wasVisible;
}

} // namespace

// For own windows the style bit answers without a round trip. It reflects what was asked for,
// whereas the server's answer for other windows also depends on their ancestors being mapped.
bool IsWindowVisible(Hwnd hwnd) {
    if (WindowRecord* record = FindRecord(hwnd); record != nullptr) {
        return (record->style & kWsVisible) != 0;
    }
    XWindowAttributes attributes{};
    return XAttributes(hwnd, attributes) && attributes.map_state == IsViewable;
}

// Own windows answer from the record. For others the window manager's WM_STATE property is read; a
// window without it counts as not minimised.
bool IsIconic(Hwnd hwnd) {
    if (WindowRecord* record = FindRecord(hwnd); record != nullptr) {
        return record->minimized;
    }
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return false;
    }
    XErrorTrap trap(display);
    constexpr unsigned long kIconicState = 3;
    const unsigned long wmState = XInternAtom(display, "WM_STATE", False);
    std::vector<unsigned long> state = detail::ReadCardinals(display, hwnd, "WM_STATE", wmState);
    return !state.empty() && state[0] == kIconicState;
}

// Returns whether the window was visible before the call, as the style bit had it. A window
// without a record is handled by ShowForeignWindow.
bool ShowWindow(Hwnd hwnd, int command) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return ShowForeignWindow(hwnd, command);
    }
    bool wasVisible = (record->style & kWsVisible) != 0;
    bool show = command != kSwHide;
    // Children know only mapped and unmapped, so minimise, maximise and restore all just show
    // them.
    if (record->madeWithXlib) {
        XErrorTrap trap(SdlDisplay());
        if (show) {
            XMapWindow(SdlDisplay(), static_cast<Window>(hwnd));
        } else {
            XUnmapWindow(SdlDisplay(), static_cast<Window>(hwnd));
        }
    } else {
        switch (command) {
        case kSwHide:
            SDL_HideWindow(record->sdl);
            break;
        case kSwMinimize:
        case kSwShowMinimized:
            SDL_ShowWindow(record->sdl);
            SDL_MinimizeWindow(record->sdl);
            break;
        case kSwShowMaximized:
            SDL_ShowWindow(record->sdl);
            SDL_MaximizeWindow(record->sdl);
            break;
        case kSwRestore:
        case kSwShowNormal:
            SDL_ShowWindow(record->sdl);
            SDL_RestoreWindow(record->sdl);
            break;
        default:
            SDL_ShowWindow(record->sdl);
            break;
        }
    }
    if ((record = FindRecord(hwnd)) != nullptr) {
        SetVisibleBit(*record, show);
        // Every show asks for a full repaint with erase, because the contents may have been lost
        // while hidden.
        if (show) {
            record->needsPaint = true;
            record->needsErase = true;
            NoteShown(*record);
        }
    }
    return wasVisible;
}

// The kSwpNo flags switch parts off, so flags of 0 move, resize and restack at once. Only windows
// with a record are accepted.
bool SetWindowPos(Hwnd hwnd, Hwnd insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    if (record->madeWithXlib) {
        XErrorTrap trap(SdlDisplay());
        Window window = static_cast<Window>(hwnd);
        // When both change, a single request lets the server apply them in one step, without
        // showing the new position at the old size.
        if ((flags & kSwpNoMove) == 0 && (flags & kSwpNoSize) == 0) {
            XMoveResizeWindow(SdlDisplay(), window, x, y, std::max(1, width), std::max(1, height));
        } else if ((flags & kSwpNoMove) == 0) {
            XMoveWindow(SdlDisplay(), window, x, y);
        } else if ((flags & kSwpNoSize) == 0) {
            XResizeWindow(SdlDisplay(), window, std::max(1, width), std::max(1, height));
        }
        if ((flags & kSwpNoZOrder) == 0 && insertAfter == kHwndTop) {
            XRaiseWindow(SdlDisplay(), window);
        }
    } else {
        if ((flags & kSwpNoSize) == 0) {
            SDL_SetWindowSize(record->sdl, std::max(1, width), std::max(1, height));
        }
        if ((flags & kSwpNoMove) == 0) {
            SDL_SetWindowPosition(record->sdl, x, y);
        }
        if ((flags & kSwpNoZOrder) == 0) {
            // Only these two values change the always-on-top state; for others it stays as it was.
            if (insertAfter == kHwndTopmost || insertAfter == kHwndNoTopmost) {
                SDL_SetWindowAlwaysOnTop(record->sdl,
                                         insertAfter == kHwndTopmost ? SDL_TRUE : SDL_FALSE);
            }
            if (insertAfter != kHwndNoTopmost) {
                XErrorTrap trap(SdlDisplay());
                XRaiseWindow(SdlDisplay(), static_cast<Window>(hwnd));
            }
        }
    }
    // If both flags are given, showing wins.
    if ((flags & kSwpShowWindow) != 0) {
        ShowWindow(hwnd, kSwShow);
    } else if ((flags & kSwpHideWindow) != 0) {
        ShowWindow(hwnd, kSwHide);
    }
    // Xlib buffers requests, and this sends them now instead of at the next event read.
    XFlush(SdlDisplay());
    return true;
}

// kHwndTop is only a filler here, since kSwpNoZOrder keeps the stacking unchanged.
bool MoveWindow(Hwnd hwnd, int32_t x, int32_t y, int32_t width, int32_t height) {
    return SetWindowPos(hwnd, kHwndTop, x, y, width, height, kSwpNoZOrder);
}

uint32_t GetWindowStyle(Hwnd hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    return record == nullptr ? 0 : record->style;
}

// Stores the new style, applies the parts SDL can change and returns the previous style; 0 also
// stands for a window without a record.
uint32_t SetWindowStyle(Hwnd hwnd, uint32_t style) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    const uint32_t previous = record->style;
    // A window stays a child or a top-level window for its whole life.
    style = (style & ~kWsChild) | (previous & kWsChild);
    record->style = style;
    if (!record->madeWithXlib) {
        SDL_SetWindowBordered(record->sdl,
                              (style & kWsCaption) == kWsCaption ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(record->sdl, (style & kWsThickFrame) != 0 ? SDL_TRUE : SDL_FALSE);
    }
    // Only a real change of the visible bit goes through ShowWindow, so altering other bits of a
    // shown window does not request a repaint.
    if ((style & kWsVisible) != (previous & kWsVisible)) {
        ShowWindow(hwnd, (style & kWsVisible) != 0 ? kSwShow : kSwHide);
    }
    return previous;
}

// Makes a borderless, always-on-top window of screen size rather than using SDL's fullscreen mode.
// Leaving restores frame and stacking only; the earlier position and size are not kept here.
bool SetWindowFullscreen(Hwnd hwnd, bool fullscreen) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || record->madeWithXlib) {
        return false;
    }
    if (fullscreen) {
        int32_t width = 0;
        int32_t height = 0;
        GetScreenSize(width, height);
        SDL_SetWindowBordered(record->sdl, SDL_FALSE);
        SDL_SetWindowResizable(record->sdl, SDL_FALSE);
        SDL_SetWindowPosition(record->sdl, 0, 0);
        SDL_SetWindowSize(record->sdl, width, height);
        SDL_SetWindowAlwaysOnTop(record->sdl, SDL_TRUE);
        SDL_RaiseWindow(record->sdl);
    } else {
        SDL_SetWindowAlwaysOnTop(record->sdl, SDL_FALSE);
        // Entering fullscreen changed the SDL window but not the stored style, so applying that
        // style again brings back the border and the resizing.
        SetWindowStyle(hwnd, record->style);
    }
    XFlush(SdlDisplay());
    return true;
}

// The rectangle starts at (0, 0), so right and bottom are the width and height. It stays zero on
// failure.
bool GetClientRect(Hwnd hwnd, Rect& rect) {
    rect = Rect{};
    XWindowAttributes attributes{};
    if (!XAttributes(hwnd, attributes)) {
        return false;
    }
    rect.right = attributes.width;
    rect.bottom = attributes.height;
    return true;
}

// The server translates the point, so nested children and window manager frames are accounted for.
// The point is unchanged on failure.
bool ClientToScreen(Hwnd hwnd, Point& point) {
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return false;
    }
    XErrorTrap trap(display);
    int x = 0;
    int y = 0;
    Window child = 0;
    Bool same = XTranslateCoordinates(display, static_cast<Window>(hwnd),
                                      DefaultRootWindow(display), point.x, point.y, &x, &y, &child);
    if (trap.Failed() || same == False) {
        return false;
    }
    point = Point{x, y};
    return true;
}

// Finds where the client origin lies on the screen and subtracts it: with the origin at (100, 50),
// screen point (130, 70) becomes (30, 20).
bool ScreenToClient(Hwnd hwnd, Point& point) {
    Point origin{0, 0};
    if (!ClientToScreen(hwnd, origin)) {
        return false;
    }
    point.x -= origin.x;
    point.y -= origin.y;
    return true;
}

// Covers the client area without the window manager's frame: a 640 by 480 client at (100, 50)
// gives (100, 50, 740, 530).
bool GetWindowRect(Hwnd hwnd, Rect& rect) {
    Rect client;
    Point origin{0, 0};
    if (!GetClientRect(hwnd, client) || !ClientToScreen(hwnd, origin)) {
        rect = Rect{};
        return false;
    }
    rect = Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return true;
}

// Leaves the rectangle alone, which agrees with GetWindowRect, where window and client area have
// the same size.
bool AdjustWindowRect(Rect& rect, uint32_t style, bool hasMenu) {
    return true;
}

// A null text clears the title. Children skip the SDL call and get their title only as an X
// property.
bool SetWindowText(Hwnd hwnd, const char* text) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    const std::string title = text == nullptr ? "" : text;
    if (!record->madeWithXlib) {
        SDL_SetWindowTitle(record->sdl, title.c_str());
    }
    detail::SetXClassAndTitle(SdlDisplay(), hwnd, record->className, title);
    return true;
}

bool InvalidateRect(Hwnd hwnd, bool erase) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    record->needsPaint = true;
    // An erase request sticks: a later call with false does not cancel it, and only BeginPaint
    // clears it.
    record->needsErase = record->needsErase || erase;
    return true;
}

bool BeginPaint(Hwnd hwnd, PaintStruct& paint) {
    paint = PaintStruct{};
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    // Cleared before any handler runs, so an InvalidateRect made during erasing or drawing leads
    // to another paint instead of being lost.
    record->needsPaint = false;
    if (record->needsErase) {
        record->needsErase = false;
        // A 0 from the procedure means that it did not erase, so paint.erase tells the caller to
        // do it. The record is not used after this call, as the handler might destroy the window.
        paint.erase = detail::CallProc(hwnd, kWmEraseBkgnd, 0, 0) == 0;
    }
    GetClientRect(hwnd, paint.paint);
    return true;
}

// Nothing to do, because BeginPaint has already marked the window as painted.
void EndPaint(Hwnd hwnd, const PaintStruct& paint) {}

// Null removes the shape and gives the full rectangle back, whereas an empty list sets an empty
// shape, which leaves nothing of the window to see.
bool SetWindowShape(Hwnd hwnd, const std::vector<Rect>* rects) {
    if (FindRecord(hwnd) == nullptr) {
        return false;
    }
    Display* display = SdlDisplay();
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || XShapeQueryExtension(display, &eventBase, &errorBase) == False) {
        return false;
    }
    XErrorTrap trap(display);
    if (rects == nullptr) {
        XShapeCombineMask(display, static_cast<Window>(hwnd), ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        // XRectangle holds 16-bit values, so larger ones are clamped: 40000 becomes 32767, where a
        // plain cast would wrap to -25536.
        auto position = [](int32_t value) {
            return static_cast<short>(std::clamp<int32_t>(value, SHRT_MIN, SHRT_MAX));
        };
        auto size = [](int32_t value) {
            return static_cast<unsigned short>(std::clamp<int32_t>(value, 0, USHRT_MAX));
        };
        std::vector<XRectangle> shape;
        for (const Rect& rect : *rects) {
            if (!rect.IsEmpty()) {
                shape.push_back(XRectangle{position(rect.left), position(rect.top),
                                           size(rect.Width()), size(rect.Height())});
            }
        }
        // Unsorted promises the server nothing about the order of the rectangles, so the caller's
        // list can come in any order.
        XShapeCombineRectangles(display, static_cast<Window>(hwnd), ShapeBounding, 0, 0,
                                shape.data(), static_cast<int>(shape.size()), ShapeSet, Unsorted);
    }
    return !trap.Failed();
}

// Drops the pending paint but keeps a pending erase for the next one.
bool ValidateRect(Hwnd hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    record->needsPaint = false;
    return true;
}

// Paints at once through a direct call instead of waiting for the message loop, and only when a
// paint is pending.
bool UpdateWindow(Hwnd hwnd) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return false;
    }
    if (record->needsPaint) {
        // The procedure validates through BeginPaint or the default handling.
        detail::CallProc(hwnd, kWmPaint, 0, 0);
    }
    return true;
}

// SDL reports the desktop mode of its first display. The fallback gives the size of the whole X
// screen, which may span several monitors.
bool GetScreenSize(int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    if (detail::VideoStarted()) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = mode.w;
            height = mode.h;
            return true;
        }
    }
    Display* display = QueryDisplay();
    if (display == nullptr) {
        return false;
    }
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    return true;
}

// An unknown index gives 0, and so do the screen sizes when no display can be reached.
int32_t GetSystemMetrics(int index) {
    int32_t width = 0;
    int32_t height = 0;
    GetScreenSize(width, height);
    switch (index) {
    case kSmCxScreen:
        return width;
    case kSmCyScreen:
        return height;
    default:
        return 0;
    }
}

// Every cursor other than kNoCursor is stored as the arrow, so the returned previous cursor is one
// of these two.
CursorHandle SetCursor(CursorHandle cursor) {
    CursorHandle previous = State().cursor;
    State().cursor = cursor == kNoCursor ? kNoCursor : kArrowCursor;
    if (State().cursor == previous) {
        return previous; // asked at every mouse move: no X traffic for the same cursor
    }
    if (detail::VideoStarted() && cursor != kNoCursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    detail::ApplyCursorVisibility();
    return previous;
}

// Calls are counted, so they must be balanced: two hides from 0 give -2, and the cursor returns
// only after two shows.
int ShowCursor(bool show) {
    State().cursorCount += show ? 1 : -1;
    detail::ApplyCursorVisibility();
    return State().cursorCount;
}

bool GetCursorPos(Point& point) {
    // Asked of the X server each time: SDL's global mouse state misses moves made by warping the
    // pointer (remote desktops, automation tools).
    Display* display = QueryDisplay();
    if (display == nullptr) {
        point = Point{};
        return false;
    }
    point = detail::PointerOnScreen(display);
    return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
    if (!detail::VideoStarted()) {
        return false;
    }
    return SDL_WarpMouseGlobal(x, y) == 0;
}

// A rectangle confines the pointer to the window with the mouse focus, or else the keyboard focus;
// its coordinates are not read. Null only releases.
bool ClipCursor(const Rect* rect) {
    if (!detail::VideoStarted()) {
        return false;
    }
    // The earlier grab is released first, so at most one window holds the pointer. Its window is
    // looked up because it may be gone.
    if (State().clipWindow != kNoWindow) {
        if (WindowRecord* record = FindRecord(State().clipWindow); record != nullptr) {
            SDL_SetWindowMouseGrab(record->sdl, SDL_FALSE);
        }
        State().clipWindow = kNoWindow;
    }
    if (rect == nullptr) {
        return true;
    }
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus == nullptr) {
        focus = SDL_GetKeyboardFocus();
    }
    WindowRecord* record =
        focus == nullptr ? nullptr : detail::FindRecordBySdlId(SDL_GetWindowID(focus));
    if (record == nullptr) {
        return false;
    }
    SDL_SetWindowMouseGrab(record->sdl, SDL_TRUE);
    State().clipWindow = record->hwnd;
    return true;
}

// Returns the previous holder. A handle without a record changes nothing, so the earlier capture
// stays in force.
Hwnd SetCapture(Hwnd hwnd) {
    Hwnd previous = State().capture;
    if (FindRecord(hwnd) == nullptr) {
        return previous;
    }
    State().capture = hwnd;
    // Has SDL report the mouse even while it is outside the window.
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

// Succeeds even when nothing is captured. DestroyWindow calls it, so the capture never outlives
// its window.
bool ReleaseCapture() {
    if (State().capture == kNoWindow) {
        return true;
    }
    State().capture = kNoWindow;
    if (detail::VideoStarted()) {
        SDL_CaptureMouse(SDL_FALSE);
    }
    return true;
}

Hwnd GetCapture() {
    return State().capture;
}

} // namespace platform
