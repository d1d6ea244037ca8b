/*
 * Drives SaverApp inside the test process with window messages and single frames, then checks
 * pixels, recorded device calls, the saved settings file and the globals the application shares
 * with the world. The fixture puts folders, settings, run mode and world switches into a known
 * state; a test may then change some of them before it calls Create, because creation hands them
 * on. The OpenGL device serves the test that reads pixels back, and the null device serves those
 * that need only state or a record of calls. Tests that create the application finish by sending a
 * close message and letting Run return 0.
 */
#include "app/SaverApp.h"

#include "app/AppGlobals.h"
#include "app/CommandLine.h"
#include "framework/DisplayModeEnumerator.h"
#include "gui/SettingsWindow.h"
#include "platform/base/Clock.h"
#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "scene/Environment.h"
#include "scene/FishCatalog.h"
#include "scene/World.h"
#include "services/settings/UserSettings.h"
#include "services/storage/ProgramFolders.h"
#include "support/BackBuffer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform;
using testing_support::TempFolder;

// The application in a window of its default size on the chosen device.
class WindowedSaverApp : public SaverApp {
public:
    explicit WindowedSaverApp(gfx::Backend backend) {
        gfxBackend = backend;
        startFullscreen = false;
        windowStyle = 0x90000000u;
    }
    HResult Step() { return StepFrame(); }
    const gfx::SurfaceDesc& BackBuffer() const { return backBufferDesc; }
};

// A clock that moves on at every read, so that every frame sees time pass.
class SteppingClock : public ManualTimeSource {
public:
    bool QueryCounter(int64_t& count) override {
        // The clock moves before it is read, so two reads in a row differ by 0.02 even when
        // nothing else advances it.
        Advance(0.02);
        return ManualTimeSource::QueryCounter(count);
    }
};

class SaverAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceApp::ResetProcessStateForTest();
        const char* program = std::getenv("PELAGON_PROGRAM_FOLDER");
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // an installation to load from.
        ASSERT_NE(program, nullptr);
        // The closing backslash is part of the stored folder, because relative names such as
        // "Scene\Sand\" are joined directly to it.
        g_programFolder.Set((files::ToWindowsPath(program) + "\\").c_str());
        g_userFolder.Set(user.Windows().c_str());
        g_userSettings.SetDefaults();
        g_runMode = RunMode::Test;
        g_modeString = "tT";
        g_showHelpOverlay = false;
        g_showStatus = false;
        g_settingsPanelOpen = false;
        // g_world outlives each test, so a wireframe or free-camera switch left on by one test
        // would otherwise change the next.
        g_world.freeCameraMode = false;
        g_world.wireframe = false;
        std::fill(std::begin(g_world.keyDown), std::end(g_world.keyDown), 0);
    }
    void TearDown() override {
        g_runMode = Saver;
        g_modeString.clear();
    }

    static bool CloseQueued(Hwnd window) {
        Msg msg;
        // The message is only looked at and stays queued, so a later Run still receives it and
        // ends.
        return PeekMessage(msg, window, kWmClose, kWmClose, kPmNoRemove);
    }

    static uint32_t Pixel(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x,
                          uint32_t y) {
        // The row is widened before the multiplication so that the index is computed in size_t; in
        // a picture 640 wide, (320, 240) is 240 * 640 + 320 = 153920.
        return pixels[static_cast<size_t>(y) * width + x];
    }

    TempFolder user;
    SteppingClock clock;
    ScopedTimeSource scope{clock};
};

