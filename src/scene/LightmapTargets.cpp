/*
 * Keeps two pairs of half-size render targets, one for the dispatched light maps and one for their
 * blurred copies, in step with the device. Each pair is built on first use and registers itself,
 * after which the reset and loss events fill and empty its slots. Users should fetch a target each
 * time they need it, because a pointer kept across a reset or loss refers to a target the set has
 * let go.
 */
#include "scene/LightmapTargets.h"

#include "platform/gfx/Constants.h"
#include "services/device/DeviceListenerRegistry.h"

namespace gfx = platform::gfx;

HalfSizeTargets::HalfSizeTargets() {
    DeviceListenerRegistry::Instance().Register(this);
}

HalfSizeTargets::~HalfSizeTargets() {
    DeviceListenerRegistry::Withdraw(this);
}

RenderTarget* HalfSizeTargets::Target(int i) const {
    // The range check comes first, so an index outside 0 and 1 never reaches the array.
    return i >= 0 && i < kCount ? slots_[i].Get() : nullptr;
}

gfx::Texture* HalfSizeTargets::TargetTexture(int i) const {
    const RenderTarget* target = Target(i);
    return target != nullptr ? target->GetTexture() : nullptr;
}

platform::HResult HalfSizeTargets::OnCreateDevice(gfx::Device*) {
    return platform::kOk;
}

platform::HResult HalfSizeTargets::OnDestroyDevice() {
    return platform::kOk;
}

platform::HResult HalfSizeTargets::OnResetDevice(gfx::Device* device,
                                                 const gfx::SurfaceDesc* backBuffer) {
    const uint32_t width = backBuffer != nullptr ? backBuffer->width >> 1 : 0;
    const uint32_t height = backBuffer != nullptr ? backBuffer->height >> 1 : 0;
    for (RenderTargetHandle& slot : slots_) {
        // The new target is made before the old one is dropped: after the swap the local handle
        // holds the old one and releases it at the end of the turn.
        RenderTargetHandle made(new RenderTarget(width, height, device, gfx::FmtA8R8G8B8));
        slot.Swap(made);
    }
    return platform::kOk;
}

platform::HResult HalfSizeTargets::OnLostDevice() {
    for (RenderTargetHandle& slot : slots_) {
        slot = RenderTargetHandle();
    }
    return platform::kOk;
}

DispatchTargets& DispatchTargets::Instance() {
    // The handles' allocator must outlive the set, which holds handles until exit.
    static const bool prepared = (CountBlock::PrepareAllocator(), true);
    // Statics are built in the order control reaches them and destroyed in reverse, so the
    // allocator has to be prepared on the line before this one.
    static DispatchTargets targets;
    (void)prepared;
    return targets;
}

BlurredTargets& BlurredTargets::Instance() {
    static const bool prepared = (CountBlock::PrepareAllocator(), true);
    static BlurredTargets targets;
    (void)prepared;
    return targets;
}
