#pragma once

#include <cstdint>

#include "platform/base/Geometry.h"
#include "platform/gdi/MemorySurface.h"
#include "platform/window/Messages.h"

namespace platform {

// A device context for a window's client area: memory surfaces are copied into the window with
// it. Valid while the window exists; opening it on a window that does not exist gives an invalid
// context whose operations fail.
class WindowDc {
public:
    explicit WindowDc(Hwnd hwnd);
    ~WindowDc();
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    bool IsValid() const { return gc_ != nullptr; }
    Hwnd Target() const { return hwnd_; }

    // Copies the source rectangle of the surface to (x, y) of the client area; the parts outside
    // the surface or the window are left out. False for an invalid context.
    bool Blit(int32_t x, int32_t y, const MemorySurface& surface, const Rect& source);
    // The whole surface at (x, y).
    bool Blit(int32_t x, int32_t y, const MemorySurface& surface) {
        return Blit(x, y, surface, surface.Bounds());
    }

private:
    Hwnd hwnd_ = kNoWindow;
    void* gc_ = nullptr;
    void* visual_ = nullptr;
    int depth_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace platform
