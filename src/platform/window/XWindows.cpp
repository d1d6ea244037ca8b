// X11 side of the window layer: the error handler, window properties, the window tree walk,
// activation and window messages between processes.

#include "platform/window/WindowInternal.h"
#include "platform/window/WindowSearch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace platform::detail {
namespace {

// Counts the X errors of the whole process and is never reset. Each XErrorTrap compares it with
// its own snapshot, so traps can be nested.
std::atomic<uint64_t> g_xErrors{0};

// Only counts the error and lets the program go on; Xlib ignores the returned value. Callers learn
// of a failure through XErrorTrap or the status of the Xlib call.
int RecordXError(Display* display, XErrorEvent* error) {
    g_xErrors.fetch_add(1);
    return 0;
}

// False for only_if_exists makes the server create the atom when it does not exist yet.
Atom InternAtom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

} // namespace

void InstallXErrorHandler() {
    // Replaces any earlier handler (Xlib's default one ends the process). Called after SDL has
    // set its own, so ours is the one in force.
    XSetErrorHandler(RecordXError);
}

// X requests are buffered and their errors arrive later. The sync brings in errors of earlier
// requests before the snapshot is taken, so they are not blamed on the code inside the trap.
XErrorTrap::XErrorTrap(Display* display) : display_(display), errorsBefore_(0) {
    if (display_ != nullptr) {
        XSync(display_, False);
    }
    errorsBefore_ = g_xErrors.load();
}

// Settles whatever was sent since the last Failed(), so that its errors are counted before the
// scope ends. Nothing is reported from here.
XErrorTrap::~XErrorTrap() {
    if (display_ != nullptr) {
        XSync(display_, False);
    }
}

// Waits for the server to work through all requests sent so far, then looks for a changed count.
// The count is shared, so an error raised inside a nested trap makes the outer one fail too. Each
// call costs a round trip.
bool XErrorTrap::Failed() {
    if (display_ != nullptr) {
        XSync(display_, False);
    }
    return g_xErrors.load() != errorsBefore_;
}

// The server maps one name to one atom for all its clients, so sender and receiver in different
// processes get the same value.
unsigned long WindowMessageAtom(Display* display) {
    return InternAtom(display, "PELAGON_WINDOW_MESSAGE");
}

