#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/device/DeviceListener.h"

class Camera;

// Every bubble of the scene, advanced once a frame and drawn after the entities. One instance,
// made on first use and destroyed at exit; the scene graph registers it with the device
// listener registry. This class holds so far only what the scene graph calls: the device
// events, the update and the render; its bubbles, emitters and drawing are not built yet.
class BubbleSystem : public DeviceEventListener {
public:
    static BubbleSystem& Instance();

    BubbleSystem(const BubbleSystem&) = delete;
    BubbleSystem& operator=(const BubbleSystem&) = delete;

    void Update();
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);

    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

private:
    BubbleSystem() = default;
};
