/*
 * Runs a Direct3D application: it makes the window, picks device settings, creates the device and
 * steps frames from the message loop. Create must succeed before Run, whose idle time goes to
 * StepFrame for updating, rendering and presenting. Window messages come back through
 * HandleMessage, which pauses, resizes, switches between window and full screen, and tears
 * everything down. Two flags record which device objects exist, so the release and reset paths
 * undo just what was done. The pause count and the shown-error flag are shared by the whole
 * process.
 */
#include "framework/DeviceApp.h"

#include "framework/AppTimer.h"
#include "framework/DeviceAppErrors.h"
#include "framework/DeviceAppText.h"
#include "framework/RunMode.h"
#include "platform/base/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "services/device/DeviceCursor.h"
#include "services/settings/UserSettings.h"

using namespace platform;
namespace gfx = platform::gfx;

// The window procedure and the enumeration callback are static and reach the application through
// this pointer; the object constructed last holds it.
DeviceApp* g_app = nullptr;

namespace {

// Number of pauses in force. Frames run only at 0, so each Pause(true) needs its own Pause(false).
int g_pauseCount = 0;
// Set by the first fatal error; from then on ShowError only returns its code.
bool g_errorShown = false;

// Behaviour flags by vertex-processing type: software, mixed, hardware, pure hardware.
const uint32_t kBehaviourFlags[] = {gfx::CreateSoftwareVertexProcessing,
                                    gfx::CreateMixedVertexProcessing,
                                    gfx::CreateHardwareVertexProcessing,
                                    gfx::CreateHardwareVertexProcessing | gfx::CreatePureDevice};

gfx::WindowHandle AsDeviceWindow(Hwnd hwnd) {
    return reinterpret_cast<gfx::WindowHandle>(hwnd);
}

// Accelerator table 113 of the program.
AcceleratorTable MakeAppAccelerators() {
    // Of these commands, HandleMessage acts on exit and the full-screen toggle; settings and help
    // pass on to the default window procedure.
    return AcceleratorTable({
        {kFVirtKey, static_cast<uint16_t>(kVkEscape), kCmdExit},
        {static_cast<uint8_t>(kFVirtKey | kFAlt), static_cast<uint16_t>('X'), kCmdExit},
        {static_cast<uint8_t>(kFVirtKey | kFAlt), static_cast<uint16_t>(kVkReturn),
         kCmdToggleFullscreen},
        {kFVirtKey, static_cast<uint16_t>(kVkSpace), kCmdToggleSettings},
        {kFVirtKey, static_cast<uint16_t>(kVkF1), kCmdHelp},
    });
}

} // namespace

// This first pause is released at the end of a successful Create, so no frame runs before the
// device is ready.
DeviceApp::DeviceApp() {
    g_app = this;
    // The application starts paused, with the application timer stopped.
    DeviceApp::Pause(true);
    clipCursorWhenFullscreen = true;
}

DeviceApp::~DeviceApp() {
    // A newer application object may have taken the pointer over, and it must not lose it here.
    if (g_app == this) {
        g_app = nullptr;
    }
}

// A type outside 0 to 3 gives 0, which keeps the table from being read out of range.
uint32_t DeviceApp::BehaviourFlagsFor(int vertexProcessing) {
    return vertexProcessing >= 0 && vertexProcessing <= 3 ? kBehaviourFlags[vertexProcessing] : 0;
}

int DeviceApp::PauseCount() {
    return g_pauseCount;
}
bool DeviceApp::ErrorShown() {
    return g_errorShown;
}
void DeviceApp::ResetProcessStateForTest() {
    g_pauseCount = 0;
    g_errorShown = false;
}

// Follows the member windowed, which callers set first. The window leaves full screen before its
// saved style returns, and takes the full-screen style before it is stretched over the desktop.
void DeviceApp::SetWindowStyleForMode() {
    if (windowed) {
        SetWindowFullscreen(mainWindow, false);
        SetWindowStyle(mainWindow, windowStyle);
    } else {
        SetWindowStyle(mainWindow, kFullscreenWindowStyle);
        // Full screen is a desktop-sized window; the back buffer keeps the mode's size.
        SetWindowFullscreen(mainWindow, true);
    }
}

// The hooks from here to Shutdown do nothing and succeed, so the framework runs without them. A
// failure from CheckDevice rules a combination out, one from InitOnce or the create and reset
// hooks ends the start, and one from UpdateFrame or RenderFrame makes Run close the window.
HResult DeviceApp::CheckDevice(const gfx::Caps&, uint32_t, gfx::Format) {
    return kOk;
}
HResult DeviceApp::InitOnce() {
    return kOk;
}
HResult DeviceApp::CreateDeviceObjects() {
    return kOk;
}
HResult DeviceApp::ResetDeviceObjects() {
    return kOk;
}
HResult DeviceApp::UpdateFrame() {
    return kOk;
}
HResult DeviceApp::RenderFrame() {
    return kOk;
}
HResult DeviceApp::LoseDeviceObjects() {
    return kOk;
}
HResult DeviceApp::DestroyDeviceObjects() {
    return kOk;
}
HResult DeviceApp::Shutdown() {
    return kOk;
}