// Stores what GetClassName, GetWindowText and GetWindowProcessId read back, also from other
// processes. The title is written twice: as WM_NAME for readers of the old property and as UTF-8
// in _NET_WM_NAME, which GetWindowText tries first.
void SetXClassAndTitle(Display* display, unsigned long window, const std::string& className,
                       const std::string& title) {
    XClassHint hint{};
    // XClassHint wants pointers to non-const characters, so a writable copy is used; it must live
    // until XSetClassHint returns.
    std::string name = className;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, title.c_str());
    XChangeProperty(display, window, InternAtom(display, "_NET_WM_NAME"),
                    InternAtom(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. A uint32_t here
    // would make it read past the variable.
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, InternAtom(display, "_NET_WM_PID"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    // Without the flush the requests could stay in the client's buffer, and other processes would
    // not see the properties yet.
    XFlush(display);
}

// Packs the message into the first three slots of a client message. True means that the server
// raised no error, not that the receiver has handled the message; there is no reply.
bool SendXWindowMessage(unsigned long window, uint32_t message, WParam wParam, LParam lParam) {
    Display* display = QueryDisplay();
    if (display == nullptr || window == 0) {
        return false;
    }
    XErrorTrap trap(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = WindowMessageAtom(display);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(message);
    // A format 32 slot carries 32 bits, so higher bits of both parameters are lost. wParam is
    // widened without sign and lParam with it: an lParam of -1 stays -1.
    event.xclient.data.l[1] = static_cast<long>(static_cast<uint32_t>(wParam));
    event.xclient.data.l[2] = static_cast<long>(static_cast<int32_t>(lParam));
    // No event mask: the event goes to the client that created the window, whose queue it is.
    XSendEvent(display, window, False, NoEventMask, &event);
    return !trap.Failed();
}

Point PointerOnScreen(Display* display) {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    return Point{rootX, rootY};
}

// Returns 0 when the query fails, and also for the root itself, which has no parent. parentIsRoot
// is false in both cases, so callers test for 0 first.
unsigned long ParentOf(Display* display, unsigned long window, bool& parentIsRoot) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    parentIsRoot = false;
    if (XQueryTree(display, window, &root, &parent, &list, &count) == 0) {
        return 0;
    }
    // Only the parent is wanted, but Xlib allocates the child list as well and leaves freeing it
    // to the caller.
    if (list != nullptr) {
        XFree(list);
    }
    parentIsRoot = parent == root;
    return parent;
}

// Reads a property of 32-bit items; empty when absent.
std::vector<unsigned long> ReadCardinals(Display* display, unsigned long window, const char* name,
                                         unsigned long type) {
    std::vector<unsigned long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is given in 32-bit units, so at most 64 items are read and a longer property is
    // cut.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                           &actualType, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib delivers format 32 items as longs whatever the width of long, hence the cast to
            // unsigned long and not to uint32_t.
            const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

// Hands the drag over to the window manager, which moves the window until the button is released.
// The request goes to the root window, with the masks that a window manager listens on.
void BeginWindowMove(Hwnd hwnd) {
    Display* display = QueryDisplay();
    if (display == nullptr) {
        return;
    }
    XErrorTrap trap(display);
    const Point pointer = PointerOnScreen(display);
    // A pressed button leaves the pointer grabbed by this client. The window manager needs that
    // grab for itself, so it must be released before the request is sent.
    XUngrabPointer(display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(hwnd);
    event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = pointer.x;
    event.xclient.data.l[1] = pointer.y;
    event.xclient.data.l[2] = 8; // move
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // The result is dropped, as there is nobody to report it to; the call still pushes the request
    // out to the server.
    trap.Failed();
}

} // namespace platform::detail

namespace platform {

using detail::QueryDisplay;
using detail::XErrorTrap;

namespace {

// Xlib allocates both strings, so they are freed even though only their presence counts. A window
// that has vanished simply gives false.
bool HasClassHint(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

// Children of a window, top of the stack first; empty for a window that does not exist.
std::vector<Window> Children(Display* display, Window window) {
    std::vector<Window> children;
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    XErrorTrap trap(display);
    if (XQueryTree(display, window, &root, &parent, &list, &count) != 0 && list != nullptr) {
        // XQueryTree lists the children bottom to top, so reading backwards puts the topmost
        // first.
        for (unsigned int i = count; i > 0; --i) {
            children.push_back(list[i - 1]);
        }
        XFree(list);
    }
    return children;
}

// The client window under a child of the root: the window itself when it carries a class, else
// the first descendant that does (a window manager's frame holds the client inside).
Window ClientWindowOf(Display* display, Window window, int depth) {
    if (HasClassHint(display, window)) {
        return window;
    }
    // A child of the root has depth 0. Windows down to depth 4 are still tested for a class, but
    // their children are not, which bounds the recursion.
    if (depth > 3) {
        return 0;
    }
    // One child's whole branch is searched before its next sibling, so the topmost branch with a
    // class wins.
    for (Window child : Children(display, window)) {
        Window client = ClientWindowOf(display, child, depth + 1);
        if (client != 0) {
            return client;
        }
    }
    return 0;
}

bool EqualNoCase(const std::string& a, const char* b) {
    return b == nullptr || strcasecmp(a.c_str(), b) == 0;
}

bool WalkDescendants(Display* display, Window window, const EnumWindowsProc& proc) {
    // Each window before its descendants, siblings top first. The windows still to visit are
    // kept on the heap: a tree of any depth, which another client may build, cannot exhaust
    // the call stack.
    std::vector<Window> pending = Children(display, window);
    // The next window is taken from the back, so the topmost sibling has to be last. With A above
    // B, and A holding A1 above A2, pending goes from [B, A] to [B, A2, A1], and the visits run A,
    // A1, A2, B.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const Window current = pending.back();
        pending.pop_back();
        if (!proc(static_cast<Hwnd>(current))) {
            return false;
        }
        // Read after the callback, so children it has added or removed are taken into account. If
        // the callback destroyed the window, the list is empty and the walk goes on.
        const std::vector<Window> children = Children(display, current);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

// The child of the root that holds the window (its frame under a window manager).
Window TopFrameOf(Display* display, Window window) {
    Window current = window;
    for (int i = 0; i < 16; ++i) {
        bool parentIsRoot = false;
        Window parent = detail::ParentOf(display, current, parentIsRoot);
        // The climb broke off, for instance because a window vanished, so the caller gets the
        // window it started from. After 16 levels without reaching the root, the ancestor reached
        // so far is returned instead.
        if (parent == 0) {
            return window;
        }
        if (parentIsRoot) {
            return current;
        }
        current = parent;
    }
    return current;
}

} // namespace

// Tries the UTF-8 title first and falls back to WM_NAME, which older clients set alone. The text
// may be filled even when false is returned, so go by the result.
bool GetWindowText(Hwnd hwnd, std::string& text) {
    text.clear();
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return false;
    }
    XErrorTrap trap(display);
    Window window = static_cast<Window>(hwnd);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // 1024 units of 32 bits are 4096 bytes; a longer title is cut there.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8) {
            text.assign(reinterpret_cast<const char*>(data), count);
            found = true;
        }
        XFree(data);
    }
    if (!found) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            text = name;
            found = true;
            XFree(name);
        }
    }
    return !trap.Failed() && found;
}

// Reads the second string of WM_CLASS, the class and not the instance name. A window without that
// property gives false and an empty string.
bool GetClassName(Hwnd hwnd, std::string& className) {
    className.clear();
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return false;
    }
    XErrorTrap trap(display);
    XClassHint hint{};
    if (XGetClassHint(display, static_cast<Window>(hwnd), &hint) == 0) {
        return false;
    }
    if (hint.res_class != nullptr) {
        className = hint.res_class;
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
    return !trap.Failed();
}

// Only the server knows whether an id is in use, so it is asked for the attributes. The answer
// holds for that moment: the owner may destroy the window right afterwards.
bool IsWindow(Hwnd hwnd) {
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return false;
    }
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    Status status = XGetWindowAttributes(display, static_cast<Window>(hwnd), &attributes);
    return !trap.Failed() && status != 0;
}