TEST_F(SaverAppTest, FrameClearsToTheWaterColourAndShowsTheHelpOverlayAndStatusLines) {
    WindowedSaverApp app(gfx::Backend::OpenGl);
    ASSERT_EQ(app.Create(nullptr), kOk);
    ASSERT_EQ(app.Step(), kOk);
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels = testing_support::ReadBackBuffer(app.GetDevice(), width, height);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    // The world clears again, to its water colour, after the application's own clear.
    const uint32_t clear = 0xFF000000u | (g_world.clearColor & 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, width, 320, 240), clear);
    EXPECT_EQ(Pixel(pixels, width, 5, 5), clear);

    // F1 (the accelerator's command): the overlay covers the middle, blended over the clear
    // colour; the corners stay clear.
    SendMessage(app.MainWindow(), kWmCommand, kCmdHelp, 0);
    ASSERT_EQ(app.Step(), kOk);
    pixels = testing_support::ReadBackBuffer(app.GetDevice(), width, height);
    const uint32_t middle = Pixel(pixels, width, 320, 130);
    EXPECT_NE(middle, clear);
    EXPECT_LT(middle & 0xFF, 0xC0u) << std::hex << middle;
    EXPECT_EQ(Pixel(pixels, width, 5, 470), clear);
    int letterPixels = 0;
    // The 592 x 248 image is centred in 640 x 480, so it starts at (640 - 592) / 2 = 24 and (480 -
    // 248) / 2 = 116. Only pixels with both red and green above 0xC0 count as letters, and more
    // than 1000 of the 146816 in the area must do so.
    for (uint32_t y = 116; y < 116 + 248; ++y) {
        for (uint32_t x = 24; x < 24 + 592; ++x) {
            const uint32_t p = Pixel(pixels, width, x, y);
            letterPixels += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 ? 1 : 0;
        }
    }
    EXPECT_GT(letterPixels, 1000);

    // F1 again hides it; T shows the three status lines at the top left.
    SendMessage(app.MainWindow(), kWmCommand, kCmdHelp, 0);
    // 84 is the key code of the letter T.
    SendMessage(app.MainWindow(), kWmKeyDown, 84, 0);
    ASSERT_TRUE(g_showStatus);
    ASSERT_EQ(app.Step(), kOk);
    pixels = testing_support::ReadBackBuffer(app.GetDevice(), width, height);
    EXPECT_EQ(Pixel(pixels, width, 320, 130), clear);
    int yellowRows = 0;
    int redRows = 0;
    // Rows are counted, not pixels: a row adds one however much text crosses it. Rows 0 to 59 hold
    // all three lines, and the limit on blue keeps white text from passing as yellow.
    for (uint32_t y = 0; y < 60; ++y) {
        bool yellow = false;
        bool red = false;
        for (uint32_t x = 0; x < 320; ++x) {
            const uint32_t p = Pixel(pixels, width, x, y);
            const uint32_t r = (p >> 16) & 0xFF;
            const uint32_t g = (p >> 8) & 0xFF;
            const uint32_t b = p & 0xFF;
            yellow = yellow || (r > 0xC0 && g > 0xC0 && b < 0x60);
            red = red || (r > 0xC0 && g < 0x40 && b < 0x60);
        }
        yellowRows += yellow ? 1 : 0;
        redRows += red ? 1 : 0;
    }
    EXPECT_GT(yellowRows, 10); // two yellow lines at y 0 and 20
    EXPECT_GT(redRows, 4);     // the mode line at y 40
    SendMessage(app.MainWindow(), kWmClose, 0, 0);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(SaverAppTest, HelpOverlayIsOneCentredQuadOfTheImagesSize) {
    WindowedSaverApp app(gfx::Backend::Null);
    ASSERT_EQ(app.Create(nullptr), kOk);
    gfx::VertexBuffer* buffer = app.OverlayBuffer();
    ASSERT_NE(buffer, nullptr);
    gfx::VertexBufferDesc desc;
    buffer->GetDesc(&desc);
    // Six vertices of seven four-byte fields (x, y, z, rhw, colour, u, v) make 6 * 28 = 168 bytes.
    EXPECT_EQ(desc.size, 168u);
    EXPECT_EQ(desc.fvf, 0x144u);
    EXPECT_EQ(desc.pool, gfx::PoolManaged);
    EXPECT_NE(app.HelpTexture(), nullptr);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, gfx::LockReadOnly), kOk);
    OverlayVertex v[kOverlayVertexCount];
    // The vertices are copied out so that the buffer can be unlocked before the comparisons start.
    std::memcpy(v, data, sizeof(v));
    buffer->Unlock();
    // F1.tga is 592 x 248; the back buffer 640 x 480.
    const float expected[kOverlayVertexCount][4] = {
        {24, 116, 0, 0}, {616, 116, 1, 0}, {616, 364, 1, 1},
        {24, 116, 0, 0}, {616, 364, 1, 1}, {24, 364, 0, 1},
    };
    // Each expected row is x, y, u, v. The right edge is 24 + 592 = 616 and the bottom 116 + 248 =
    // 364; the two triangles share the diagonal from (24, 116) to (616, 364).
    for (uint32_t i = 0; i < kOverlayVertexCount; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        // White with alpha 0xDD, 221 of 255, leaves the image's colours alone and lets a little of
        // the scene through.
        EXPECT_EQ(v[i].colour, 0xDDFFFFFFu);
    }
    SendMessage(app.MainWindow(), kWmClose, 0, 0);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(SaverAppTest, EscapeClosesTheWindowAndShutdownSavesTheUserSettings) {
    WindowedSaverApp app(gfx::Backend::Null);
    ASSERT_EQ(app.Create(nullptr), kOk);
    g_userSettings.sandIndex = 3;
    g_userSettings.SetSandFile("Scene\\Sand\\sand2.rsp");
    SendMessage(app.MainWindow(), kWmKeyDown, kVkEscape, 0);
    // Escape only queues the close message; the window goes and the settings are written while Run
    // works through the queue.
    ASSERT_TRUE(CloseQueued(app.MainWindow()));
    EXPECT_EQ(app.Run(), 0);
    const std::string saved = user.Read("UserSet");
    ASSERT_EQ(saved.size(), static_cast<size_t>(UserSettings::kFileSize));
    int32_t sandIndex = 0;
    // The offsets pin the file layout: the sand index lies at byte 1052 and the sand file name at
    // 1060, so moving a field ahead of them in the saved form fails here. Copying the bytes avoids
    // a misaligned read.
    std::memcpy(&sandIndex, saved.data() + 1052, sizeof(sandIndex));
    EXPECT_EQ(sandIndex, 3);
    EXPECT_STREQ(saved.data() + 1060, "Scene\\Sand\\sand2.rsp");
}