// Without an application object each combination is refused.
bool DeviceApp::CheckVertexProcessing(const gfx::Caps& caps, int vertexProcessing,
                                      gfx::Format backBufferFormat) {
    return g_app != nullptr && Succeeded(g_app->CheckDevice(
                                   caps, BehaviourFlagsFor(vertexProcessing), backBufferFormat));
}

LResult DeviceApp::DeviceAppWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    if (g_app == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    return g_app->HandleMessage(hwnd, message, wParam, lParam);
}

// Pauses nest, and only the outermost pair moves the clock: 0 to 1 stops the timer, 1 to 2 and
// back leaves it alone, and 1 to 0 starts it. While frameMoving is false the timer is not touched,
// since it is held still on purpose.
void DeviceApp::Pause(bool pause) {
    g_pauseCount += pause ? 1 : -1;
    active = g_pauseCount == 0;
    if (pause && g_pauseCount == 1 && frameMoving) {
        ControlAppTimer(kTimerStop);
    }
    if (g_pauseCount == 0 && frameMoving) {
        ControlAppTimer(kTimerStart);
    }
}

HResult DeviceApp::CreateWindowForApp() {
    WindowClass windowClass;
    windowClass.name = kDeviceAppWindowClass;
    windowClass.style = kCsDblClks | kCsHRedraw | kCsVRedraw;
    windowClass.proc = &DeviceApp::DeviceAppWindowProc;
    // A class registered by an earlier application object of this process stays in use.
    RegisterWindowClass(windowClass);

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    GetScreenSize(screenWidth, screenHeight);
    int32_t width = clientRect.Width();
    int32_t height = clientRect.Height();
    // With no size set, the default size is centred: 800 by 600 on a 1024 by 768 screen starts at
    // (112, 84).
    if (width < 1 && height < 1) {
        width = defaultWidth;
        height = defaultHeight;
        clientRect.left = (screenWidth - width) / 2;
        clientRect.top = (screenHeight - height) / 2;
    }
    // A screen size of 0 means it is unknown, and then nothing is cut.
    if (screenWidth > 0 && width > screenWidth) {
        width = screenWidth;
    }
    if (screenHeight > 0 && height > screenHeight) {
        height = screenHeight;
    }
    // The rectangle is rebuilt from the cut size, so it agrees with the window that is made next.
    clientRect.right = clientRect.left + width;
    clientRect.bottom = clientRect.top + height;
    mainWindow = CreateWindow(kDeviceAppWindowClass, title.c_str(), windowStyle, clientRect.left,
                              clientRect.top, width, height, parentWindow);
    return mainWindow != kNoWindow ? kOk : kFail;
}

// Builds everything in order: window, Direct3D, enumeration, start settings, InitOnce, device.
// Each step runs only if the one before succeeded, and a failure after the window exists is shown
// as fatal, which also closes the window.
HResult DeviceApp::Create(void*) {
    if (mainWindow == kNoWindow && Failed(CreateWindowForApp())) {
        // No window (a preview parent that is gone, no display): nothing to show a box over.
        return kFail;
    }
    deviceWindow = mainWindow;
    if (focusWindow == kNoWindow) {
        focusWindow = mainWindow;
    }

    direct3d = gfx::Direct3DCreate(gfxBackend);
    if (direct3d == nullptr) {
        return ShowError(kAppErrNoDirect3D, kErrorFatal);
    }

    // Must be set before Enumerate, which uses it to ask CheckDevice about each combination.
    enumeration.acceptDevice = &DeviceApp::CheckVertexProcessing;
    HResult hr = enumeration.Enumerate(direct3d);
    if (Succeeded(hr)) {
        // The style and both rectangles are read before the settings are chosen, because
        // FindWindowedSettings takes the windowed size from clientRect and CreateDevice places the
        // window at windowRect.
        windowStyle = GetWindowStyle(mainWindow);
        SaveWindowRect();
        GetClientRect(mainWindow, clientRect);
        hr = ChooseStartSettings();
    }
    if (Succeeded(hr)) {
        ControlAppTimer(kTimerStart);
        hr = InitOnce();
    }
    if (Succeeded(hr)) {
        hr = CreateDevice();
    }
    if (Failed(hr)) {
        ReleaseDirect3D();
        return ShowError(hr, kErrorFatal);
    }
    // Releases the constructor's pause; with no other pause in force, frames start here.
    Pause(false);
    return kOk;
}

void DeviceApp::ReleaseDirect3D() {
    if (direct3d != nullptr) {
        direct3d->Release();
        direct3d = nullptr;
    }
}

// Rebuilds the whole record from the settings in use, so it has to be called again after
// settings.windowed or the sets change and before the device is created or reset with them.
void DeviceApp::FillPresentParameters() {
    const DeviceSettingsSet& set = settings.InUse();
    const DeviceCombo* combo = set.deviceCombo;
    presentParams = gfx::PresentParameters();
    presentParams.windowed = settings.windowed;
    presentParams.backBufferCount = 1;
    presentParams.multiSampleType = set.multisampleType;
    presentParams.multiSampleQuality = set.multisampleQuality;
    presentParams.swapEffect = gfx::SwapDiscard;
    presentParams.deviceWindow = AsDeviceWindow(deviceWindow);
    if (enumeration.appUsesDepthBuffer) {
        presentParams.enableAutoDepthStencil = true;
        presentParams.autoDepthStencilFormat = set.depthStencilFormat;
        presentParams.flags = gfx::PresentFlagDiscardDepthStencil;
    }
    presentParams.backBufferFormat = combo != nullptr ? combo->backBufferFormat : gfx::FmtUnknown;
    // In a window the back buffer follows the client area and the refresh rate must be 0; in full
    // screen both come from the chosen display mode.
    if (settings.windowed) {
        presentParams.backBufferWidth = static_cast<uint32_t>(clientRect.Width());
        presentParams.backBufferHeight = static_cast<uint32_t>(clientRect.Height());
        presentParams.fullScreenRefreshRate = 0;
    } else {
        const gfx::DisplayMode& mode = set.displayMode;
        presentParams.backBufferWidth = mode.width;
        presentParams.backBufferHeight = mode.height;
        presentParams.fullScreenRefreshRate = mode.refreshRate;
    }
    presentParams.presentationInterval = set.presentInterval;
}

