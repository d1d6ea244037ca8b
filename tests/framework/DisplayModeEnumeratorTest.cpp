/*
 * Checks the display mode and device enumerator against a null Direct3D whose first adapter is
 * described by hand, so the expected lists are known in advance. The fixture fills the desktop
 * mode, the mode list and the interval caps; a test that needs another adapter edits it before
 * calling Enumerate, which builds the lists that the rest of the test reads. Choosing a mode or a
 * combo then changes what ChosenMode and SelectedCombo answer. The last test needs no adapter and
 * checks the texts given for device choices and for unknown values.
 */
#include "framework/DisplayModeEnumerator.h"

#include "framework/DeviceNames.h"
#include "platform/gfx/NullDevice.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::gfx;

namespace {

class DisplayModeEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = CreateNullDirect3D();
        // A reference, so the assignments below change the adapter that Enumerate later reads.
        AdapterDescription& a = d3d_->Adapter(0);
        a.desktop = DisplayMode{1024, 768, 60, FmtX8R8G8B8};
        // Unsorted, with three entries the first test expects to be dropped: 1024x768 at 75 Hz for
        // its rate, 320x240 and 640x400 for their size. Five of the eight remain.
        a.modes = {{800, 600, 60, FmtR5G6B5},   {1024, 768, 75, FmtX8R8G8B8},
                   {320, 240, 60, FmtX8R8G8B8}, {1024, 768, 60, FmtX8R8G8B8},
                   {800, 600, 60, FmtX8R8G8B8}, {640, 400, 60, FmtX8R8G8B8},
                   {1024, 768, 60, FmtR5G6B5},  {640, 480, 60, FmtX8R8G8B8}};
        // The interval of two is what tells windowed combos from fullscreen ones below: only the
        // latter keep it.
        a.caps.presentationIntervals =
            PresentIntervalImmediate | PresentIntervalOne | PresentIntervalTwo;
    }
    // Runs before the members are destroyed, so e_ is still alive when this reference to the
    // interface is given up.
    void TearDown() override { d3d_->Release(); }

    NullDirect3D* d3d_ = nullptr;
    DisplayModeEnumerator e_;
};

TEST_F(DisplayModeEnumeratorTest, ListsModesOfTheDesktopRateFromTheMinimumSizeSorted) {
    uint32_t adapter = 7;
    ASSERT_EQ(e_.Enumerate(d3d_, &adapter, nullptr), kOk);
    EXPECT_EQ(adapter, 0u) << "an adapter out of range becomes 0";
    // Ordered by size first; within one size X8R8G8B8 comes before R5G6B5, although the adapter
    // lists 800x600 in the opposite order.
    const DisplayMode expected[] = {{640, 480, 60, FmtX8R8G8B8},
                                    {800, 600, 60, FmtX8R8G8B8},
                                    {800, 600, 60, FmtR5G6B5},
                                    {1024, 768, 60, FmtX8R8G8B8},
                                    {1024, 768, 60, FmtR5G6B5}};
    // A wrong count has to stop the test here, since the loop indexes both lists up to 5.
    ASSERT_EQ(e_.ModeCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e_.Mode(i), expected[i]) << i;
    }
    // With no mode chosen yet, the desktop mode is the answer.
    EXPECT_EQ(e_.ChosenMode(), d3d_->Adapter(0).desktop);
}

TEST_F(DisplayModeEnumeratorTest, ChosenModeFallsBackToTheSameSizeOrTheDesktop) {
    e_.Enumerate(d3d_, nullptr, nullptr);
    // No listed mode runs at 85 Hz, so the entry of the same size and format at 60 Hz is taken.
    e_.SetChosenMode(DisplayMode{800, 600, 85, FmtR5G6B5});
    EXPECT_EQ(e_.ChosenMode(), (DisplayMode{800, 600, 60, FmtR5G6B5}));
    // No call to SelectDeviceCombo was made: a fullscreen combo in the chosen mode's format is
    // already selected.
    ASSERT_NE(e_.SelectedCombo(), nullptr);
    EXPECT_EQ(e_.SelectedCombo()->adapterFormat, FmtR5G6B5);
    EXPECT_FALSE(e_.SelectedCombo()->windowed);
    // No listed mode has this size, so the choice goes back to the desktop mode and not to the
    // nearest size.
    e_.SetChosenMode(DisplayMode{1280, 1024, 60, FmtX8R8G8B8});
    EXPECT_EQ(e_.ChosenMode(), d3d_->Adapter(0).desktop);
    // FindMode has no such fallback and reports a missing mode as -1.
    EXPECT_EQ(e_.FindMode(DisplayMode{1280, 1024, 60, FmtX8R8G8B8}), -1);
    // The index counts in the sorted list, where 640x480 is first, not in the adapter's own order.
    e_.SetChosenModeByIndex(0);
    EXPECT_EQ(e_.ChosenMode(), (DisplayMode{640, 480, 60, FmtX8R8G8B8}));
}

