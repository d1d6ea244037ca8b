/*
 * Checks what the enumeration finds on a null Direct3D object and which of those settings an
 * application starts with. The plain tests look at the lists and format names directly. The
 * fixture's tests write the global user settings first, then create an application and compare the
 * sets it chose. Those settings and the application state outlive a single test, so the fixture
 * resets the state before it and puts the settings back after it.
 */
#include "TestApp.h"

#include "framework/DeviceEnumeration.h"
#include "platform/gfx/NullDevice.h"
#include "platform/window/MessageQueue.h"
#include "services/settings/UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform::gfx;

TEST(DeviceEnumerationTest, ModesDevicesAndCombos) {
    // The test owns this object and releases it at the end, after its last look at the
    // enumeration.
    NullDirect3D* direct3d = CreateNullDirect3D();
    DeviceEnumeration enumeration;
    enumeration.appUsesDepthBuffer = true;
    // The filter must be in place before Enumerate. It turns down one kind of vertex processing,
    // and the count of 0 further down proves that the refusal reaches the combos.
    enumeration.acceptDevice = [](const Caps&, int processing, Format) {
        return processing != kPureHardwareVp;
    };
    ASSERT_EQ(enumeration.Enumerate(direct3d), platform::kOk);
    ASSERT_EQ(enumeration.adapters.size(), 1u);
    const AdapterInfo& adapter = enumeration.adapters[0];

    ASSERT_FALSE(adapter.displayModes.empty());
    for (size_t i = 0; i < adapter.displayModes.size(); ++i) {
        const DisplayMode& mode = adapter.displayModes[i];
        EXPECT_GE(mode.width, 640u);
        EXPECT_GE(mode.height, 480u);
        if (i > 0) {
            // Comparing neighbours is enough to prove the whole list sorted. The tuples compare
            // width first, then height, then format, so 640 by 480 comes before 800 by 600.
            // Refresh rate is left out, so modes that differ in nothing else may come in either
            // order.
            const DisplayMode& before = adapter.displayModes[i - 1];
            EXPECT_LE(std::make_tuple(before.width, before.height, uint32_t(before.format)),
                      std::make_tuple(mode.width, mode.height, uint32_t(mode.format)));
        }
    }

    // Hardware first, then the reference device.
    ASSERT_GE(adapter.devices.size(), 2u);
    EXPECT_EQ(adapter.devices.front().devType, DevTypeHal);
    EXPECT_EQ(adapter.devices.back().devType, DevTypeRef);
    for (const DeviceInfo& device : adapter.devices) {
        for (const DeviceCombo& combo : device.combos) {
            EXPECT_FALSE(combo.depthStencilFormats.empty());
            EXPECT_FALSE(combo.multisampleTypes.empty());
            // The two lists run in parallel: a quality belongs to the type at the same index, so
            // their sizes must match.
            EXPECT_EQ(combo.multisampleTypes.size(), combo.multisampleQualities.size());
            EXPECT_FALSE(combo.vertexProcessingTypes.empty());
            EXPECT_EQ(std::count(combo.vertexProcessingTypes.begin(),
                                 combo.vertexProcessingTypes.end(), kPureHardwareVp),
                      0);
            // Windowed combos never offer intervals two to four; default is always there.
            EXPECT_NE(std::find(combo.presentIntervals.begin(), combo.presentIntervals.end(),
                                PresentIntervalDefault),
                      combo.presentIntervals.end());
            if (combo.windowed) {
                EXPECT_EQ(std::find(combo.presentIntervals.begin(), combo.presentIntervals.end(),
                                    PresentIntervalTwo),
                          combo.presentIntervals.end());
            }
        }
    }
    direct3d->Release();
}

