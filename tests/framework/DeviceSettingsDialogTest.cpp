/*
 * Checks the settings dialog's chain of combo boxes without opening a window. A test builds the
 * dialog from an enumerated null adapter and starting settings, makes selections, then reads both
 * the box texts and the settings that result. A choice in one box refills those that depend on it;
 * a value that is still listed is kept, and otherwise the first entry is taken. The windowed and
 * full-screen halves are stored apart, so a change to one must leave the other as it was.
 */
#include "framework/DeviceSettingsDialog.h"

#include "platform/gfx/NullDevice.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::gfx;

namespace {

using Dialog = DeviceSettingsDialog;

class DeviceSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = CreateNullDirect3D();
        // The desktop mode is changed before Enumerate, so the enumeration and the windowed
        // settings start from the same 1024 by 768.
        d3d_->Adapter(0).desktop = DisplayMode{1024, 768, 60, FmtX8R8G8B8};
        enumeration_.appUsesDepthBuffer = true;
        ASSERT_EQ(enumeration_.Enumerate(d3d_), kOk);
        ASSERT_EQ(enumeration_.adapters.size(), 1u);
        // The settings below keep pointers into the enumeration's lists, so it must not be filled
        // again while a dialog uses them.
        const AdapterInfo& adapter = enumeration_.adapters[0];
        settings_.windowed = true;
        settings_.windowedSet.adapterInfo = &adapter;
        settings_.windowedSet.deviceInfo = &adapter.devices[0];
        settings_.windowedSet.displayMode = d3d_->Adapter(0).desktop;
        settings_.fullscreenSet.adapterInfo = &adapter;
        settings_.fullscreenSet.deviceInfo = &adapter.devices[0];
        // Size and format differ from the desktop on purpose: a dialog that read the wrong half
        // would show 1024 by 768 here instead of 800 by 600.
        settings_.fullscreenSet.displayMode = DisplayMode{800, 600, 60, FmtR5G6B5};
    }
    void TearDown() override { d3d_->Release(); }

    static std::vector<std::string> Texts(const Dialog& d, Dialog::ControlId id) {
        return d.Combo(id).texts;
    }
    static std::string Chosen(const Dialog& d, Dialog::ControlId id) {
        const Dialog::ComboBox& box = d.Combo(id);
        // A negative index means that nothing is selected, and it gives an empty text instead of
        // reaching outside the list.
        return box.selected >= 0 ? box.texts[box.selected] : "";
    }

    NullDirect3D* d3d_ = nullptr;
    DeviceEnumeration enumeration_;
    DeviceSettings settings_;
};

