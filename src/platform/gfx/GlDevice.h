#pragma once

#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/DeviceCore.h"
#include "platform/gfx/FixedFunction.h"

#include <map>
#include <memory>

struct SDL_Window;

// The OpenGL back end (through libepoxy, compatibility profile 3.0 or later). Frames are drawn
// into an offscreen back buffer (a framebuffer object with colour and depth-stencil), which
// Present copies into the device window. Direct3D's conventions hold throughout: upper-left
// origin with depth 0..1 (clip control), Direct3D's winding for culling and its pixel centres.
namespace platform::gfx {

class GlDevice : public DeviceCore {
public:
    // Creates the device's context on the window (made hidden when the handle resolves to
    // none). Fails with kErrNotAvailable when OpenGL cannot be had.
    static HResult Create(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                          uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps,
                          DeviceCore** device);

    // Makes this device's context current (resources call it before touching GL names).
    void MakeCurrent();

    struct Impl;

protected:
    GlDevice(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
             const PresentParameters& params, const Caps& caps);
    ~GlDevice() override;

    HResult DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                    uint32_t stencil) override;
    HResult DoDraw(const DrawCall& call) override;
    HResult DoPresent() override;
    HResult DoReadTarget(CoreSurface* target, CoreSurface* destination) override;
    HResult DoStretch(CoreSurface* source, const Rect& sourceRect, CoreSurface* dest,
                      const Rect& destRect, TextureFilter filter) override;
    HResult DoColorFillTarget(CoreSurface* surface, const Rect& rect, uint32_t color) override;
    HResult DoReset(const PresentParameters& params) override;
    HResult DoCompileShader(CoreShader* shader) override;
    HResult DoSetCursor(uint32_t hotX, uint32_t hotY, CoreSurface* bitmap) override;
    void DoShowCursor(bool show) override;
    void DoCursorPosition(int32_t x, int32_t y) override;

private:
    HResult Start();
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::gfx
