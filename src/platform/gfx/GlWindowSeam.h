#pragma once

#include "platform/gfx/Types.h"

struct SDL_Window;

// How the OpenGL device finds the SDL window behind a window handle. The window layer installs
// a resolver for its windows (made with SDL_WINDOW_OPENGL); without one, or when it answers
// null, the device makes a hidden window of its own of the back buffer's size.
namespace platform::gfx {

using SdlWindowResolver = SDL_Window* (*)(WindowHandle window);
void SetSdlWindowResolver(SdlWindowResolver resolver);
SDL_Window* ResolveSdlWindow(WindowHandle window);

} // namespace platform::gfx