// A child window is placed in its parent's client coordinates, but GetWindowRect answers in screen
// coordinates. With the parent's client area at (200, 100), a child at (250, 130) is saved as (50,
// 30). Other windows keep the screen rectangle.
void DeviceApp::SaveWindowRect() {
    GetWindowRect(mainWindow, windowRect);
    const Hwnd parent = GetParent(mainWindow);
    if ((GetWindowStyle(mainWindow) & kWsChild) == 0 || parent == kNoWindow) {
        return;
    }
    Point origin{windowRect.left, windowRect.top};
    if (ScreenToClient(parent, origin)) {
        windowRect =
            Rect{origin.x, origin.y, origin.x + windowRect.Width(), origin.y + windowRect.Height()};
    }
}

void DeviceApp::PlaceWindowAtSavedRect() {
    SetWindowPos(mainWindow, kHwndNoTopmost, windowRect.left, windowRect.top, windowRect.Width(),
                 windowRect.Height(), kSwpShowWindow);
}

// Creates the device from the settings in use and then runs the create and reset hooks. If a step
// fails, whatever was made is released, and a hardware device may be replaced by a windowed
// reference device through one recursive call. A device from before must be released first, since
// the pointer is overwritten.
HResult DeviceApp::CreateDevice() {
    windowed = settings.windowed;
    SetWindowStyleForMode();
    FillPresentParameters();

    const DeviceSettingsSet& set = settings.InUse();
    const AdapterInfo* adapter = set.adapterInfo;
    const DeviceInfo* deviceInfo = set.deviceInfo;
    // Has to come before the uses of both pointers below, the retry test at the end included.
    if (adapter == nullptr || deviceInfo == nullptr) {
        return kAppErrNoCompatibleDevices;
    }
    if ((deviceInfo->caps.primitiveMiscCaps & gfx::PmiscCapsNullReference) != 0) {
        ShowError(kAppErrNullRefDevice, kErrorWarning);
    }
    const int vertexProcessing = set.vertexProcessingType;
    const uint32_t flags = BehaviourFlagsFor(vertexProcessing) | gfx::CreateMultithreaded;
    // Replaces the interval that FillPresentParameters took from the settings, so a new device
    // presents in step with the vertical retrace.
    presentParams.presentationInterval = gfx::PresentIntervalOne;

    HResult hr =
        direct3d->CreateDevice(adapter->adapterOrdinal, deviceInfo->devType,
                               AsDeviceWindow(focusWindow), flags, &presentParams, &device);
    if (Succeeded(hr)) {
        if (windowed) {
            PlaceWindowAtSavedRect();
        }
        // Capabilities, flags and the back buffer description are filled before the hooks run, so
        // the hooks can rely on them.
        device->GetDeviceCaps(&caps);
        behaviourFlags = flags;
        deviceStats = DeviceStatsText(static_cast<int>(deviceInfo->devType), vertexProcessing,
                                      adapter->identifier.description);
        ReadBackBufferDesc();
        if (!windowed && showCursorWhenFullscreen) {
            // The cursor helpers work only once the application has published g_device.
            CreateDeviceCursor(device, ClassCursor(mainWindow), true);
            device->ShowCursor(true);
        }
        if (clipCursorWhenFullscreen) {
            if (!windowed) {
                Rect rect;
                GetWindowRect(mainWindow, rect);
                ClipCursor(&rect);
            } else {
                // Frees the cursor from a rectangle that an earlier full-screen mode may have
                // left.
                ClipCursor(nullptr);
            }
        }
        hr = CreateDeviceObjects();
        if (Failed(hr)) {
            // Called directly, because deviceObjectsCreated is still false and ReleaseDevice would
            // skip the hook. The same holds for LoseDeviceObjects below; there ReleaseDevice still
            // destroys the created objects.
            DestroyDeviceObjects();
        } else {
            deviceObjectsCreated = true;
            hr = ResetDeviceObjects();
            if (Failed(hr)) {
                LoseDeviceObjects();
            } else {
                deviceObjectsReset = true;
                return kOk;
            }
        }
        ReleaseDevice();
    }

    // A hardware device that failed is tried once more as a windowed reference device.
    if (hr == kAppErrMediaNotFound || hr == platform::kFileNotFound ||
        deviceInfo->devType != gfx::DevTypeHal || !FindWindowedSettings(false, true)) {
        // Missing files would be missing on the reference device too, so these errors go straight
        // back. The search in the last test also stores the reference settings when it succeeds.
        return hr;
    }
    windowed = true;
    SetWindowStyleForMode();
    PlaceWindowAtSavedRect();
    ShowError(hr, kErrorSwitchToReference);
    // Recurses at most once: the settings now name a reference device, so a second failure returns
    // at the test above.
    return CreateDevice();
}