TEST_F(DeviceSettingsDialogTest, WindowedChainShowsTheDesktopAndTheCombosLists) {
    Dialog dialog(enumeration_, settings_);
    EXPECT_EQ(Texts(dialog, Dialog::kAdapter), (std::vector<std::string>{"Null device"}));
    EXPECT_EQ(Texts(dialog, Dialog::kDevice),
              (std::vector<std::string>{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));
    EXPECT_TRUE(dialog.Windowed());
    EXPECT_TRUE(dialog.FullscreenAvailable());
    EXPECT_EQ(Chosen(dialog, Dialog::kAdapterFormat), "D3DFMT_X8R8G8B8");
    // A window shares the desktop's format and size, so these boxes show them but cannot be
    // changed.
    EXPECT_FALSE(dialog.Combo(Dialog::kAdapterFormat).enabled);
    EXPECT_EQ(Chosen(dialog, Dialog::kResolution), "1024 by 768");
    EXPECT_FALSE(dialog.Combo(Dialog::kResolution).enabled);
    EXPECT_EQ(Chosen(dialog, Dialog::kRefreshRate), "60 Hz");
    // A8R8G8B8 is listed first, yet the next check expects X8R8G8B8: a match with the adapter
    // format goes before the first entry.
    EXPECT_EQ(Texts(dialog, Dialog::kBackBufferFormat),
              (std::vector<std::string>{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}));
    EXPECT_EQ(Chosen(dialog, Dialog::kBackBufferFormat), "D3DFMT_X8R8G8B8")
        << "no combo chosen yet: the adapter format";
    EXPECT_EQ(Chosen(dialog, Dialog::kDepthStencil), "D3DFMT_D16");
    EXPECT_EQ(Texts(dialog, Dialog::kMultisampleType),
              (std::vector<std::string>{"D3DMULTISAMPLE_NONE"}));
    EXPECT_EQ(Texts(dialog, Dialog::kMultisampleQuality), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Chosen(dialog, Dialog::kPresentInterval), "D3DPRESENT_INTERVAL_DEFAULT")
        << "the value of the copy";
    // The boxes and the stored settings must agree. The starting settings held no combo, so the
    // dialog has to find one itself.
    const DeviceSettingsSet& set = dialog.Settings().windowedSet;
    ASSERT_NE(set.deviceCombo, nullptr);
    EXPECT_TRUE(set.deviceCombo->windowed);
    EXPECT_EQ(set.depthStencilFormat, FmtD16);
}

TEST_F(DeviceSettingsDialogTest, FullScreenChainFollowsTheChosenFormatAndSize) {
    Dialog dialog(enumeration_, settings_);
    dialog.SetWindowed(false);
    EXPECT_FALSE(dialog.Settings().windowed);
    EXPECT_EQ(Texts(dialog, Dialog::kAdapterFormat),
              (std::vector<std::string>{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
    // The starting full-screen format is listed second, so this shows that the stored value was
    // looked up and not just the first entry taken.
    EXPECT_EQ(Chosen(dialog, Dialog::kAdapterFormat), "D3DFMT_R5G6B5");
    EXPECT_EQ(Chosen(dialog, Dialog::kResolution), "800 by 600");
    EXPECT_EQ(Texts(dialog, Dialog::kBackBufferFormat),
              (std::vector<std::string>{"D3DFMT_R5G6B5"}));
    // Choosing another size is stored in the full-screen half only.
    const auto& sizes = Texts(dialog, Dialog::kResolution);
    // The index is found by text, because the position of a size depends on which modes the
    // adapter lists.
    int index =
        static_cast<int>(std::find(sizes.begin(), sizes.end(), "1280 by 1024") - sizes.begin());
    dialog.Select(Dialog::kResolution, index);
    EXPECT_EQ(dialog.Settings().fullscreenSet.displayMode.width, 1280u);
    EXPECT_EQ(dialog.Settings().windowedSet.displayMode.width, 1024u);
    // Entry 0 is X8R8G8B8. The new format changes the list of back buffers and the combo further
    // down the chain, while the size chosen before stays.
    dialog.Select(Dialog::kAdapterFormat, 0);
    EXPECT_EQ(dialog.Settings().fullscreenSet.displayMode.format, FmtX8R8G8B8);
    EXPECT_EQ(Texts(dialog, Dialog::kBackBufferFormat),
              (std::vector<std::string>{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}));
    EXPECT_EQ(dialog.Settings().fullscreenSet.deviceCombo->adapterFormat, FmtX8R8G8B8);
    EXPECT_EQ(Chosen(dialog, Dialog::kResolution), "1280 by 1024") << "kept when still listed";
    EXPECT_EQ(Texts(dialog, Dialog::kPresentInterval).size(), 3u) << "immediate, default and one";
}

TEST_F(DeviceSettingsDialogTest, ValuesNotInAListFallBackToTheFirstEntry) {
    settings_.windowed = false;
    // None of these values is listed, so the boxes fall back one after another: first the format
    // becomes X8R8G8B8, then the size becomes the first one under it, 640 by 480, and then the
    // rate becomes 60 Hz.
    settings_.fullscreenSet.displayMode = DisplayMode{333, 222, 99, FmtA2R10G10B10};
    settings_.fullscreenSet.depthStencilFormat = FmtD15S1;
    Dialog dialog(enumeration_, settings_);
    EXPECT_EQ(Chosen(dialog, Dialog::kAdapterFormat), "D3DFMT_X8R8G8B8");
    EXPECT_EQ(Chosen(dialog, Dialog::kResolution), "640 by 480");
    EXPECT_EQ(Chosen(dialog, Dialog::kRefreshRate), "60 Hz");
    EXPECT_EQ(Chosen(dialog, Dialog::kDepthStencil), "D3DFMT_D16");
    const DeviceSettingsSet& set = dialog.Settings().fullscreenSet;
    // The replacements are written to the settings as well as shown; otherwise the device could be
    // asked for a mode that the display does not have.
    EXPECT_EQ(set.displayMode, (DisplayMode{640, 480, 60, FmtX8R8G8B8}));
    EXPECT_EQ(set.depthStencilFormat, FmtD16);
}

TEST_F(DeviceSettingsDialogTest, WithoutADepthBufferTheDepthBoxSaysNotUsed) {
    // The flag is cleared after the enumeration has run, so its depth formats are still listed.
    // The dialog must go by the flag itself when it is built.
    enumeration_.appUsesDepthBuffer = false;
    Dialog dialog(enumeration_, settings_);
    EXPECT_EQ(Texts(dialog, Dialog::kDepthStencil), (std::vector<std::string>{"(not used)"}));
    EXPECT_FALSE(dialog.Combo(Dialog::kDepthStencil).enabled);
}

} // namespace
