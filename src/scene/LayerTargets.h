#pragma once

#include "scene/RenderTarget.h"
#include "services/device/DeviceListener.h"

#include <cstdint>

// The screen-size render targets that the screen-space materials share: the colour layers a
// layered fish is drawn into and the two depth targets its layers peel against in turn. Each set
// is one instance, made on first use and registered with the DeviceListenerRegistry until exit;
// its targets exist from a device reset to the next loss. Main thread only.

// N targets of the back buffer's size in one format. Reset makes N new targets, each replacing
// the old one; loss deletes them all; creation and destruction do nothing.
template <int N> class ScreenTargetSet : public DeviceEventListener {
public:
    static constexpr int kCount = N;

    ScreenTargetSet(const ScreenTargetSet&) = delete;
    ScreenTargetSet& operator=(const ScreenTargetSet&) = delete;

    // Target i (0 .. N - 1), null outside a reset or for an index out of range. A target the
    // device refused is an empty pair.
    RenderTarget* Target(int i) const { return i >= 0 && i < N ? targets_[i].Get() : nullptr; }

    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

protected:
    // Registers the set (a device that exists already resets it at once).
    explicit ScreenTargetSet(platform::gfx::Format format);
    ~ScreenTargetSet() override;

private:
    platform::gfx::Format format_;
    RenderTargetSlot targets_[N];
};

// Four A8R8G8B8 targets, one per drawn layer.
class LayerTargets : public ScreenTargetSet<4> {
public:
    static LayerTargets& Instance();

private:
    LayerTargets();
};

// Two R32F targets that layers write their depth into in turn, and the index of the one written
// last. Each new layer flips the index once; it survives resets, frames and materials.
class DepthTargets : public ScreenTargetSet<2> {
public:
    static DepthTargets& Instance();

    // The alternation index (0 or 1), 0 at construction.
    int Index() const { return index_; }
    // index = 1 - index; answers the new index.
    int Flip();

private:
    DepthTargets();

    int index_ = 0;
};