void DeviceApp::ReadBackBufferDesc() {
    gfx::Surface* backBuffer = nullptr;
    if (Succeeded(device->GetBackBuffer(0, 0, gfx::BackBufferMono, &backBuffer))) {
        backBuffer->GetDesc(&backBufferDesc);
        // GetBackBuffer adds a reference; keeping it would make a later Reset fail.
        backBuffer->Release();
    }
}

// Resets with the current presentParams, which the caller prepares. The lose hook must run first,
// since Direct3D 9 refuses a reset while default-pool objects exist. The flag is set again only
// after the reset hook succeeds, so a repeated call after a failure does not lose the objects
// twice.
HResult DeviceApp::ResetDevice() {
    if (deviceObjectsReset) {
        deviceObjectsReset = false;
        LoseDeviceObjects();
    }
    HResult hr = device->Reset(&presentParams);
    if (Failed(hr)) {
        return hr;
    }
    ReadBackBufferDesc();
    hr = ResetDeviceObjects();
    if (Failed(hr)) {
        LoseDeviceObjects();
        return hr;
    }
    deviceObjectsReset = true;
    // With frames standing still, asks StepFrame for one update so that the new objects are drawn
    // in a current state. Starting and stopping the timer moves its marks to the present and
    // leaves application time practically unchanged.
    if (!frameMoving) {
        singleStep = true;
        ControlAppTimer(kTimerStart);
        ControlAppTimer(kTimerStop);
    }
    return kOk;
}

// Undoes the hooks in reverse order, each only if its flag is set, and does nothing without a
// device.
void DeviceApp::ReleaseDevice() {
    if (device == nullptr) {
        return;
    }
    if (deviceObjectsReset) {
        deviceObjectsReset = false;
        LoseDeviceObjects();
    }
    if (deviceObjectsCreated) {
        deviceObjectsCreated = false;
        DestroyDeviceObjects();
    }
    // The member is cleared before the release, so message handling set off by the error box below
    // finds no device to draw with. A count above 0 means something still holds a reference.
    gfx::Device* released = device;
    device = nullptr;
    if (released->Release() > 0) {
        ShowError(kAppErrNonZeroRefCount, kErrorFatal);
    }
}

// Handles waiting messages first and uses the idle time for frames. Returns the exit code carried
// by the quit message.
int DeviceApp::Run() {
    accelerators = MakeAppAccelerators();
    Msg msg;
    PeekMessage(msg, kNoWindow, 0, 0, kPmNoRemove);
    // Wipes what the peek above copied, so that a quit message still in the queue is not taken for
    // one already removed.
    msg.message = kWmNull;
    while (msg.message != kWmQuit) {
        bool gotMessage = false;
        // Polls while running so that frames can follow; while paused it waits in GetMessage and
        // uses no processor time.
        if (active) {
            gotMessage = PeekMessage(msg, kNoWindow, 0, 0, kPmRemove);
        } else {
            gotMessage = GetMessage(msg, kNoWindow, 0, 0);
        }
        if (gotMessage) {
            if (mainWindow == kNoWindow || !accelerators.Translate(mainWindow, msg)) {
                TranslateMessage(msg);
                DispatchMessage(msg);
            }
            continue;
        }
        // GetMessage returns false for a quit message, so a quit while paused arrives here. One
        // taken by PeekMessage ends at the loop's condition instead.
        if (msg.message == kWmQuit) {
            break;
        }
        // A lost device is tested only about ten times a second.
        if (deviceLost) {
            platform::Sleep(100);
        }
        // The active flag is tested again, because the messages handled may have paused the
        // application. A failed frame closes the window.
        if (active && Failed(StepFrame()) && mainWindow != kNoWindow) {
            SendMessage(mainWindow, kWmClose, 0, 0);
        }
    }
    accelerators = AcceleratorTable();
    return static_cast<int>(msg.wParam);
}

// Does one round of idle work: brings back a lost device if possible, then updates, renders and
// presents. A lost device counts as success, because a failure would make Run close the window.
HResult DeviceApp::StepFrame() {
    if (device == nullptr) {
        return kOk;
    }
    if (deviceLost) {
        HResult hr = device->TestCooperativeLevel();
        if (Failed(hr)) {
            if (hr == gfx::kErrDeviceLost) {
                return kOk;
            }
            if (hr == gfx::kErrDeviceNotReset) {
                if (windowed) {
                    // The desktop's colour format may have changed while the device was lost, and
                    // a windowed back buffer is given the current one.
                    DeviceSettingsSet& set = settings.windowedSet;
                    direct3d->GetAdapterDisplayMode(set.adapterInfo->adapterOrdinal,
                                                    &set.displayMode);
                    presentParams.backBufferFormat = set.displayMode.format;
                }
                hr = ResetDevice();
                // Lost again while resetting: stay lost and try again at the next idle time.
                return hr == gfx::kErrDeviceLost ? kOk : hr;
            }
            return hr;
        }
        deviceLost = false;
    }

    // Both values are read before the zero test; the elapsed query also moves the timer's mark, so
    // it must be asked once per frame.
    const double appTime = ControlAppTimer(kTimerGetAppTime);
    const double elapsed = ControlAppTimer(kTimerGetElapsedTime);
    // The clock has not ticked since the last frame, so there is nothing to move. With frames
    // standing still elapsed time may well be 0, and the picture is still drawn.
    if (elapsed == 0.0 && frameMoving) {
        return kOk;
    }
    if (frameMoving || singleStep) {
        time = static_cast<float>(appTime);
        elapsedTime = static_cast<float>(elapsed);
        const HResult hr = UpdateFrame();
        if (Failed(hr)) {
            return hr;
        }
        singleStep = false;
    }
    const HResult hr = RenderFrame();
    if (Failed(hr)) {
        return hr;
    }
    UpdateStatusText();
    // The loss is only noted here; the next call starts the recovery.
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == gfx::kErrDeviceLost) {
        deviceLost = true;
    }
    return kOk;
}

