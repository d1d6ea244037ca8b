/*
 * Takes an application through creation, frames, device loss, errors, pausing, resizing, mode
 * switches and closing, and compares the callbacks it received with the expected order. The test
 * application notes callback names in its slots list, which tests clear just before the step they
 * watch. Messages are sent straight to the window, so their effects can be checked at once, and
 * the message loop runs last to take the quit message. The run mode, the simulated hardware
 * failure and the pause and error state belong to the process, so the fixture sets them back
 * around the tests.
 */
#include "TestApp.h"

#include "framework/DeviceAppErrors.h"
#include "framework/RunMode.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::gfx::DeviceLoss;
using Slots = std::vector<std::string>;

// Counts the message boxes written to the standard error stream (the non-interactive mode
// prints "caption: text").
int CountBoxes(const std::string& captured, const std::string& caption) {
    int count = 0;
    // The search resumes one character after the last hit and ends at npos. Two lines starting
    // with "Pelagon Test: " therefore count as 2, and text that has the caption without the colon
    // counts as 0.
    for (size_t at = captured.find(caption + ": "); at != std::string::npos;
         at = captured.find(caption + ": ", at + 1)) {
        ++count;
    }
    return count;
}

class DeviceAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceApp::ResetProcessStateForTest();
        // The full-screen switch is ignored in Configure mode, so tests start from Saver.
        g_runMode = Saver;
    }
    // This runs even when an assertion ended the test early. Without it, a hardware failure
    // switched on by one test would carry over to the devices of the next.
    void TearDown() override {
        platform::gfx::SetHardwareDeviceFails(false);
        g_runMode = Saver;
    }

    // Closes the application's window and lets the loop take the quit message.
    static void CloseAndDrain(TestApp& app) {
        // A window that is already gone gets no message; the loop still has to end with exit code
        // 0.
        if (app.MainWindow() != platform::kNoWindow) {
            platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
        }
        EXPECT_EQ(app.Run(), 0);
    }

    static size_t Presents(TestApp& app) {
        // The cast gives null both for a missing device and for one of another type, so either
        // case reports 0 presents.
        auto* null = dynamic_cast<platform::gfx::NullDevice*>(app.GetDevice());
        return null != nullptr ? null->Presents() : 0;
    }

    SteppingTimeSource clock;
    platform::ScopedTimeSource scope{clock};
};

