/*
 * Describes display 0 and its OpenGL renderer to the Direct3D layer, and hands device creation on
 * to GlDevice. CreateGlDirect3D starts SDL's video subsystem first, because the GlDirect3D
 * constructor runs DescribeAdapters, which queries the display and opens a hidden window with a
 * temporary context. Display queries that fail leave the default description's values in place, so
 * an object is still made when no context can be created. The destructor gives back the video
 * subsystem that the factory started.
 */
#include "platform/gfx/GlDirect3D.h"

#include "platform/gfx/GlDevice.h"
#include "platform/gfx/GlLibraries.h"
#include "platform/window/SdlWindowAccess.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::gfx {

namespace {

// Bit depth alone decides: 24-bit and 32-bit modes both become FmtX8R8G8B8, as does any depth
// other than 15 or 16.
Format FormatOfSdl(uint32_t sdlFormat) {
    switch (SDL_BITSPERPIXEL(sdlFormat)) {
    case 15:
        return FmtX1R5G5B5;
    case 16:
        return FmtR5G6B5;
    default:
        return FmtX8R8G8B8;
    }
}

// Describes the display through SDL and the renderer through a short-lived context.
std::vector<AdapterDescription> DescribeAdapters() {
    AdapterDescription a = DefaultAdapterDescription();
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        a.desktop =
            DisplayMode{static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                        static_cast<uint32_t>(desktop.refresh_rate), FormatOfSdl(desktop.format)};
    }
    // A negative count, SDL's error result, skips the loop; the desktop mode added below still
    // leaves the list with one entry.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) {
            continue;
        }
        DisplayMode m{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                      static_cast<uint32_t>(mode.refresh_rate), FormatOfSdl(mode.format)};
        // SDL modes that differ only in pixel layout meet here: 1920x1080 at 60 Hz in a 24-bit and
        // in a 32-bit format gives equal entries, and the second is dropped.
        if (std::find(a.modes.begin(), a.modes.end(), m) == a.modes.end()) {
            a.modes.push_back(m);
        }
    }
    if (std::find(a.modes.begin(), a.modes.end(), a.desktop) == a.modes.end()) {
        a.modes.push_back(a.desktop);
    }
    const char* name = SDL_GetDisplayName(0);
    if (name) {
        std::snprintf(a.identifier.deviceName, sizeof(a.identifier.deviceName), "%s", name);
    }

    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        // Creating a context makes it current, so the caller's context and window are noted first
        // and restored after the probe.
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_CreateContext(probe);
        if (context) {
            // The driver this context loaded stays for the devices to come, even when this
            // Direct3D object is released before any device is made.
            KeepLoadedLibrariesResident();
            // The strings belong to the context, so they are copied into the identifier before it
            // is deleted.
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
            const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            std::snprintf(a.identifier.description, sizeof(a.identifier.description), "%s",
                          renderer ? renderer : "OpenGL");
            std::snprintf(a.identifier.driver, sizeof(a.identifier.driver), "%s %s",
                          vendor ? vendor : "", version ? version : "");
            GLint maxSize = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            if (maxSize > 0) {
                // Capped whatever the driver offers: 16384 becomes 8192, while 4096 stays 4096.
                uint32_t limit = std::min<uint32_t>(static_cast<uint32_t>(maxSize), 8192);
                a.caps.maxTextureWidth = a.caps.maxTextureHeight = limit;
            }
            SDL_GL_DeleteContext(context);
            if (previous) {
                SDL_GL_MakeCurrent(previousWindow, previous);
            }
        }
        SDL_DestroyWindow(probe);
    }
    return {a};
}

class GlDirect3D : public CoreDirect3D {
public:
    GlDirect3D() : CoreDirect3D(DescribeAdapters()) {}

    // Measures in pixels, which on a high-density display can exceed the window's size in screen
    // units. Width and height fall back separately, to 640 and 480, when there is no window or the
    // side is not positive.
    void WindowClientSize(WindowHandle window, uint32_t* width, uint32_t* height) override {
        SDL_Window* sdl = window ? SdlWindowOfHandle(window) : nullptr;
        int w = 0;
        int h = 0;
        if (sdl) {
            SDL_GL_GetDrawableSize(sdl, &w, &h);
        }
        *width = w > 0 ? static_cast<uint32_t>(w) : 640;
        *height = h > 0 ? static_cast<uint32_t>(h) : 480;
    }

protected:
    ~GlDirect3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    HResult MakeDevice(uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
                       const PresentParameters& params, const Caps& caps,
                       DeviceCore** device) override {
        return GlDevice::Create(this, adapter, type, behaviorFlags, params, caps, device);
    }
};

} // namespace

Direct3D* CreateGlDirect3D() {
    // SDL counts subsystem starts, so this one is matched by the single quit in the destructor; a
    // failed start needs none.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gfx: no display: %s\n", SDL_GetError());
        return nullptr;
    }
    return new GlDirect3D();
}

} // namespace platform::gfx