TEST_F(SaverAppTest, ElevenRealMouseMovesCloseOnlyTheLowerCaseSaverWithTheUsersFlag) {
    const struct {
        const char* modeString;
        bool flag;
        bool closes;
    } cases[] = {
        {"s", true, true},
        {"S", true, false},
        {"s", false, false},
        {"tT", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modeString) + (c.flag ? " with the flag" : " without"));
        g_modeString = c.modeString;
        g_userSettings.SetFlags(UserSettings::kMouseMoveCloses, 0, c.flag);
        // The starting place is fixed before Create, so the two messages sent below without a new
        // position cannot look like movement.
        SetCursorPos(10, 10);
        WindowedSaverApp app(gfx::Backend::Null);
        ASSERT_EQ(app.Create(nullptr), kOk);
        // Messages without a move of the cursor do not count.
        SendMessage(app.MainWindow(), kWmMouseMove, 0, 0);
        SendMessage(app.MainWindow(), kWmLButtonUp, 0, 0);
        EXPECT_EQ(app.MouseMoveCount(), 0);
        for (int move = 1; move <= 11; ++move) {
            // x runs 17, 24 and so on up to 87, so every step is a real change of position.
            SetCursorPos(10 + 7 * move, 20);
            SendMessage(app.MainWindow(), kWmMouseMove, 0, 0);
            if (move == 10) {
                // Ten moves are still tolerated; the eleventh is the one that may close the
                // window.
                EXPECT_FALSE(CloseQueued(app.MainWindow()));
            }
        }
        EXPECT_EQ(CloseQueued(app.MainWindow()), c.closes);
        // Needed in the cases where nothing closed the window, as Run would otherwise have no
        // reason to return.
        SendMessage(app.MainWindow(), kWmClose, 0, 0);
        EXPECT_EQ(app.Run(), 0);
    }
}