TEST_F(DeviceAppTest, LifecycleSlotsRunInOrder) {
    TestApp app;
    // The pause made by the constructor is lifted by Create, which is why the application is
    // active further down without a call to Pause.
    EXPECT_FALSE(app.IsActive()); // constructed paused
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    EXPECT_EQ(app.slots, (Slots{"InitOnce", "SetWindowStyleForMode", "CreateDeviceObjects",
                                "ResetDeviceObjects"}));
    EXPECT_TRUE(app.IsActive());
    ASSERT_NE(app.GetDevice(), nullptr);
    EXPECT_TRUE(app.Windowed());
    EXPECT_EQ(std::string(app.DeviceStats()).rfind("HAL (hw vp): ", 0), 0u);

    app.slots.clear();
    ASSERT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_EQ(app.slots, (Slots{"UpdateFrame", "RenderFrame"}));
    EXPECT_EQ(Presents(app), 1u);
    EXPECT_GT(app.ElapsedTime(), 0.0f);
    // The frame statistics name the back buffer and the depth format.
    EXPECT_NE(std::string(app.FrameStats()).find("fps ("), std::string::npos);

    app.slots.clear();
    // SendMessage returns after the window has handled the close, so the slots and the cleared
    // handles can be checked before Run is called.
    platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
    EXPECT_EQ(app.slots, (Slots{"LoseDeviceObjects", "DestroyDeviceObjects", "Shutdown"}));
    EXPECT_EQ(app.MainWindow(), platform::kNoWindow);
    EXPECT_EQ(app.GetDevice(), nullptr);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(DeviceAppTest, LostDeviceWaitsThenResets) {
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    ASSERT_EQ(app.StepFrame(), platform::kOk);

    // The present of a frame reports the loss.
    platform::gfx::SimulateDeviceLoss(app.GetDevice(), DeviceLoss::Lost);
    // The step succeeds although the device is lost. The frame is drawn first, making two renders,
    // and the present at its end finds the loss.
    ASSERT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_TRUE(app.IsDeviceLost());
    EXPECT_EQ(app.renders, 2);

    // Still lost: nothing is drawn, and it is not a failure.
    app.slots.clear();
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_TRUE(app.slots.empty());
    EXPECT_TRUE(app.IsDeviceLost());

    // Lost but resettable: the objects are lost and reset with the device.
    platform::gfx::SimulateDeviceLoss(app.GetDevice(), DeviceLoss::NotReset);
    // The step that resets the device draws nothing: its slots hold the two object callbacks and
    // no frame. Drawing resumes with the next step.
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_EQ(app.slots, (Slots{"LoseDeviceObjects", "ResetDeviceObjects"}));

    app.slots.clear();
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_FALSE(app.IsDeviceLost());
    EXPECT_EQ(app.slots, (Slots{"UpdateFrame", "RenderFrame"}));
    CloseAndDrain(app);
}

// Loses the device in the second frame and closes after a few idle sleeps.
class LosingApp : public TestApp {
public:
    HResult RenderFrame() override {
        // The base class counts the renders, so it has to run before the comparison. Losing the
        // device while the second frame is drawn lets that frame's own present find the loss.
        TestApp::RenderFrame();
        if (renders == 2) {
            platform::gfx::SimulateDeviceLoss(device, DeviceLoss::Lost);
        }
        return platform::kOk;
    }
};

TEST_F(DeviceAppTest, RunSleeps100MsAtATimeWhileLost) {
    LosingApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    // This clock ends an otherwise endless wait: while the device stays lost, the loop just
    // sleeps, so the close request has to come from inside a sleep.
    class ClosingClock : public SteppingTimeSource {
    public:
        platform::Hwnd window = platform::kNoWindow;
        void Sleep(uint32_t milliseconds) override {
            // The base call adds to the list of sleeps and must come first, so that the size is 5
            // during the fifth sleep.
            SteppingTimeSource::Sleep(milliseconds);
            // Comparing for equality posts the close message once, not again at the sixth sleep.
            if (sleeps.size() == 5) {
                // Posting queues the message for the loop; sending it would tear down the window
                // while the loop is still inside its sleep.
                platform::PostMessage(window, platform::kWmClose, 0, 0);
            }
        }
    } closing;
    // The window handle exists once Create has succeeded, so it cannot be given to the clock
    // earlier.
    closing.window = app.MainWindow();
    // From here the closing clock replaces the fixture's clock. The scope is declared after it and
    // so ends first.
    platform::ScopedTimeSource closingScope(closing);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.renders, 2);
    // Five is a lower limit, since the loop may sleep again before it takes the posted message.
    ASSERT_GE(closing.sleeps.size(), 5u);
    for (uint32_t ms : closing.sleeps) {
        EXPECT_EQ(ms, 100u);
    }
}

TEST_F(DeviceAppTest, HardwareFailureRetriesOnTheReferenceDevice) {
    // The device is made inside Create, so the failure must be switched on before that call.
    platform::gfx::SetHardwareDeviceFails(true);
    TestApp app;
    // Message boxes go to standard error in this mode. The capture spans Create because the
    // warning appears while the device is being chosen.
    testing::internal::CaptureStderr();
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountBoxes(boxes, "Pelagon Test"), 1);
    EXPECT_NE(boxes.find("Switching to the reference rasterizer"), std::string::npos);
    EXPECT_EQ(app.Settings().InUse().deviceInfo->devType, platform::gfx::DevTypeRef);
    EXPECT_TRUE(app.Windowed());
    EXPECT_EQ(std::string(app.DeviceStats()).rfind("REF (simulated", 0), 0u);
    EXPECT_FALSE(DeviceApp::ErrorShown()); // a warning does not end the program
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    CloseAndDrain(app);
}

TEST_F(DeviceAppTest, FatalErrorShowsOneBoxOnly) {
    TestApp app;
    // The test application keeps an extra reference to the device, so the release during cleanup
    // does not bring the count to zero.
    app.leakDeviceReference = true;
    app.failResetObjects = kAppErrMediaNotFound;
    testing::internal::CaptureStderr();
    // The objects fail to reset; releasing the device finds the leaked reference (a fatal box
    // that closes the window); the media failure that follows shows nothing more.
    EXPECT_EQ(app.Create(nullptr), kAppErrMediaNotFound);
    // Once a fatal error has been shown, a later one is silent, even a warning. The count below
    // stays at 1 because of that.
    app.ShowError(platform::kFail, kErrorWarning);
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountBoxes(boxes, "Pelagon Test"), 1);
    EXPECT_NE(boxes.find("A D3D object has a non-zero reference"), std::string::npos);
    EXPECT_NE(boxes.find("This sample will now exit."), std::string::npos);
    EXPECT_TRUE(DeviceApp::ErrorShown());
    EXPECT_EQ(app.MainWindow(), platform::kNoWindow);
    EXPECT_EQ(app.slots.back(), "Shutdown");
    EXPECT_EQ(app.Run(), 0);
    ASSERT_NE(app.leakedDevice, nullptr);
    // The test now owns the leaked reference. A result of 0 shows that it was the last one, and
    // this call frees the device.
    EXPECT_EQ(app.leakedDevice->Release(), 0u);
}

