/*
 * Lends render targets from a map keyed by size, creating each on first request. Acquire returns a
 * counted handle, so clearing the map on device loss drops the pool's share and leaves a
 * borrower's target alive. Borrowers must let go before the device is reset.
 */
#include "scene/RenderTargetPool.h"

#include "platform/gfx/Constants.h"
#include "services/device/DeviceListenerRegistry.h"

RenderTargetPool& RenderTargetPool::Instance() {
    // The handles' allocator must outlive the pool, which may still hold handles at exit.
    static const bool prepared = (CountBlock::PrepareAllocator(), true);
    static RenderTargetPool pool;
    (void)prepared;
    return pool;
}

RenderTargetPool::RenderTargetPool() {
    DeviceListenerRegistry::Instance().Register(this);
}

RenderTargetPool::~RenderTargetPool() {
    DeviceListenerRegistry::Withdraw(this);
}

uint32_t RenderTargetPool::Key(uint32_t width, uint32_t height) {
    // 640 x 360 gives 0x02800168. Keys are distinct for sides up to 65535.
    return ((width & 0xFFFFu) << 16) | (height & 0xFFFFu);
}

RenderTargetHandle& RenderTargetPool::FindOrCreateEntry(uint32_t key) {
    // An unknown key inserts an empty handle, which Acquire then fills through the returned
    // reference.
    return entries_[key];
}

RenderTargetHandle RenderTargetPool::Acquire(uint32_t width, uint32_t height,
                                             platform::gfx::Device* device) {
    RenderTargetHandle& entry = FindOrCreateEntry(Key(width, height));
    // Tests the handle, not the target's contents, so a refused size is not retried on each call.
    if (!entry) {
        entry =
            RenderTargetHandle(new RenderTarget(width, height, device, platform::gfx::FmtA8R8G8B8));
    }
    return entry;
}

platform::HResult RenderTargetPool::OnCreateDevice(platform::gfx::Device*) {
    return ReturnZero();
}

platform::HResult RenderTargetPool::OnDestroyDevice() {
    return ReturnZero();
}

platform::HResult RenderTargetPool::OnResetDevice(platform::gfx::Device*,
                                                  const platform::gfx::SurfaceDesc*) {
    return ReturnZero();
}

platform::HResult RenderTargetPool::OnLostDevice() {
    entries_.clear();
    return platform::kOk;
}
