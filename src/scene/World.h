#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/window/Messages.h"

#include <cstdint>
#include <string>

// The one global controller of the underwater scene. This class holds so far only what the
// application reaches: the device lifecycle (through the fish tank), the per-frame update and
// render, the window messages and the user's options. The scene itself (scene graph, camera,
// seabed, creatures) is not built yet: the lifecycle operations succeed without drawing.
class World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Device lifecycle; results are result codes (0 success). The device is not owned.
    platform::HResult CreateDeviceObjects(platform::gfx::Device* device,
                                          const platform::gfx::SurfaceDesc& backBuffer,
                                          int preloadKind);
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();
    platform::HResult UpdateFrame(float elapsed);
    platform::HResult RenderFrame(platform::gfx::Device* device);

    // Every window message the application does not consume.
    void HandleMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                       platform::LParam lParam);

    void SetFreeCameraMode(bool on);
    void SetAutoFocus(bool on);
    // The seabed's sand or rock package (Windows-form path); the path is kept.
    platform::HResult LoadSand(const char* path);
    platform::HResult LoadRock(const char* path);
    // Switches the sound effects on or off.
    void SetSoundEnabled(bool on);

    bool freeCameraMode = true;
    bool autoFocus = true;
    bool groupOnlyFocus = true;
    bool handShown = false;

    // What the scene would draw and where its device is; read by tests.
    platform::gfx::Device* device = nullptr;
    std::string sandPath;
    std::string rockPath;
    bool deviceObjectsCreated = false;
    int updateCount = 0;
    int renderCount = 0;
    int messageCount = 0;
};

extern World g_world;
