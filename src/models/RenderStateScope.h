#pragma once

#include "platform/gfx/Device.h"

#include <cstdint>

// Scopes that force one render state for the code inside them and give it back on every exit.
// On entry the state is read; it is set to the forced value only when it differs, and on exit the
// value read is written back only in that case, so a state that already had the value sees no
// writes at all. A null device makes a scope that does nothing.
class RenderStateScope {
public:
    RenderStateScope(platform::gfx::Device* device, platform::gfx::RenderStateType state,
                     uint32_t forced);
    ~RenderStateScope();
    RenderStateScope(const RenderStateScope&) = delete;
    RenderStateScope& operator=(const RenderStateScope&) = delete;

    // The value found on entry.
    uint32_t Saved() const { return saved_; }

private:
    platform::gfx::Device* device_ = nullptr;
    platform::gfx::RenderStateType state_;
    uint32_t saved_ = 0;
    bool changed_ = false;
};

// Wireframe fill mode (D3DRS_FILLMODE = 2) inside the scope.
class WireframeScope : public RenderStateScope {
public:
    explicit WireframeScope(platform::gfx::Device* device)
        : RenderStateScope(device, platform::gfx::RsFillMode, platform::gfx::FillWireframe) {}
};

// A forced cull mode (D3DRS_CULLMODE) inside the scope, clockwise (2) unless told otherwise.
class CullModeGuard : public RenderStateScope {
public:
    explicit CullModeGuard(platform::gfx::Device* device,
                           platform::gfx::Cull forced = platform::gfx::CullCw)
        : RenderStateScope(device, platform::gfx::RsCullMode, forced) {}
};
