#pragma once

#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/DeviceCore.h"

#include <memory>

// The OpenGL back end (through libepoxy, compatibility profile 3.0 or later). Direct3D's
// conventions hold throughout: upper-left origin with depth 0..1, Direct3D's winding for culling
// and its pixel centres.
//
// A frame on the implicit back buffer goes one of two ways, which give the same pixels:
// - straight into the window's framebuffer, when the back buffer has the window's size and a
//   colour and depth-stencil format the window's framebuffer has (the flip from the window's
//   lower-left origin is made by clip control, viewport, scissor and winding); a read-back of the
//   back buffer reads the window's back framebuffer before the swap;
// - into an offscreen back buffer (a texture with the depth-stencil renderbuffer) that Present
//   blits, scaled, to the window: for a back buffer whose size or format differs from the
//   window's (full screen at a mode's size), after a frame bound the back buffer with a
//   depth-stencil surface or further targets the window's framebuffer cannot have (until the
//   next Reset), and always while PELAGON_GL_OFFSCREEN is set to anything but "0" (for tests).
// Render targets other than the back buffer are framebuffer objects; the automatic depth-stencil
// surface they share with the back buffer keeps its contents on either way.
namespace platform::gfx {

class GlStateCache;

class GlDevice : public DeviceCore {
public:
    // Creates the device's context on the window (made hidden when the handle resolves to
    // none). Fails with kErrNotAvailable when OpenGL cannot be had.
    static HResult Create(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                          uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps,
                          DeviceCore** device);

    // Makes this device's context current (resources call it before touching GL names).
    void MakeCurrent();
    // The record of what the device's context holds; every GL call that sets recorded state
    // goes through it (see GlStateCache.h).
    GlStateCache& Cache();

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
