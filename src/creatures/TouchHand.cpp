/*
 * Holds the target frame, radius and camera given to SetTarget, and answers mouse, render and
 * device calls with fixed results.
 */
#include "creatures/TouchHand.h"

#include "services/device/DeviceListenerRegistry.h"

TouchHand::~TouchHand() {
    // Withdrawn on destruction so that the registry is not left with a pointer to a dead listener.
    DeviceListenerRegistry::Withdraw(this);
}

void TouchHand::SetTarget(const SharedHandle<FrameSource>& target, float radius,
                          SceneCamera* camera) {
    // The shared handle keeps the frame source alive while it is the target; a new call replaces
    // all three values together.
    target_ = target;
    radius_ = radius;
    camera_ = camera;
}

bool TouchHand::HandleMouse(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                            platform::LParam lParam) {
    return false;
}

void TouchHand::FollowTarget(const MeshCollisionShape* shape, const Matrix4& worldMatrix) {}

bool TouchHand::Render(platform::gfx::Device* device) {
    return false;
}

platform::HResult TouchHand::OnCreateDevice(platform::gfx::Device* device) {
    return ReturnZero();
}

platform::HResult TouchHand::OnDestroyDevice() {
    return ReturnZero();
}

platform::HResult TouchHand::OnResetDevice(platform::gfx::Device* device,
                                           const platform::gfx::SurfaceDesc* backBuffer) {
    return ReturnZero();
}

platform::HResult TouchHand::OnLostDevice() {
    return ReturnZero();
}
