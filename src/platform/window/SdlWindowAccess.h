#pragma once

// For platform code only (the graphics device makes its OpenGL context on these windows).

#include "platform/window/Messages.h"

struct SDL_Window;

namespace platform {

// The SDL window of a window of this process (made with SDL_WINDOW_OPENGL, or adopted with
// OpenGL for child windows); null for any other window. Owned by the window layer.
SDL_Window* SdlWindowOf(Hwnd hwnd);

} // namespace platform