TEST_F(DisplayModeEnumeratorTest, CombosCarryTheirListsAndWindowedOnesSkipLongIntervals) {
    d3d_->Adapter(0).multiSampleTypes = {MultisampleNone, MultisampleNonMaskable, 4};
    e_.Enumerate(d3d_, nullptr, nullptr);
    ASSERT_EQ(e_.Devices().size(), 2u) << "hardware and reference";
    EXPECT_EQ(e_.Devices()[0].devType, DevTypeHal);
    ASSERT_TRUE(e_.SelectDeviceCombo(true));
    const DeviceCombo* windowed = e_.SelectedCombo();
    EXPECT_TRUE(windowed->windowed);
    EXPECT_EQ(windowed->adapterFormat, FmtX8R8G8B8);
    EXPECT_EQ(windowed->multisampleTypes, (std::vector<uint32_t>{0, 1, 4}));
    // The default interval is added to what the caps offer, and the interval of two is left out.
    EXPECT_EQ(windowed->presentIntervals,
              (std::vector<uint32_t>{PresentIntervalImmediate, PresentIntervalDefault,
                                     PresentIntervalOne}));
    EXPECT_EQ(windowed->depthStencilFormats,
              (std::vector<Format>{FmtD32, FmtD24X8, FmtD24S8, FmtD16}));
    EXPECT_EQ(windowed->vertexProcessingTypes, (std::vector<int>{kHardwareVp, kSoftwareVp}));
    ASSERT_TRUE(e_.SelectDeviceCombo(false));
    // The selection is read again because it is now the fullscreen combo; its list still ends with
    // the interval of two.
    EXPECT_EQ(e_.SelectedCombo()->presentIntervals.back(), PresentIntervalTwo);
    // Nothing chose a depth format, so the first of the combo's list is reported.
    EXPECT_EQ(e_.DepthStencilFormat(), FmtD32);
}

TEST_F(DisplayModeEnumeratorTest, A16BitDesktopFindsWindowedCombosOnlyInItsFormat) {
    d3d_->Adapter(0).desktop = DisplayMode{1024, 768, 60, FmtR5G6B5};
    e_.Enumerate(d3d_, nullptr, nullptr);
    // This loop would also pass with no windowed combo at all; the assertion after it proves that
    // there is one.
    for (const DeviceCombo& combo : e_.Devices()[0].combos) {
        if (combo.windowed) {
            EXPECT_EQ(combo.adapterFormat, FmtR5G6B5);
        }
    }
    ASSERT_TRUE(e_.SelectDeviceCombo(true));
    EXPECT_EQ(e_.SelectedCombo()->adapterFormat, FmtR5G6B5);
    EXPECT_EQ(e_.SelectedCombo()->backBufferFormat, FmtR5G6B5);
}

// The first two cases empty a list on the adapter; the third empties one by having the callback
// refuse every vertex processing type.
TEST_F(DisplayModeEnumeratorTest, CombosWithAnEmptyRequiredListAreDropped) {
    struct Case {
        const char* what;
        void (*change)(AdapterDescription&);
        AcceptDeviceCallback callback;
    };
    const Case cases[] = {
        {"no depth format", [](AdapterDescription& a) { a.depthFormats.clear(); }, nullptr},
        {"no multisample type", [](AdapterDescription& a) { a.multiSampleTypes.clear(); }, nullptr},
        {"no vertex processing", [](AdapterDescription&) {},
         [](const Caps&, int, Format) { return false; }},
    };
    for (const Case& c : cases) {
        // Each case gets its own interface: on a shared one the cleared depth formats of the first
        // case would empty the device list for the later ones too.
        NullDirect3D* d3d = CreateNullDirect3D();
        c.change(d3d->Adapter(0));
        DisplayModeEnumerator e;
        // Enumerate succeeds even when no device is left, so a caller has to look at the list
        // itself.
        EXPECT_EQ(e.Enumerate(d3d, nullptr, c.callback), kOk);
        EXPECT_TRUE(e.Devices().empty()) << c.what;
        EXPECT_FALSE(e.SelectDeviceCombo(true)) << c.what;
        d3d->Release();
    }
}

TEST_F(DisplayModeEnumeratorTest, CallbackRefusingHardwareLeavesSoftwareProcessing) {
    // The callback is asked about each processing type, so refusing the hardware ones shortens the
    // list but keeps the combo.
    e_.Enumerate(d3d_, nullptr, [](const Caps&, int type, Format) { return type == kSoftwareVp; });
    ASSERT_TRUE(e_.SelectDeviceCombo(true));
    EXPECT_EQ(e_.SelectedCombo()->vertexProcessingTypes, (std::vector<int>{kSoftwareVp}));
    EXPECT_EQ(e_.VertexProcessing(), kSoftwareVp);
    EXPECT_EQ(e_.CheckDeviceFormat(0, RTypeTexture, FmtDxt1), kOk);
    EXPECT_NE(e_.CheckDeviceFormat(0, RTypeTexture, FmtDxt2), kOk);
}

// An unknown value gives a fixed text and not null. The samples are tried on both sides of their
// limit, 16 and 17, and DevTypeNullRef counts as unknown although it has a constant.
TEST(DeviceNamesTest, NamesOfChoicesAndTheirUnknowns) {
    EXPECT_STREQ(MultisampleTypeName(0), "D3DMULTISAMPLE_NONE");
    EXPECT_STREQ(MultisampleTypeName(1), "D3DMULTISAMPLE_NONMASKABLE");
    EXPECT_STREQ(MultisampleTypeName(16), "D3DMULTISAMPLE_16_SAMPLES");
    EXPECT_STREQ(MultisampleTypeName(17), "Unknown Multisample Type");
    EXPECT_STREQ(DeviceTypeName(DevTypeRef), "D3DDEVTYPE_REF");
    EXPECT_STREQ(DeviceTypeName(DevTypeNullRef), "Unknown devType");
    EXPECT_STREQ(VertexProcessingTypeName(kPureHardwareVp), "PURE_HARDWARE_VP");
    EXPECT_STREQ(VertexProcessingTypeName(4), "Unknown VertexProcessingType");
    EXPECT_STREQ(PresentIntervalName(PresentIntervalImmediate), "D3DPRESENT_INTERVAL_IMMEDIATE");
    EXPECT_STREQ(PresentIntervalName(PresentIntervalFour), "D3DPRESENT_INTERVAL_FOUR");
    EXPECT_STREQ(PresentIntervalName(3), "Unknown PresentInterval");
}

} // namespace