TEST_F(SaverAppTest, ConfigurationModeCreatesUpdatesDrawsAndTellsNothingUnderwater) {
    // Replaces the Test mode from SetUp and has to come before Create, which decides by the mode
    // whether the world gets the device.
    g_runMode = Configure;
    g_modeString = "cC";
    WindowedSaverApp app(gfx::Backend::Null);
    ASSERT_EQ(app.Create(nullptr), kOk);
    SendMessage(app.MainWindow(), kWmCommand, kCmdHelp, 0);
    SendMessage(app.MainWindow(), kWmKeyDown, 'W', 0);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(app.Step(), kOk);
    }
    // The record of calls belongs to the null device, not to the general device interface, hence
    // the cast.
    auto* device = dynamic_cast<gfx::NullDevice*>(app.GetDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->Draws().empty()); // F1 draws nothing without the world
    EXPECT_GT(device->CountCalls("Clear"), 0u);
    EXPECT_EQ(g_world.GetDevice(), nullptr);
    // The fish page finds the installed kinds and the user's filled slots.
    ASSERT_NE(g_fishCatalog, nullptr);
    EXPECT_EQ(g_fishCatalog->entries.count, 5);
    EXPECT_EQ(g_fishCatalog->filledSlots, 5);
    EXPECT_FALSE(g_world.wireframe); // the 'W' never reached the world
    for (const gfx::RecordedCall& call : device->Calls()) {
        // Nor did its frame: no clear to the water colour.
        EXPECT_FALSE(call.name == "Clear" && call.args[2] == g_world.clearColor);
    }
    SendMessage(app.MainWindow(), kWmClose, 0, 0);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(SaverAppTest, DeviceCreationHandsTheUsersChoicesToTheWorldInFreeCameraMode) {
    g_userSettings.SetSandFile("Scene\\Sand\\sand3.rsp");
    g_userSettings.SetRockFile("");
    // The two focus flags get opposite values, so a mix-up between them on the way to the world
    // would show.
    g_userSettings.SetFlags(UserSettings::kAutoFocus, 0, false);
    g_userSettings.SetFlags(UserSettings::kGroupFocus, 0, true);
    WindowedSaverApp app(gfx::Backend::Null);
    ASSERT_EQ(app.Create(nullptr), kOk);
    EXPECT_EQ(g_world.GetDevice(), app.GetDevice());
    EXPECT_TRUE(g_world.freeCameraMode);
    EXPECT_FALSE(g_world.autoFocus);
    EXPECT_TRUE(g_world.groupOnlyFocus);
    EXPECT_EQ(g_world.Surroundings().seabed.SandPath(), "Scene\\Sand\\sand3.rsp");
    // An empty name keeps the world's default.
    EXPECT_EQ(g_world.Surroundings().seabed.RockPath(), "scene\\rock\\rock.rsp");
    EXPECT_EQ(g_settingsWindow.CursorShape(), 3);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(app.ModeStatusText().rfind("Mode : tT PixelShader (", 0), 0u);
    // The options page's display modes, with the windowed combo of the hardware device.
    const DisplayModeEnumerator& modes = GetDisplayModeEnumerator();
    EXPECT_GT(modes.ModeCount(), 0);
    ASSERT_NE(modes.SelectedCombo(), nullptr);
    EXPECT_TRUE(modes.SelectedCombo()->windowed);

    // Space twice opens and closes the settings panel and stays in free-camera mode.
    SendMessage(app.MainWindow(), kWmCommand, kCmdToggleSettings, 0);
    EXPECT_TRUE(g_settingsPanelOpen);
    // The cursor shape follows the panel: 0 while it is open, 3 in free-camera mode with the panel
    // closed.
    EXPECT_EQ(g_settingsWindow.CursorShape(), 0);
    SendMessage(app.MainWindow(), kWmCommand, kCmdToggleSettings, 0);
    EXPECT_FALSE(g_settingsPanelOpen);
    EXPECT_TRUE(g_world.freeCameraMode);
    EXPECT_FALSE(g_settingsWindow.IsToolBarOrPanelShown());
    EXPECT_EQ(g_settingsWindow.CursorShape(), 3);

    // Messages the application does not consume go on to the world.
    SendMessage(app.MainWindow(), kWmKeyDown, 'W', 0);
    // SetUp switched wireframe off, so true here can only come from this key press.
    EXPECT_TRUE(g_world.wireframe);
    SendMessage(app.MainWindow(), kWmClose, 0, 0);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(SaverAppTest, CheckDeviceTakesHardwareProcessingOnlyWithVertexShaders) {
    const struct {
        gfx::DeviceType type;
        uint32_t vertexShader;
        uint32_t flags;
        bool accepted;
    } cases[] = {
        {gfx::DevTypeHal, 0xFFFE0101u, 0x40, true},  {gfx::DevTypeHal, 0xFFFE0101u, 0x80, true},
        {gfx::DevTypeHal, 0xFFFE0101u, 0x20, false}, {gfx::DevTypeHal, 0xFFFE0101u, 0x50, false},
        {gfx::DevTypeHal, 0xFFFE0100u, 0x20, true},  {gfx::DevTypeHal, 0xFFFE0100u, 0x40, false},
        {gfx::DevTypeRef, 0xFFFE0300u, 0x20, true},  {gfx::DevTypeRef, 0xFFFE0300u, 0x40, false},
    };
    // No Create is needed: the answer depends on the capabilities and flags handed in. With
    // DevTypeHal, version 0xFFFE0101 passes 0x40 and 0x80 but not 0x20, and 0xFFFE0100 turns 0x20
    // and 0x40 round. The flags 0x50 are 0x40 with the bit 0x10 added, and that bit alone brings
    // the refusal. DevTypeRef passes 0x20 and not 0x40 even at 0xFFFE0300.
    WindowedSaverApp app(gfx::Backend::Null);
    for (const auto& c : cases) {
        // Fresh capabilities for each case, so that nothing carries over from the one before.
        gfx::Caps caps;
        caps.deviceType = c.type;
        caps.vertexShaderVersion = c.vertexShader;
        EXPECT_EQ(Succeeded(app.CheckDevice(caps, c.flags, gfx::FmtX8R8G8B8)), c.accepted)
            << std::hex << c.vertexShader << " flags " << c.flags;
    }
}

} // namespace
