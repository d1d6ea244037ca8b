#pragma once

#include "platform/gfx/Device.h"
#include "services/core/Handles.h"

#include <cstdint>

// One render-target texture of the default pool with its level-0 surface, as the screen-space
// materials and the post-processing chain draw into and read from it. The pair is owned: it
// releases surface and texture when deleted. Render targets live from a device reset to the
// next loss; the device cannot be reset while one is alive.
class RenderTarget {
public:
    // An empty pair.
    RenderTarget() = default;
    // A width x height texture of one level with render-target usage in the default pool and
    // its level-0 surface; both stay null when the device refuses either.
    RenderTarget(uint32_t width, uint32_t height, platform::gfx::Device* device,
                 platform::gfx::Format format);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Releases surface and texture; the pair is empty afterwards.
    void Delete();

    // Not referenced for the caller; null for an empty pair.
    platform::gfx::Surface* GetSurface() const { return surface_; }
    platform::gfx::Texture* GetTexture() const { return texture_; }
    bool IsEmpty() const { return texture_ == nullptr; }

private:
    platform::gfx::Surface* surface_ = nullptr;
    platform::gfx::Texture* texture_ = nullptr;
};

// A slot that owns at most one render target.
class RenderTargetSlot {
public:
    RenderTargetSlot() = default;
    ~RenderTargetSlot() { Reset(nullptr); }
    RenderTargetSlot(const RenderTargetSlot&) = delete;
    RenderTargetSlot& operator=(const RenderTargetSlot&) = delete;

    // Takes target (which may be null) and deletes the one it held, unless it is the same.
    void Reset(RenderTarget* target);
    RenderTarget* Get() const { return target_; }

private:
    RenderTarget* target_ = nullptr;
};

// A counted handle of a render target: the last reference to go deletes it.
class RenderTargetHandle : public SharedHandle<RenderTarget> {
public:
    RenderTargetHandle() = default;
    explicit RenderTargetHandle(RenderTarget* target) : SharedHandle<RenderTarget>(target) {}

    // This handle refers to other's target too (counted).
    void Assign(const RenderTargetHandle& other) { *this = other; }
    void Swap(RenderTargetHandle& other) { SharedHandle<RenderTarget>::Swap(other); }
};
