#pragma once

#include "framework/DeviceEnumeration.h"
#include "framework/DeviceSettings.h"
#include "framework/DeviceSettingsDialog.h"
#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/Accelerators.h"
#include "platform/window/Messages.h"

#include <cstdint>
#include <string>

using platform::HResult;

// Window class of every window the framework makes; a second instance and the setup tool find
// the running screensaver by it.
constexpr const char* kDeviceAppWindowClass = "Trevik D3D Window";

// Commands of the framework's accelerator table.
constexpr uint16_t kCmdChangeDevice = 40002;
constexpr uint16_t kCmdToggleFullscreen = 40003;
constexpr uint16_t kCmdExit = 40006;
constexpr uint16_t kCmdToggleSettings = 40013;
constexpr uint16_t kCmdHelp = 40015;

// Full-screen window style: WS_POPUP | WS_VISIBLE | WS_SYSMENU.
constexpr uint32_t kFullscreenWindowStyle = 0x90080000u;

// The device application framework: the main window, the Direct3D object and device, the choice
// of adapter, device and mode, the message and frame loop, device loss and reset, and windowed /
// full-screen switching. The application derives from it and fills in the lifecycle slots; the
// slots from InitOnce to Shutdown do nothing here and return 0. There is one object per process
// (g_app), which the window procedure reaches.
class DeviceApp {
public:
    DeviceApp();
    virtual ~DeviceApp();
    DeviceApp(const DeviceApp&) = delete;
    DeviceApp& operator=(const DeviceApp&) = delete;

    // Lifecycle slots, in order.
    virtual void SetWindowStyleForMode();
    virtual void UpdateStatusText();
    virtual HResult ApplyDisplayMode();
    virtual HResult CheckDevice(const platform::gfx::Caps& caps, uint32_t behaviourFlags,
                                platform::gfx::Format backBufferFormat);
    virtual HResult InitOnce();
    virtual HResult CreateDeviceObjects();
    virtual HResult ResetDeviceObjects();
    virtual HResult UpdateFrame();
    virtual HResult RenderFrame();
    virtual HResult LoseDeviceObjects();
    virtual HResult DestroyDeviceObjects();
    virtual HResult Shutdown();
    virtual HResult Create(void* instance);
    virtual int Run();
    virtual platform::LResult HandleMessage(platform::Hwnd hwnd, uint32_t message,
                                            platform::WParam wParam, platform::LParam lParam);
    virtual void Pause(bool pause);

    HResult ChooseStartSettings();
    bool FindWindowedSettings(bool requireHardware, bool requireReference);
    bool FindFullscreenSettings(bool requireHardware, bool requireReference);
    void FillPresentParameters();
    HResult CreateDevice();
    HResult ResetDevice();
    void ReleaseDevice();
    HResult StepFrame();
    void OnWindowResized();
    HResult SwitchWindowedFullscreen();
    HResult ChooseDeviceByDialog();
    HResult ShowError(HResult code, int kind);

    // Used by the window procedure and the enumeration's acceptance callback.
    static platform::LResult DeviceAppWindowProc(platform::Hwnd hwnd, uint32_t message,
                                                 platform::WParam wParam, platform::LParam lParam);
    static bool CheckVertexProcessing(const platform::gfx::Caps& caps, int vertexProcessing,
                                      platform::gfx::Format backBufferFormat);
    // Behaviour flags of a vertex-processing type: 0x20, 0x80, 0x40, 0x50; 0 for any other.
    static uint32_t BehaviourFlagsFor(int vertexProcessing);

    // State read by the application and by tests.
    const std::string& Title() const { return title; }
    platform::Hwnd MainWindow() const { return mainWindow; }
    platform::gfx::Device* GetDevice() const { return device; }
    const DeviceSettings& Settings() const { return settings; }
    bool IsActive() const { return active; }
    bool IsDeviceLost() const { return deviceLost; }
    const char* FrameStats() const { return frameStats.c_str(); }
    const char* DeviceStats() const { return deviceStats.c_str(); }

    // The pause counter shared by every instance, and whether an error box was shown.
    static int PauseCount();
    static bool ErrorShown();
    // Tests only: clears the process-wide counter and flag between application objects.
    static void ResetProcessStateForTest();

protected:
    std::string title = "Trevik D3D9 Application";
    bool windowed = true;
    DeviceEnumeration enumeration;
    DeviceSettings settings;
    platform::gfx::PresentParameters presentParams;

    bool active = false;
    bool deviceLost = false;
    bool minimised = false;
    bool maximised = false;
    bool ignoreSizeChange = false;
    bool deviceObjectsCreated = false;
    bool deviceObjectsReset = false;
    bool frameMoving = true;
    bool singleStep = false;

    platform::Hwnd mainWindow = platform::kNoWindow;
    platform::Hwnd deviceWindow = platform::kNoWindow;
    platform::Hwnd parentWindow = platform::kNoWindow;
    platform::Hwnd focusWindow = platform::kNoWindow;

    platform::gfx::Direct3D* direct3d = nullptr;
    platform::gfx::Device* device = nullptr;
    platform::gfx::Caps caps;
    platform::gfx::SurfaceDesc backBufferDesc;
    uint32_t behaviourFlags = 0;

    uint32_t windowStyle = 0;
    platform::Rect windowRect;
    platform::Rect clientRect;

    float time = 0.0f;
    float elapsedTime = 0.0f;
    float framesPerSecond = 0.0f;
    std::string deviceStats;
    std::string frameStats;

    int32_t defaultWidth = 640;
    int32_t defaultHeight = 480;
    bool showCursorWhenFullscreen = false;
    bool clipCursorWhenFullscreen = false;
    bool startFullscreen = false;

    // The window of the "Direct3D Settings" dialog: lets the user work the dialog's boxes and
    // returns the button that ended it (kIdOk takes the dialog's copy of the settings). This
    // system has no such window: it cancels.
    virtual int ShowDeviceSettingsDialog(DeviceSettingsDialog& dialog);

    // The drawing back end the Direct3D object is made with.
    platform::gfx::Backend gfxBackend = platform::gfx::Backend::Default;

    friend void ParseCommandLine(DeviceApp& app);

private:
    HResult CreateWindowForApp();
    // Saves the window's outer rectangle where PlaceWindowAtSavedRect gives it back: in screen
    // coordinates for a top-level window, in its parent's client coordinates for a child (a
    // preview stays where it was made inside its parent, wherever the parent is).
    void SaveWindowRect();
    void PlaceWindowAtSavedRect();
    void ReadBackBufferDesc();
    platform::gfx::DisplayMode FullscreenModeToUse(const AdapterInfo& adapter,
                                                   const platform::gfx::DisplayMode& desktop,
                                                   const platform::gfx::DisplayMode& found) const;
    static platform::gfx::DisplayMode OfferedMode(const AdapterInfo& adapter,
                                                  const platform::gfx::DisplayMode& desktop,
                                                  const platform::gfx::DisplayMode& wanted);
    void ReleaseDirect3D();
    // Goes back to the windowed set after a failed switch and shows the failure as fatal (out
    // of video memory as it is, else the reset failure).
    HResult FailBackToWindowed(HResult hr);

    platform::AcceleratorTable accelerators;
    double lastStatsTime = 0.0;
    uint32_t framesSinceStats = 0;
    // Set while the window is being destroyed: a fatal box then closes nothing more.
    bool destroying = false;
};

// The one framework object of the process, set by its constructor.
extern DeviceApp* g_app;