TEST_F(DeviceAppTest, AltEnterSwitchesExceptInConfigureMode) {
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    // The low word holds the command and the high word is 1, as in a command message that comes
    // from an accelerator key.
    const platform::WParam altEnter = platform::MakeWParam(kCmdToggleFullscreen, 1);

    g_runMode = Configure;
    // One clearing serves both halves of the test: Configure mode must leave the list empty, so
    // what is found later comes from the real switch.
    app.slots.clear();
    platform::SendMessage(app.MainWindow(), platform::kWmCommand, altEnter, 0);
    EXPECT_TRUE(app.Windowed());
    EXPECT_TRUE(app.slots.empty());

    g_runMode = Saver;
    platform::SendMessage(app.MainWindow(), platform::kWmCommand, altEnter, 0);
    EXPECT_FALSE(app.Windowed());
    EXPECT_EQ(app.Settings().InUse().displayMode.width, 1280u); // the desktop mode
    // Going to full screen keeps the device and resets it, so the objects are lost and reset but
    // not destroyed and created again.
    EXPECT_EQ(app.slots,
              (Slots{"SetWindowStyleForMode", "LoseDeviceObjects", "ResetDeviceObjects"}));
    EXPECT_TRUE(app.IsActive());

    platform::SendMessage(app.MainWindow(), platform::kWmCommand, altEnter, 0);
    EXPECT_TRUE(app.Windowed());
    CloseAndDrain(app);
}

TEST_F(DeviceAppTest, PauseCountsAndStopsTheTimer) {
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    // Pauses are counted. Two pauses and one release leave a count of 1, so the application stays
    // inactive until the second release brings it to 0.
    app.Pause(true);
    app.Pause(true);
    app.Pause(false);
    EXPECT_FALSE(app.IsActive());
    EXPECT_EQ(DeviceApp::PauseCount(), 1);
    app.slots.clear();
    // Paused, the application time stands still, so a frame draws nothing.
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_TRUE(app.slots.empty());
    app.Pause(false);
    EXPECT_TRUE(app.IsActive());
    EXPECT_EQ(app.StepFrame(), platform::kOk);
    EXPECT_EQ(app.slots, (Slots{"UpdateFrame", "RenderFrame"}));
    CloseAndDrain(app);
}

} // namespace

