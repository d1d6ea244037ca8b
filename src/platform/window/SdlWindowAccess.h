#pragma once

// For platform code only (the graphics device makes its OpenGL context on these windows).

#include "platform/window/Messages.h"

struct SDL_Window;

namespace platform {

// The SDL window of a window of this process (made with SDL_WINDOW_OPENGL, or adopted with
// OpenGL for child windows); null for any other window. Owned by the window layer.
SDL_Window* SdlWindowOf(Hwnd hwnd);
// The same for a window named by an opaque pointer-sized handle (the device's window handles
// hold the window's number).
inline SDL_Window* SdlWindowOfHandle(const void* handle) {
    return SdlWindowOf(reinterpret_cast<Hwnd>(handle));
}

} // namespace platform