bool EnumWindows(const EnumWindowsProc& proc) {
    Display* display = QueryDisplay();
    if (display == nullptr) {
        return false;
    }
    XFlush(display);
    // The list is taken once, so windows created during the walk are not visited. The callback
    // gets the client window, not the frame, and children of the root in which no class is found
    // are skipped.
    for (Window child : Children(display, DefaultRootWindow(display))) {
        Window client = ClientWindowOf(display, child, 0);
        if (client != 0 && !proc(static_cast<Hwnd>(client))) {
            return false;
        }
    }
    return true;
}

bool EnumChildWindows(Hwnd parent, const EnumWindowsProc& proc) {
    Display* display = QueryDisplay();
    if (display == nullptr || parent == kNoWindow) {
        return false;
    }
    XFlush(display);
    // The parent itself is not passed to the callback. A parent without children gives true
    // without a single call.
    return WalkDescendants(display, static_cast<Window>(parent), proc);
}

Hwnd FindWindow(const char* className, const char* title) {
    Hwnd found = kNoWindow;
    // EnumWindows returns false both for an early stop and for a missing display, so the match is
    // carried out in found. The callback returns true to go on; a window that vanishes meanwhile
    // fails its query and is passed over.
    EnumWindows([&](Hwnd hwnd) {
        std::string name;
        std::string text;
        if (className != nullptr && (!GetClassName(hwnd, name) || !EqualNoCase(name, className))) {
            return true;
        }
        if (title != nullptr && (!GetWindowText(hwnd, text) || !EqualNoCase(text, title))) {
            return true;
        }
        found = hwnd;
        return false;
    });
    return found;
}

bool BringWindowToTop(Hwnd hwnd) {
    Display* display = QueryDisplay();
    if (display == nullptr || !IsWindow(hwnd)) {
        return false;
    }
    XErrorTrap trap(display);
    // Stacking order exists only among siblings. Under a window manager the client sits inside a
    // frame, so raising the client alone would not lift it above other applications; its frame is
    // raised instead.
    XRaiseWindow(display, TopFrameOf(display, static_cast<Window>(hwnd)));
    return !trap.Failed();
}

bool SetForegroundWindow(Hwnd hwnd) {
    Display* display = QueryDisplay();
    // This also proves that the display is there and the window exists, on which the code below
    // relies. Once the window is raised the result is true, whatever becomes of activation and
    // focus.
    if (!BringWindowToTop(hwnd)) {
        return false;
    }
    XErrorTrap trap(display);
    Window window = static_cast<Window>(hwnd);
    // Ask the window manager (if any) to activate it, and give it the focus directly when it is
    // viewable (without a window manager nobody else would).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // request from a pager-like tool: honoured without focus rules
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XWindowAttributes attributes{};
    // Setting the focus to a window that is not viewable is an X error, so the map state is
    // checked first.
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    trap.Failed();
    return true;
}

// Prefers the active window published by the window manager on the root. Without one it starts
// from the window holding the input focus.
Hwnd GetForegroundWindow() {
    Display* display = QueryDisplay();
    if (display == nullptr) {
        return kNoWindow;
    }
    XErrorTrap trap(display);
    std::vector<unsigned long> active =
        detail::ReadCardinals(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active.empty() && active[0] != 0) {
        return static_cast<Hwnd>(active[0]);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Both are special focus values and not windows, so they must not be used in queries.
    if (focus == None || focus == PointerRoot) {
        return kNoWindow;
    }
    // Climb to the window that carries a class (the focus may sit on a child).
    Window current = focus;
    for (int i = 0; i < 16 && current != 0; ++i) {
        if (HasClassHint(display, current)) {
            return static_cast<Hwnd>(current);
        }
        bool parentIsRoot = false;
        Window parent = detail::ParentOf(display, current, parentIsRoot);
        // The root is never taken as the answer. If no window on the way up carries a class, the
        // focus window itself is returned.
        if (parent == 0 || parentIsRoot) {
            break;
        }
        current = parent;
    }
    return static_cast<Hwnd>(focus);
}

Hwnd GetLastActivePopup(Hwnd hwnd) {
    return hwnd;
}

uint32_t GetWindowProcessId(Hwnd hwnd) {
    Display* display = QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return 0;
    }
    XErrorTrap trap(display);
    std::vector<unsigned long> pid =
        detail::ReadCardinals(display, static_cast<Window>(hwnd), "_NET_WM_PID", XA_CARDINAL);
    // The emptiness test comes first because pid[0] exists only when the property was read. The
    // number is whatever the client wrote about itself, as SetXClassAndTitle does.
    return pid.empty() || trap.Failed() ? 0 : static_cast<uint32_t>(pid[0]);
}

} // namespace platform
