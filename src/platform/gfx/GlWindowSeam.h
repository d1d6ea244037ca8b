#pragma once

#include "platform/gfx/Types.h"

struct SDL_Window;

// How the OpenGL device finds the SDL window behind a window handle: by default the window
// layer's window of that handle (made with SDL_WINDOW_OPENGL); a resolver installed here takes
// its place. When there is no window, the device makes a hidden one of the back buffer's size.
namespace platform::gfx {

using SdlWindowResolver = SDL_Window* (*)(WindowHandle window);
void SetSdlWindowResolver(SdlWindowResolver resolver);
SDL_Window* ResolveSdlWindow(WindowHandle window);

} // namespace platform::gfx
