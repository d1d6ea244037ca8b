/*
 * Creates and releases a render-target texture and its surface as one unit: if the surface cannot
 * be had, the texture is given back, so a pair is either complete or empty. Delete nulls both
 * pointers, which lets the destructor run after an explicit call.
 */
#include "scene/RenderTarget.h"

#include "platform/gfx/Constants.h"

RenderTarget::RenderTarget(uint32_t width, uint32_t height, platform::gfx::Device* device,
                           platform::gfx::Format format) {
    if (device == nullptr ||
        platform::Failed(device->CreateTexture(width, height, 1, platform::gfx::UsageRenderTarget,
                                               format, platform::gfx::PoolDefault, &texture_))) {
        texture_ = nullptr;
        return;
    }
    if (platform::Failed(texture_->GetSurfaceLevel(0, &surface_))) {
        surface_ = nullptr;
        Delete();
    }
}

RenderTarget::~RenderTarget() {
    Delete();
}

void RenderTarget::Delete() {
    if (surface_ != nullptr) {
        surface_->Release();
        surface_ = nullptr;
    }
    if (texture_ != nullptr) {
        texture_->Release();
        texture_ = nullptr;
    }
}

void RenderTargetSlot::Reset(RenderTarget* target) {
    // Without this test, resetting to the held target would delete it and keep a dangling pointer.
    if (target == target_) {
        return;
    }
    delete target_;
    target_ = target;
}