void DeviceApp::UpdateStatusText() {
    ++framesSinceStats;
    const double now = ControlAppTimer(kTimerGetAbsoluteTime);
    // Refreshes the text after more than a second: 90 frames in 1.5 seconds give 60 per second.
    // Absolute time is used because it runs on while the application timer is stopped.
    if (now - lastStatsTime <= 1.0) {
        return;
    }
    framesPerSecond = static_cast<float>(framesSinceStats / (now - lastStatsTime));
    lastStatsTime = now;
    framesSinceStats = 0;
    const DeviceSettingsSet& set = settings.InUse();
    const std::string depthName = FormatName(set.depthStencilFormat, false);
    frameStats = FrameStatsText(framesPerSecond, backBufferDesc.width, backBufferDesc.height,
                                FormatName(backBufferDesc.format, false),
                                FormatName(set.displayMode.format, false),
                                enumeration.appUsesDepthBuffer ? &depthName : nullptr,
                                static_cast<int>(set.multisampleType));
}

// Returns the code it was given, so a caller can report and return in one statement. A fatal error
// closes the window after its box; a warning does neither that nor silence later errors.
HResult DeviceApp::ShowError(HResult code, int kind) {
    if (g_errorShown) {
        return code;
    }
    const std::string text = ComposeErrorText(code, kind);
    if (kind == kErrorFatal) {
        // Set before the box opens, because messages handled meanwhile can fail as well and would
        // open a second one.
        g_errorShown = true;
        MessageBox(kNoWindow, text.c_str(), title.c_str(), kMbIconError | kMbOk);
        // While the window is being destroyed a further close request would start the teardown
        // again.
        if (mainWindow != kNoWindow && !destroying) {
            SendMessage(mainWindow, kWmClose, 0, 0);
        }
    } else {
        MessageBox(kNoWindow, text.c_str(), title.c_str(), kMbIconWarning | kMbOk);
    }
    return code;
}

// Stores the new place and size, and resets the device only when the client size differs, so a
// mere move costs no reset.
void DeviceApp::OnWindowResized() {
    // In full screen the window is the desktop's size and the back buffer keeps the mode's.
    if (ignoreSizeChange || mainWindow == kNoWindow || !windowed) {
        return;
    }
    const Rect oldClient = clientRect;
    SaveWindowRect();
    GetClientRect(mainWindow, clientRect);
    if (oldClient.Width() == clientRect.Width() && oldClient.Height() == clientRect.Height()) {
        return;
    }
    // Keeps frames from running while the device objects are lost and made again.
    Pause(true);
    presentParams.backBufferWidth = static_cast<uint32_t>(clientRect.Width());
    presentParams.backBufferHeight = static_cast<uint32_t>(clientRect.Height());
    if (device != nullptr) {
        HResult hr = ResetDevice();
        if (Failed(hr)) {
            ShowError(hr == gfx::kErrOutOfVideoMemory ? hr : kAppErrResetFailed, kErrorFatal);
        }
    }
    Pause(false);
}

// Puts the window back into its ordinary style before the error is shown, then reports it as
// fatal. No device is created here. Running out of video memory keeps its own code; other failures
// become the reset error.
HResult DeviceApp::FailBackToWindowed(HResult hr) {
    if (!windowed) {
        windowed = true;
        settings.windowed = true;
        SetWindowStyleForMode();
        PlaceWindowAtSavedRect();
    }
    return ShowError(hr == gfx::kErrOutOfVideoMemory ? hr : kAppErrResetFailed, kErrorFatal);
}

HResult DeviceApp::SwitchWindowedFullscreen() {
    if (g_runMode == Configure) {
        return kOk;
    }
    const DeviceInfo* oldDevice = settings.InUse().deviceInfo;
    Pause(true);
    // The style change sends size messages, and OnWindowResized would reset the device with
    // half-changed settings if they were followed.
    ignoreSizeChange = true;
    windowed = !windowed;
    settings.windowed = windowed;
    SetWindowStyleForMode();

    HResult hr = kOk;
    // The two sets may name different devices. With the same adapter and device type a reset is
    // enough; otherwise the device is released and created anew.
    const DeviceInfo* newDevice = settings.InUse().deviceInfo;
    if (newDevice != nullptr && oldDevice != nullptr &&
        newDevice->adapterOrdinal == oldDevice->adapterOrdinal &&
        newDevice->devType == oldDevice->devType) {
        FillPresentParameters();
        hr = ResetDevice();
    } else {
        ReleaseDevice();
        hr = CreateDevice();
    }
    if (Failed(hr)) {
        ignoreSizeChange = false;
        return FailBackToWindowed(hr);
    }
    ignoreSizeChange = false;
    if (windowed) {
        PlaceWindowAtSavedRect();
    }
    Pause(false);
    return kOk;
}