TEST(DeviceEnumerationTest, FormatNames) {
    // The flag asks for the "D3DFMT_" prefix. An unknown value gives the same fixed text, not
    // null.
    EXPECT_STREQ(FormatName(FmtX8R8G8B8, true), "D3DFMT_X8R8G8B8");
    EXPECT_STREQ(FormatName(FmtD24S8, false), "D24S8");
    EXPECT_STREQ(FormatName(FmtDxt5, false), "DXT5");
    EXPECT_STREQ(FormatName(static_cast<Format>(12345), true), "Unknown format");
    // One number stands for the colour channels: 5 for R5G6B5 although green has 6, and 10 for
    // A2R10G10B10 whatever its alpha. A luminance format has no such channels and gives 0.
    EXPECT_EQ(FormatChannelBits(FmtR5G6B5), 5u);
    EXPECT_EQ(FormatChannelBits(FmtA2R10G10B10), 10u);
    EXPECT_EQ(FormatChannelBits(FmtL8), 0u);
}

class StartSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceApp::ResetProcessStateForTest();
        saved = g_userSettings;
        // Starting with the desktop mode makes the result independent of whatever the global
        // settings held before.
        g_userSettings.SetFlags(UserSettings::kDesktopMode, 0, true);
    }
    // The whole object is copied back, which also undoes the flag and the mode written by
    // UseStoredMode, even after a failed assertion.
    void TearDown() override { g_userSettings = saved; }
    static void UseStoredMode(const DisplayMode& mode) {
        // While this flag is set the desktop mode is used, so storing a mode without clearing it
        // would have no effect.
        g_userSettings.SetFlags(UserSettings::kDesktopMode, 0, false);
        g_userSettings.displayWidth = static_cast<int32_t>(mode.width);
        g_userSettings.displayHeight = static_cast<int32_t>(mode.height);
        g_userSettings.refreshRate = static_cast<int32_t>(mode.refreshRate);
        g_userSettings.displayFormat = static_cast<int32_t>(mode.format);
    }
    UserSettings saved;
    static void Close(TestApp& app) {
        platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
        app.Run();
    }
    SteppingTimeSource clock;
    platform::ScopedTimeSource scope{clock};
};

TEST_F(StartSettingsTest, WindowedByDefaultOnTheDesktopFormat) {
    TestApp app;
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    const DeviceSettings& settings = app.Settings();
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(settings.windowedSet.deviceInfo->devType, DevTypeHal);
    EXPECT_EQ(settings.windowedSet.deviceCombo->adapterFormat, FmtX8R8G8B8);
    EXPECT_EQ(settings.windowedSet.deviceCombo->backBufferFormat, FmtX8R8G8B8);
    // The full-screen set was found too, on the desktop mode.
    EXPECT_EQ(settings.fullscreenSet.displayMode.width, 1280u);
    EXPECT_EQ(settings.fullscreenSet.displayMode.height, 1024u);
    EXPECT_EQ(settings.fullscreenSet.presentInterval, PresentIntervalDefault);
    Close(app);
}

// With the desktop-mode flag clear, full screen uses the stored mode even when it differs from
// the desktop's.
TEST_F(StartSettingsTest, FullscreenTakesTheStoredModeWhenTheDisplayOffersIt) {
    const struct {
        DisplayMode stored;
        DisplayMode used;
    } cases[] = {
        {{800, 600, 60, FmtX8R8G8B8}, {800, 600, 60, FmtX8R8G8B8}},
        // Another refresh rate: the listed mode of the same size and format.
        {{800, 600, 75, FmtX8R8G8B8}, {800, 600, 60, FmtX8R8G8B8}},
        // A size the display does not offer: the desktop mode.
        {{801, 601, 60, FmtX8R8G8B8}, {1280, 1024, 60, FmtX8R8G8B8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.width);
        // SetUp runs once per test, but this loop makes an application for each case, so the
        // process state is reset here as well.
        DeviceApp::ResetProcessStateForTest();
        TestApp app;
        // The wish for full screen and the stored mode are read during Create and have to be set
        // before it.
        app.SetStartFullscreen(true);
        UseStoredMode(c.stored);
        ASSERT_EQ(app.Create(nullptr), platform::kOk);
        EXPECT_FALSE(app.Settings().windowed);
        EXPECT_EQ(app.Settings().InUse().displayMode, c.used);
        EXPECT_EQ(app.GetDevice() != nullptr, true);
        Close(app);
    }
}

} // namespace
