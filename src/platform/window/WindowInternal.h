#pragma once

// Shared state of the window layer's own files. Not for use outside src/platform.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"

struct SDL_Window;
union SDL_Event;
typedef struct _XDisplay Display;

namespace platform::detail {

struct WindowRecord {
    Hwnd hwnd = kNoWindow;
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    std::string className;
    uint32_t classStyle = 0;
    WindowProc proc;
    uint32_t style = 0;
    Hwnd parent = kNoWindow;
    bool madeWithXlib = false; // the X window is ours to destroy (child windows)
    bool needsPaint = false;
    bool needsErase = false;
    bool shownOnce = false;
    bool minimized = false;
    bool maximized = false;
};

// Starts SDL's video on its X11 driver once (idempotent); false without a display.
bool EnsureVideo();
bool VideoStarted();
// SDL's X connection (after EnsureVideo), used for the windows this process makes.
Display* SdlDisplay();
// A connection for queries on any window: SDL's when video runs, else one of the layer's own.
// Null without a display.
Display* QueryDisplay();

// Window records of this process; only the window thread calls these (IsOwnWindow is safe from
// any thread).
WindowRecord* FindRecord(Hwnd hwnd);
WindowRecord* FindRecordBySdlId(uint32_t sdlId);
bool IsRegistered(Hwnd hwnd);

// Runs the procedure of an own window directly (on the window thread); 0 for an unknown window.
LResult CallProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);

// Queue entry points used by the event translation.
void QueueMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
void DropMessagesFor(Hwnd hwnd);
// Marks the thread that serves the queue (the first window's creator).
void SetWindowThread();
// Translates one SDL event into messages.
void TranslateEvent(const SDL_Event& event);

// Own windows that have no own window as parent (top-level windows and children of foreign
// windows).
std::vector<Hwnd> OutermostOwnWindows();
// Own windows waiting for WM_PAINT, in creation order.
std::vector<Hwnd> WindowsNeedingPaint();
// Mouse button flags (kMk*) held now, with the Shift and Control flags.
WParam MouseKeyFlags();
void SetMouseButton(WParam button, bool down);

// Brings GetKeyState's state up to a key or button message (done as messages are taken; the
// translation calls it for input that has no window of this process to go to).
void ApplyRetrieved(const Msg& msg);

// Key state kept by the translation (virtual keys), read by GetKeyState and accelerators.
void SetKeyDown(uint32_t virtualKey, bool down);
bool IsKeyDown(uint32_t virtualKey);
// While any lock is held, the Windows keys produce no messages nor device data (the system
// keyboard device's lock). Each lock is released by a call with false.
void LockWindowsKeys(bool lock);
bool WindowsKeyLocked();

// Observes raw key and mouse input for the input devices (called on the window thread).
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void OnKey(uint32_t scanCode, bool down) = 0;
    virtual void OnMouseMotion(int32_t dx, int32_t dy) = 0;
    virtual void OnMouseWheel(int32_t delta) = 0;
    virtual void OnMouseButton(int button, bool down) = 0;
    // A window of this process gained or lost the keyboard focus.
    virtual void OnFocus(Hwnd hwnd, bool gained) {}
};
void AddInputObserver(InputObserver* observer);
void RemoveInputObserver(InputObserver* observer);
void NotifyKey(uint32_t scanCode, bool down);
void NotifyMouseMotion(int32_t dx, int32_t dy);
void NotifyMouseWheel(int32_t delta);
void NotifyMouseButton(int button, bool down);
void NotifyFocus(Hwnd hwnd, bool gained);

// X helpers (XWindows.cpp).
// Atom of the client message that carries a window message between processes.
unsigned long WindowMessageAtom(Display* display);
// Sets WM_CLASS, WM_NAME and _NET_WM_NAME of an X window.
void SetXClassAndTitle(Display* display, unsigned long window, const std::string& className,
                       const std::string& title);
// Sends the window message to an X window as a client message; false when the window is gone.
bool SendXWindowMessage(unsigned long window, uint32_t message, WParam wParam, LParam lParam);
// The 32-bit items of a window property of the type; empty when absent.
std::vector<unsigned long> ReadCardinals(Display* display, unsigned long window, const char* name,
                                         unsigned long type);
// The pointer's position on the screen through the given connection.
Point PointerOnScreen(Display* display);
// Parent of an X window (0 when it does not exist); isTop tells whether the parent is the root.
unsigned long ParentOf(Display* display, unsigned long window, bool& parentIsRoot);
// Hands a window move by the pointer to the window manager (dragging a frameless window).
void BeginWindowMove(Hwnd hwnd);
// Makes SIGHUP end the program as SIGTERM does (once SDL's video runs), unless the hang-up is
// ignored or handled already (SystemServices.cpp).
void TreatHangUpAsTermination();
// Installs the layer's X error handler (once): X errors are recorded and never end the process.
void InstallXErrorHandler();

// Records X errors between construction and Failed() (which syncs first).
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    bool Failed();

private:
    Display* display_;
    uint64_t errorsBefore_;
};

} // namespace platform::detail