// A case that breaks out of the switch still reaches the default window procedure; one that
// returns a value keeps the message from it.
LResult DeviceApp::HandleMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kWmDestroy:
        // Tells ShowError not to send a close request while the objects are released. The device
        // goes before Direct3D, and Shutdown runs when both are gone.
        destroying = true;
        ReleaseDevice();
        ReleaseDirect3D();
        Shutdown();
        PostQuitMessage(0);
        mainWindow = kNoWindow;
        destroying = false;
        return 0;

    case kWmSize:
        // Remembers the windowed style for the way back from full screen, whose own style must not
        // overwrite it.
        if (windowed) {
            windowStyle = GetWindowStyle(hwnd);
        }
        if (wParam == kSizeMinimized) {
            if (clipCursorWhenFullscreen && !windowed) {
                ClipCursor(nullptr);
            }
            Pause(true);
            minimised = true;
            maximised = false;
        } else if (wParam == kSizeMaximized) {
            if (minimised) {
                // Balances the pause taken when the window was minimised; the flag keeps an
                // ordinary maximise from lowering the count.
                Pause(false);
            }
            minimised = false;
            maximised = true;
            OnWindowResized();
        } else if (wParam == kSizeRestored) {
            if (maximised) {
                maximised = false;
                OnWindowResized();
            } else if (minimised) {
                Pause(false);
                minimised = false;
                OnWindowResized();
            } else {
                // The window manager resizes without a size-move loop: follow each new size.
                OnWindowResized();
            }
        }
        break;

    case kWmPaint:
        // Run draws no frames while paused, so an uncovered window is redrawn here without an
        // update. Both flags are needed, since RenderFrame uses the created and the reset objects.
        if (device != nullptr && !active && deviceObjectsCreated && deviceObjectsReset) {
            RenderFrame();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        break;

    case kWmClose:
        DestroyWindow(hwnd);
        return 0;

    case kWmSetCursor:
        // Hides the system's cursor so that it does not appear beside the device's, and returning
        // 1 keeps the default procedure from setting it again.
        SetCursor(kNoCursor);
        if (device != nullptr && showCursorWhenFullscreen) {
            device->ShowCursor(true);
        }
        return 1;

    case kWmGetMinMaxInfo:
        if (lParam != 0) {
            MinMaxInfo* info = reinterpret_cast<MinMaxInfo*>(lParam);
            info->minTrackSize = {100, 100};
        }
        break;

    case kWmCommand:
        switch (LoWord(wParam)) {
        case kCmdChangeDevice:
            Pause(true);
            ChooseDeviceByDialog();
            Pause(false);
            return 0;
        case kCmdToggleFullscreen:
            // SwitchWindowedFullscreen pauses as well; this outer pause keeps frames off until the
            // result has been handled.
            Pause(true);
            if (Failed(SwitchWindowedFullscreen())) {
                ShowError(kAppErrResetFailed, kErrorFatal);
            }
            Pause(false);
            return 0;
        case kCmdExit:
            SendMessage(hwnd, kWmClose, 0, 0);
            return 0;
        default:
            break;
        }
        break;

    case kWmSysCommand: {
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing.
        const WParam command = wParam & 0xFFF0u;
        if ((command == kScSize || command == kScMove || command == kScMaximize ||
             command == kScKeyMenu || command == kScMonitorPower) &&
            !windowed) {
            // In full screen these commands are swallowed, so the window cannot be moved, resized
            // or maximised, and neither the menu key nor monitor power-down interrupts it.
            return 1;
        }
        break;
    }

    case kWmNcHitTest:
        if (!windowed) {
            // With the whole window reported as client area, there is no border or caption to
            // drag.
            return kHtClient;
        }
        break;

    case kWmMouseMove:
        if (active && device != nullptr) {
            Point point;
            GetCursorPos(point);
            // Direct3D takes desktop coordinates for a windowed cursor and back buffer coordinates
            // in full screen.
            if (!windowed) {
                ScreenToClient(hwnd, point);
            }
            device->SetCursorPosition(point.x, point.y, 0);
        }
        break;

    case kWmEnterMenuLoop:
    case kWmEnterSizeMove:
        // Windows runs its own message loop during a menu or a drag, so Run does not get control;
        // the matching exit message releases the pause.
        Pause(true);
        break;

    case kWmExitMenuLoop:
        Pause(false);
        break;

    case kWmExitSizeMove:
        Pause(false);
        OnWindowResized();
        break;

    case kWmPowerBroadcast:
        if (wParam == kPbtQuerySuspend || wParam == kPbtResumeSuspend) {
            return 1;
        }
        break;

    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The order of the two searches matters: each sets settings.windowed on success, and the windowed
// one runs last. A windowed start is therefore the default, and the test below turns it round when
// full screen is asked for.
HResult DeviceApp::ChooseStartSettings() {
    const bool foundFullscreen = FindFullscreenSettings(false, false);
    const bool foundWindowed = FindWindowedSettings(false, false);
    if (!foundFullscreen && !foundWindowed) {
        return kAppErrNoCompatibleDevices;
    }
    if (foundFullscreen && (startFullscreen || !foundWindowed)) {
        settings.windowed = false;
    }
    return kOk;
}

namespace {

bool Skipped(const DeviceInfo& device, bool requireHardware, bool requireReference) {
    return (requireHardware && device.devType != gfx::DevTypeHal) ||
           (requireReference && device.devType != gfx::DevTypeRef);
}

// Takes the first entry of each list as the default, with a fallback for an empty list. The set
// keeps pointers into the enumeration, so its lists must stay unchanged while the settings are
// used.
void TakeComboDefaults(DeviceSettingsSet& set, const AdapterInfo& adapter, const DeviceInfo& device,
                       const DeviceCombo& combo, bool usesDepth) {
    set.adapterInfo = &adapter;
    set.deviceInfo = &device;
    set.deviceCombo = &combo;
    set.depthStencilFormat = usesDepth && !combo.depthStencilFormats.empty()
                                 ? combo.depthStencilFormats.front()
                                 : gfx::FmtUnknown;
    set.multisampleType = combo.multisampleTypes.empty() ? 0 : combo.multisampleTypes.front();
    set.multisampleQuality = 0;
    set.vertexProcessingType =
        combo.vertexProcessingTypes.empty() ? kSoftwareVp : combo.vertexProcessingTypes.front();
    set.presentInterval = combo.presentIntervals.empty() ? 0 : combo.presentIntervals.front();
}

} // namespace

// Searches combinations in the first adapter's current desktop format and leaves the settings
// untouched if none fits. The first one found is kept until a better one comes: hardware replaces
// non-hardware, and hardware with equal buffer and display formats ends the search.
bool DeviceApp::FindWindowedSettings(bool requireHardware, bool requireReference) {
    gfx::DisplayMode desktop;
    direct3d->GetAdapterDisplayMode(0, &desktop);
    const AdapterInfo* bestAdapter = nullptr;
    const DeviceInfo* bestDevice = nullptr;
    const DeviceCombo* bestCombo = nullptr;
    for (const AdapterInfo& adapter : enumeration.adapters) {
        for (const DeviceInfo& device : adapter.devices) {
            if (Skipped(device, requireHardware, requireReference)) {
                continue;
            }
            const bool hardware = device.devType == gfx::DevTypeHal;
            for (const DeviceCombo& combo : device.combos) {
                if (!combo.windowed || combo.adapterFormat != desktop.format) {
                    continue;
                }
                const bool bufferMatches = combo.backBufferFormat == combo.adapterFormat;
                if (bestCombo == nullptr || (bestCombo->devType != gfx::DevTypeHal && hardware) ||
                    (hardware && bufferMatches)) {
                    bestAdapter = &adapter;
                    bestDevice = &device;
                    bestCombo = &combo;
                    if (hardware && bufferMatches) {
                        goto found;
                    }
                }
            }
        }
    }
found:
    if (bestCombo == nullptr) {
        return false;
    }
    DeviceSettingsSet& set = settings.windowedSet;
    TakeComboDefaults(set, *bestAdapter, *bestDevice, *bestCombo, enumeration.appUsesDepthBuffer);
    set.displayMode = desktop;
    settings.windowedWidth = clientRect.Width();
    settings.windowedHeight = clientRect.Height();
    settings.windowed = true;
    return true;
}

// Works like the windowed search, but compares each adapter with its own desktop and then picks a
// display mode.
bool DeviceApp::FindFullscreenSettings(bool requireHardware, bool requireReference) {
    const AdapterInfo* bestAdapter = nullptr;
    const DeviceInfo* bestDevice = nullptr;
    const DeviceCombo* bestCombo = nullptr;
    gfx::DisplayMode bestDesktop;
    for (const AdapterInfo& adapter : enumeration.adapters) {
        gfx::DisplayMode desktop;
        direct3d->GetAdapterDisplayMode(adapter.adapterOrdinal, &desktop);
        for (const DeviceInfo& device : adapter.devices) {
            if (Skipped(device, requireHardware, requireReference)) {
                continue;
            }
            const bool hardware = device.devType == gfx::DevTypeHal;
            for (const DeviceCombo& combo : device.combos) {
                if (combo.windowed) {
                    continue;
                }
                const bool desktopMatches = combo.adapterFormat == desktop.format;
                const bool bufferMatches = combo.backBufferFormat == combo.adapterFormat;
                // Replaces the choice if there is none yet, if hardware comes after non-hardware,
                // if the desktop's format is met for the first time, or if the back buffer's
                // format matches too. The last case cannot be improved and stops the search.
                if (bestCombo == nullptr || (bestCombo->devType != gfx::DevTypeHal && hardware) ||
                    (hardware && bestCombo->adapterFormat != bestDesktop.format &&
                     desktopMatches) ||
                    (hardware && desktopMatches && bufferMatches)) {
                    bestAdapter = &adapter;
                    bestDevice = &device;
                    bestCombo = &combo;
                    bestDesktop = desktop;
                    if (hardware && desktopMatches && bufferMatches) {
                        goto found;
                    }
                }
            }
        }
    }
found:
    if (bestCombo == nullptr) {
        return false;
    }
    gfx::DisplayMode bestMode;
    bool held = false;
    // The exact desktop mode wins. Otherwise the last mode of the desktop's width is kept, or the
    // first usable one. For a 1024 by 768 desktop at 60 Hz, the list 800x600, 1024x768 at 75 and
    // 1024x768 at 60 takes each in turn and stops at the third.
    for (const gfx::DisplayMode& mode : bestAdapter->displayModes) {
        if (mode.format != bestCombo->adapterFormat) {
            continue;
        }
        if (mode.width == bestDesktop.width && mode.height == bestDesktop.height &&
            mode.refreshRate == bestDesktop.refreshRate) {
            bestMode = mode;
            held = true;
            break;
        }
        if (mode.width == bestDesktop.width || !held) {
            bestMode = mode;
            held = true;
        }
    }
    DeviceSettingsSet& set = settings.fullscreenSet;
    TakeComboDefaults(set, *bestAdapter, *bestDevice, *bestCombo, enumeration.appUsesDepthBuffer);
    set.displayMode = FullscreenModeToUse(*bestAdapter, bestDesktop, bestMode);
    // Overrides the combination's first interval set by TakeComboDefaults.
    set.presentInterval = gfx::PresentIntervalDefault;
    settings.windowed = false;
    return true;
}

namespace {

// The full-screen display mode stored in the user settings.
gfx::DisplayMode StoredDisplayMode() {
    gfx::DisplayMode mode;
    mode.width = static_cast<uint32_t>(g_userSettings.displayWidth);
    mode.height = static_cast<uint32_t>(g_userSettings.displayHeight);
    mode.refreshRate = static_cast<uint32_t>(g_userSettings.refreshRate);
    mode.format = static_cast<gfx::Format>(g_userSettings.displayFormat);
    return mode;
}

} // namespace

gfx::DisplayMode DeviceApp::FullscreenModeToUse(const AdapterInfo& adapter,
                                                const gfx::DisplayMode& desktop,
                                                const gfx::DisplayMode& found) const {
    // The desktop-mode setting keeps the mode found by the search; otherwise the stored mode is
    // used, if the adapter lists it.
    if (g_userSettings.HasFlags(UserSettings::kDesktopMode, 0)) {
        return found;
    }
    return OfferedMode(adapter, desktop, StoredDisplayMode());
}

gfx::DisplayMode DeviceApp::OfferedMode(const AdapterInfo& adapter, const gfx::DisplayMode& desktop,
                                        const gfx::DisplayMode& wanted) {
    // A listed mode equal in everything, else one of the same size and format; a mode the
    // display does not offer falls back to the desktop mode.
    const gfx::DisplayMode* sameSize = nullptr;
    for (const gfx::DisplayMode& mode : adapter.displayModes) {
        if (mode.format == wanted.format && mode.width == wanted.width &&
            mode.height == wanted.height) {
            if (mode.refreshRate == wanted.refreshRate) {
                return mode;
            }
            // Keeps the first size match: 800x600 at 85 Hz wanted, with 60 and 75 listed, gives
            // 60.
            if (sameSize == nullptr) {
                sameSize = &mode;
            }
        }
    }
    return sameSize != nullptr ? *sameSize : desktop;
}

// Puts a changed stored mode into effect by a reset, so the device must exist already. The mode is
// checked against the adapter's list again, because FillPresentParameters copies it as it stands.
HResult DeviceApp::ApplyDisplayMode() {
    const DeviceSettingsSet& set = settings.fullscreenSet;
    if (set.adapterInfo != nullptr) {
        gfx::DisplayMode desktop;
        direct3d->GetAdapterDisplayMode(set.adapterInfo->adapterOrdinal, &desktop);
        settings.fullscreenSet.displayMode =
            OfferedMode(*set.adapterInfo, desktop, StoredDisplayMode());
    }
    FillPresentParameters();
    // Read before the reset and handed to the device after it, so the device's cursor reappears
    // where the pointer was.
    Point cursor;
    GetCursorPos(cursor);
    const HResult hr = ResetDevice();
    if (Failed(hr)) {
        return hr;
    }
    device->SetCursorPosition(cursor.x, cursor.y, 0);
    return kOk;
}

// Answers cancel, which makes ChooseDeviceByDialog keep the present device.
int DeviceApp::ShowDeviceSettingsDialog(DeviceSettingsDialog&) {
    return kIdCancel;
}

// Leaves full screen first, so the dialog opens over a window. Its settings are taken only on OK,
// and then the device is released and created anew, even if the choice is the same.
HResult DeviceApp::ChooseDeviceByDialog() {
    if (!windowed && Failed(SwitchWindowedFullscreen())) {
        return ShowError(kAppErrResetFailed, kErrorFatal);
    }
    DeviceSettingsDialog dialog(enumeration, settings);
    if (ShowDeviceSettingsDialog(dialog) != kIdOk) {
        return kOk;
    }
    settings = dialog.Settings();
    windowed = settings.windowed;
    ReleaseDevice();
    const HResult hr = CreateDevice();
    if (Failed(hr)) {
        return FailBackToWindowed(hr);
    }
    // As after a reset, one update is requested so that the new device shows a current picture
    // while frames stand still.
    if (!frameMoving) {
        singleStep = true;
        ControlAppTimer(kTimerStart);
        ControlAppTimer(kTimerStop);
    }
    return kOk;
}
