#include "scene/World.h"

#include "services/sound/SoundManager.h"

World g_world;

World::World() {
    // The constructor ends outside free-camera mode.
    freeCameraMode = false;
}

platform::HResult World::CreateDeviceObjects(platform::gfx::Device* newDevice,
                                             const platform::gfx::SurfaceDesc& backBuffer,
                                             int preloadKind) {
    device = newDevice;
    deviceObjectsCreated = true;
    freeCameraMode = false;
    return platform::kOk;
}

platform::HResult World::ResetDeviceObjects(platform::gfx::Device* newDevice,
                                            const platform::gfx::SurfaceDesc& backBuffer) {
    return platform::kOk;
}

platform::HResult World::LoseDeviceObjects() {
    return platform::kOk;
}

platform::HResult World::DestroyDeviceObjects() {
    deviceObjectsCreated = false;
    device = nullptr;
    return platform::kOk;
}

platform::HResult World::UpdateFrame(float elapsed) {
    ++updateCount;
    return platform::kOk;
}

platform::HResult World::RenderFrame(platform::gfx::Device* renderDevice) {
    ++renderCount;
    return platform::kOk;
}

void World::HandleMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam) {
    ++messageCount;
}

void World::SetFreeCameraMode(bool on) {
    freeCameraMode = on;
}

void World::SetAutoFocus(bool on) {
    autoFocus = on;
}

platform::HResult World::LoadSand(const char* path) {
    sandPath = path != nullptr ? path : "";
    return platform::kOk;
}

platform::HResult World::LoadRock(const char* path) {
    rockPath = path != nullptr ? path : "";
    return platform::kOk;
}

void World::SetSoundEnabled(bool on) {
    SoundManager::Instance().SetEnabled(on);
}
