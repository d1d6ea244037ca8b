#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/window/Messages.h"
#include "services/core/Timer.h"

#include <cstdint>
#include <memory>

class Environment;
class FishPopulation;
class GroupDirector;
class SceneCamera;
class SceneGraph;
class Seabed;
class SchoolEvent;
class TouchHand;

// The one global controller of the underwater scene: it owns the scene graph, the camera, the
// touch hand, the group director, the ambient fish population, the school event and the
// environment, runs the frame (update order, render order, the global effect's parameters,
// light and fog), the free camera and the automatic show, and the scene's window messages.
//
// Two modes: the free camera (the user orbits and zooms, clicks creatures to follow them, the
// focus also changes by itself every 30..50 s, ambient schools come and go, the group performs
// random acts) and the automatic show (the camera drifts, the group keeps to a stage in front
// of it, every 60 s a dolphin bumps the screen; the tool bar calls the touch and feeding shows).
class World {
public:
    // The clear and fog colour at start (ARGB).
    static constexpr uint32_t kDefaultClearColor = 0x001939A0u;

    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // Device lifecycle; results are result codes (0 success). The device is not owned; the
    // scene settings "media\\config.xml" are read from the program folder at the first creation.
    platform::HResult CreateDeviceObjects(platform::gfx::Device* device,
                                          const platform::gfx::SurfaceDesc& backBuffer,
                                          int preloadKind);
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();
    // One frame: the director, the ambient schools and the school event, the scene graph (which
    // paces the frame), then the free camera or the show and the tiles following the camera.
    // Time steps come from the frame clock; elapsed is not used.
    platform::HResult UpdateFrame(float elapsed);
    // Transforms, states, light, fog, the clear to the water colour, the global parameters,
    // then the seabed, the water, the entities, the touch hand and the caustics. 0.
    platform::HResult RenderFrame(platform::gfx::Device* device);

    // Every window message the application does not consume: keys (W toggles the wireframe at
    // every key message while held, D sets the light again), the mouse (camera, clicks that
    // choose the creature to follow, the wheel's zoom, the touch hand). Mouse positions are
    // taken in back-buffer pixels.
    void HandleMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                       platform::LParam lParam);

    // On: the show ends (school event, performance, hunt, stage) and the follow time is 5 s.
    // Off: the schools disband and the group takes the stage ahead of the camera.
    void SetFreeCameraMode(bool on);
    // Off makes the focus timer due at once.
    void SetAutoFocus(bool on);
    // The seabed's sand or rock package (Windows-form path); its result.
    platform::HResult LoadSand(const char* path);
    platform::HResult LoadRock(const char* path);
    // The clear and fog colour, and the light intensity (r + g + b) x 0.7 / 765 of its bytes.
    void SetBackgroundColor(uint32_t argb);
    // Switches the sound effects on or off.
    void SetSoundEnabled(bool on);
    // Makes the number of creatures of the fish model "fish\\" + name (a file name such as
    // "KV10001.rsp") in the scene n: the first ones of its kind are removed, or new ones are
    // made and join the group (a negative n counts as 0). kFail (nothing changes) while there is no
    // device; a model that does not load makes no creature, and the result is still kOk.
    platform::HResult SetFishCount(const char* name, int n);
    // The tool bar's shows; each is refused (false) in free-camera mode.
    bool StartTouchEvent();
    bool StartFeedingShow();
    // Also refused while a touch performance runs; true when a performer was found.
    bool StartBumpEvent();
    // True: the next bump comes in 60 s. False: the performance ends and no bump comes.
    void EnableShowTimer(bool on);
    void EndPerformance();
    // Light 0 straight down, lighting on, and the light's direction and colours to the global
    // effect. The device may be null (then only the effect's parameters are set).
    void ApplyLight(platform::gfx::Device* device);
    // The focus timer restarted with 40 + 10 (2u - 1) seconds.
    void RestartFocusTimer();

    SceneGraph& Graph() { return *sceneGraph_; }
    SceneCamera& Camera() { return *camera_; }
    TouchHand& Hand() { return *touchHand_; }
    GroupDirector& Director() { return *groupDirector_; }
    FishPopulation& Population() { return *fishPopulation_; }
    SchoolEvent& School() { return *schoolEvent_; }
    Environment& Surroundings() { return *environment_; }
    platform::gfx::Device* GetDevice() const { return device_; }

    bool wireframe = false;
    bool freeCameraMode = true;
    bool performing = false;
    bool handTouched = false;
    // The touch hand was drawn in the last frame.
    bool handShown = false;
    bool autoFocus = true;
    bool groupOnlyFocus = true;
    // 1 while the key (the low byte of its code) is down.
    uint8_t keyDown[256] = {};
    Timer focusTimer;
    Timer showTimer{0.0, 60.0};
    uint32_t clearColor = kDefaultClearColor;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferWidth = 0;
    float lightIntensity = 0.6f;

private:
    // The handle allocator is prepared before any member holds a handle.
    struct AllocatorFirst {
        AllocatorFirst();
    };

    void UpdateFreeCameraMode();
    void UpdateAutoMode();
    void HandleTouchMouse(platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam);
    // A click at back-buffer pixel (x, y): the creature hit becomes the focus (none: the group).
    void HandleClick(int x, int y);
    void SetGlobalParameters();
    void SetViewShaderConstants();
    // lParam of a mouse message in back-buffer pixels (the window may show the back buffer
    // stretched).
    platform::LParam ToBackBufferPixels(platform::Hwnd hwnd, platform::LParam lParam) const;

    AllocatorFirst allocatorFirst_;
    std::unique_ptr<SceneGraph> sceneGraph_;
    std::unique_ptr<SceneCamera> camera_;
    std::unique_ptr<TouchHand> touchHand_;
    std::unique_ptr<Environment> environment_;
    std::unique_ptr<SchoolEvent> schoolEvent_;
    std::unique_ptr<GroupDirector> groupDirector_;
    std::unique_ptr<FishPopulation> fishPopulation_;
    platform::gfx::Device* device_ = nullptr;
    bool configLoaded_ = false;
    // The seabed pointer before this world set its own, given back at its destruction.
    Seabed* previousSeabed_ = nullptr;
    // A mouse move came after the last left-button press (the release is then no click).
    bool mouseMoved_ = false;
};

extern World g_world;
