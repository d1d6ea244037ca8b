#pragma once

#include "creatures/FrameSource.h"
#include "platform/base/Result.h"
#include "platform/window/Messages.h"
#include "services/core/Handles.h"
#include "services/device/DeviceListener.h"

class MeshCollisionShape;
class SceneCamera;

// The hand-shaped 3D cursor that strokes the dolphin of a touch performance. This class holds so
// far only what the world calls: the target, the mouse, the following, the render and the device
// events; its model, pose and touch test come with the creatures' behaviour, so it never
// touches and draws nothing. A hand destroyed before exit leaves the device listener registry.
class TouchHand : public DeviceEventListener {
public:
    TouchHand() = default;
    ~TouchHand() override;
    TouchHand(const TouchHand&) = delete;
    TouchHand& operator=(const TouchHand&) = delete;

    // The touch point on the dolphin (empty when no performance runs), its radius and the
    // camera (not owned).
    void SetTarget(const SharedHandle<FrameSource>& target, float radius, SceneCamera* camera);
    // A mouse message; true when the cursor touches the target.
    bool HandleMouse(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                     platform::LParam lParam);
    // Places the hand on the performer while it touches.
    void FollowTarget(const MeshCollisionShape* shape, const Matrix4& worldMatrix);
    // True when the hand was drawn.
    bool Render(platform::gfx::Device* device);
    // How the cursor strokes across the dolphin, -1..1.
    float StrokeX() const { return 0.0f; }

    const SharedHandle<FrameSource>& Target() const { return target_; }
    float Radius() const { return radius_; }

    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

private:
    SharedHandle<FrameSource> target_;
    float radius_ = 1.0f;
    SceneCamera* camera_ = nullptr;
};