namespace {

// A settings dialog window whose user chooses the reference device and answers as told.
class DialogApp : public TestApp {
public:
    // Takes the place of the user: it selects the reference device by its text, then reports the
    // prepared answer. The choice is made before Cancel too, which proves that a cancelled dialog
    // leaves the application's settings alone.
    int ShowDeviceSettingsDialog(DeviceSettingsDialog& dialog) override {
        const DeviceSettingsDialog::ComboBox& devices = dialog.Combo(DeviceSettingsDialog::kDevice);
        for (size_t i = 0; i < devices.texts.size(); ++i) {
            if (devices.texts[i] == "D3DDEVTYPE_REF") {
                dialog.Select(DeviceSettingsDialog::kDevice, static_cast<int>(i));
            }
        }
        return answer;
    }
    int answer = 0;
};

TEST_F(DeviceAppTest, SettingsDialogChangesTheDeviceOnlyOnOk) {
    DialogApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    app.slots.clear();
    app.answer = 2; // Cancel
    EXPECT_EQ(app.ChooseDeviceByDialog(), platform::kOk);
    EXPECT_TRUE(app.slots.empty());
    EXPECT_EQ(app.Settings().InUse().deviceInfo->devType, platform::gfx::DevTypeHal);

    app.answer = 1; // OK
    EXPECT_EQ(app.ChooseDeviceByDialog(), platform::kOk);
    EXPECT_EQ(app.Settings().InUse().deviceInfo->devType, platform::gfx::DevTypeRef);
    // Another device type needs a new device, so the objects go through the full cycle of lose,
    // destroy, create and reset, unlike a resize or a switch of mode.
    EXPECT_EQ(app.slots,
              (Slots{"LoseDeviceObjects", "DestroyDeviceObjects", "SetWindowStyleForMode",
                     "CreateDeviceObjects", "ResetDeviceObjects"}));
    CloseAndDrain(app);
}

TEST_F(DeviceAppTest, ResizingResetsOnlyForANewClientSize) {
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    app.slots.clear();
    // The client size has not changed yet, so the call must not cost a device reset.
    app.OnWindowResized();
    EXPECT_TRUE(app.slots.empty());

    platform::SetWindowPos(app.MainWindow(), platform::kHwndTop, 10, 10, 400, 300, 0);
    app.OnWindowResized();
    EXPECT_EQ(app.slots, (Slots{"LoseDeviceObjects", "ResetDeviceObjects"}));
    platform::gfx::SurfaceDesc desc;
    platform::gfx::Surface* backBuffer = nullptr;
    // The back buffer comes with a reference that the caller owns. It is released as soon as its
    // size is read; kept, it would count as a leaked reference when the device is released at
    // closing.
    ASSERT_EQ(app.GetDevice()->GetBackBuffer(0, 0, platform::gfx::BackBufferMono, &backBuffer),
              platform::kOk);
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    EXPECT_EQ(desc.width, 400u);
    EXPECT_EQ(desc.height, 300u);
    EXPECT_TRUE(app.IsActive());
    CloseAndDrain(app);
}

} // namespace

namespace {

TEST_F(DeviceAppTest, FullscreenSwallowsWindowCommands) {
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    const platform::Hwnd hwnd = app.MainWindow();
    struct Case {
        uint32_t message;
        platform::WParam wParam;
        platform::LResult fullscreen; // the result in full screen
    };
    // In full screen these messages are answered by the application, so the window cannot be
    // moved, sized or suspended under the device. The move command carries an extra low bit
    // because the system uses the low four bits of a system command itself; the handler has to
    // ignore them to recognise it.
    const Case cases[] = {
        {platform::kWmSysCommand, platform::kScSize, 1},
        {platform::kWmSysCommand, platform::kScMove | 0x2, 1},
        {platform::kWmSysCommand, platform::kScMaximize, 1},
        {platform::kWmSysCommand, platform::kScKeyMenu, 1},
        {platform::kWmSysCommand, platform::kScMonitorPower, 1},
        {platform::kWmNcHitTest, 0, platform::kHtClient},
        {platform::kWmPowerBroadcast, platform::kPbtQuerySuspend, 1},
        {platform::kWmPowerBroadcast, platform::kPbtResumeSuspend, 1},
        {platform::kWmSetCursor, 0, 1},
    };
    platform::SendMessage(hwnd, platform::kWmCommand, platform::MakeWParam(kCmdToggleFullscreen, 1),
                          0);
    ASSERT_FALSE(app.Windowed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(platform::SendMessage(hwnd, c.message, c.wParam, 0), c.fullscreen);
    }
    // Windowed, the system's own handling answers the window commands.
    platform::SendMessage(hwnd, platform::kWmCommand, platform::MakeWParam(kCmdToggleFullscreen, 1),
                          0);
    ASSERT_TRUE(app.Windowed());
    // The same message gave 1 in full screen. The 0 here shows that the answer depends on the mode
    // and not on the message alone.
    EXPECT_EQ(platform::SendMessage(hwnd, platform::kWmSysCommand, platform::kScKeyMenu, 0), 0);

    platform::MinMaxInfo info;
    // The handler writes through the pointer before SendMessage returns, so a local structure is
    // enough.
    platform::SendMessage(hwnd, platform::kWmGetMinMaxInfo, 0,
                          reinterpret_cast<platform::LParam>(&info));
    EXPECT_EQ(info.minTrackSize.x, 100);
    EXPECT_EQ(info.minTrackSize.y, 100);

    // Escape's command closes the window through the close message.
    platform::SendMessage(hwnd, platform::kWmCommand, platform::MakeWParam(kCmdExit, 1), 0);
    EXPECT_EQ(app.MainWindow(), platform::kNoWindow);
    EXPECT_EQ(app.slots.back(), "Shutdown");
    EXPECT_EQ(app.Run(), 0);
}

} // namespace
