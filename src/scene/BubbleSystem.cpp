#include "scene/BubbleSystem.h"

BubbleSystem& BubbleSystem::Instance() {
    static BubbleSystem system;
    return system;
}

void BubbleSystem::Update() {}

platform::HResult BubbleSystem::Render(platform::gfx::Device* device, const Camera& camera) {
    return platform::kOk;
}

platform::HResult BubbleSystem::OnCreateDevice(platform::gfx::Device* device) {
    return ReturnZero();
}

platform::HResult BubbleSystem::OnDestroyDevice() {
    return ReturnZero();
}

platform::HResult BubbleSystem::OnResetDevice(platform::gfx::Device* device,
                                              const platform::gfx::SurfaceDesc* backBuffer) {
    return ReturnZero();
}

platform::HResult BubbleSystem::OnLostDevice() {
    return ReturnZero();
}
