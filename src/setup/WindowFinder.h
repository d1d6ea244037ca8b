#pragma once

#include "platform/window/Messages.h"

// What a window search looks for (null: any class or any title) and the window it found.
struct WindowSearchState {
    const char* className = nullptr;
    const char* title = nullptr;
    platform::Hwnd found = platform::kNoWindow;
};

// One window of the search: a window whose class and title (the first 63 characters of each)
// equal the wanted ones without regard to case is kept in the state and ends the enumeration
// (false); otherwise, for a top-level window (searchChildren), its descendants are searched the
// same way, and the enumeration goes on while nothing was found.
bool MatchWindowProc(platform::Hwnd window, WindowSearchState& state, bool searchChildren);

// The first window of the class and title among the top-level windows and their descendants,
// kNoWindow when there is none. A window of the foreground window's process that is not
// minimised is returned as it is; otherwise its last active pop-up is returned, with activate
// restored when minimised, raised and made the foreground window.
platform::Hwnd FindAndActivateWindow(const char* className, const char* title, bool activate);
