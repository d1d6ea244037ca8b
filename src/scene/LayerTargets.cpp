/*
 * Keeps two shared sets of screen-size render targets in step with the device. Constructing a set
 * registers it; from then on a reset replaces its targets and a loss empties its slots, so a
 * pointer from Target must not be kept across either. DepthTargets adds an index that only Flip
 * changes.
 */
#include "scene/LayerTargets.h"

#include "platform/gfx/Constants.h"
#include "services/device/DeviceListenerRegistry.h"

namespace gfx = platform::gfx;

template <int N> ScreenTargetSet<N>::ScreenTargetSet(gfx::Format format) : format_(format) {
    // format_ is already set here, which a reset during registration needs.
    DeviceListenerRegistry::Instance().Register(this);
}

template <int N> ScreenTargetSet<N>::~ScreenTargetSet() {
    DeviceListenerRegistry::Withdraw(this);
}

template <int N> platform::HResult ScreenTargetSet<N>::OnCreateDevice(gfx::Device*) {
    return ReturnZero();
}

template <int N> platform::HResult ScreenTargetSet<N>::OnDestroyDevice() {
    return ReturnZero();
}

template <int N>
platform::HResult ScreenTargetSet<N>::OnResetDevice(gfx::Device* device,
                                                    const gfx::SurfaceDesc* back) {
    const uint32_t width = back != nullptr ? back->width : 0;
    const uint32_t height = back != nullptr ? back->height : 0;
    for (RenderTargetSlot& slot : targets_) {
        // The old target goes first, so the device never holds both sizes at once.
        slot.Reset(nullptr);
        slot.Reset(new RenderTarget(width, height, device, format_));
    }
    return platform::kOk;
}

template <int N> platform::HResult ScreenTargetSet<N>::OnLostDevice() {
    for (RenderTargetSlot& slot : targets_) {
        slot.Reset(nullptr);
    }
    return platform::kOk;
}

// The template's bodies are in this source file, so a set of another size needs its own
// instantiation here.
template class ScreenTargetSet<4>;
template class ScreenTargetSet<2>;

LayerTargets& LayerTargets::Instance() {
    static LayerTargets targets;
    return targets;
}

LayerTargets::LayerTargets() : ScreenTargetSet<4>(gfx::FmtA8R8G8B8) {}

DepthTargets& DepthTargets::Instance() {
    static DepthTargets targets;
    return targets;
}

DepthTargets::DepthTargets() : ScreenTargetSet<2>(gfx::FmtR32F) {}

int DepthTargets::Flip() {
    // 0 becomes 1 and 1 becomes 0, so the other target is at 1 - index_.
    index_ = 1 - index_;
    return index_;
}
