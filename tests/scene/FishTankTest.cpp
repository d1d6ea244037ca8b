/*
 * Runs the fish tank through its device life cycle and checks that the entities in the global
 * world agree with the fish slots. SetUp prepares the global settings, folder and device and scans
 * for installed kinds. A test may then edit the slots in g_userSettings before Create brings the
 * tank's device objects up. After that, the checks compare the tank's slot counts with the world's
 * scene graph. TearDown undoes this in reverse, so the tests share the globals without seeing each
 * other's changes.
 */
#include "scene/FishTank.h"

#include "creatures/GroupDirector.h"
#include "platform/base/Clock.h"
#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "scene/ModelKind.h"
#include "scene/SceneGraph.h"
#include "scene/World.h"
#include "services/core/FrameClock.h"
#include "services/device/GlobalDevice.h"
#include "services/settings/UserSettings.h"
#include "services/storage/ProgramFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kRandom = FishCatalog::kRandomFish;

// The application's fish tank over the global world on a null device, in the installation's
// program folder, with the frame clock on a manual time source. The settings and the program
// folder are given back afterwards, and the world gives every device object back.
class FishTankTest : public ::testing::Test {
protected:
    FishTankTest() : scope_(clock_) {}

    void SetUp() override {
        FrameClock::Instance().ReinitialiseForTest();
        // Saved ahead of the first assertion: TearDown runs even when SetUp fails fatally, and it
        // would otherwise restore empty values.
        savedSettings_ = g_userSettings;
        startFolder_ = platform::files::CurrentDirectory();
        const char* program = std::getenv("PELAGON_PROGRAM_FOLDER");
        ASSERT_NE(program, nullptr);
        const std::string folder = platform::files::ToWindowsPath(program);
        platform::files::SetCurrentDirectory(folder);
        g_programFolder.Set((folder + "\\").c_str());
        g_userSettings.SetDefaults();

        d3d_ = platform::gfx::Direct3DCreate(platform::gfx::Backend::Null);
        ASSERT_NE(d3d_, nullptr);
        platform::gfx::PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = 320;
        pp.backBufferHeight = 240;
        pp.backBufferFormat = platform::gfx::FmtA8R8G8B8;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = platform::gfx::FmtD24S8;
        ASSERT_EQ(d3d_->CreateDevice(0, platform::gfx::DevTypeHal, nullptr,
                                     platform::gfx::CreateHardwareVertexProcessing, &pp, &device_),
                  platform::kOk);
        // Describes the same size and format as the present parameters above; the tank's create
        // and reset calls receive this description.
        backBuffer_.width = 320;
        backBuffer_.height = 240;
        backBuffer_.format = platform::gfx::FmtA8R8G8B8;
        g_device = device_;
        tank_.Scan();
    }

    void TearDown() override {
        // The tank's objects go before the device. Release returns the references still held, so
        // the zero expected below holds only once everything made on the device is gone.
        if (created_) {
            Destroy();
        }
        g_device = nullptr;
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u) << "objects of the device were not released";
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
        FrameClock::Instance().Reset(30.0);
        g_userSettings = savedSettings_;
        g_programFolder.Set("");
        platform::files::SetCurrentDirectory(startFolder_);
    }

    // The device objects as the application makes them: creation, then reset.
    void Create() {
        ASSERT_EQ(tank_.CreateDeviceObjects(backBuffer_), platform::kOk);
        ASSERT_EQ(tank_.ResetDeviceObjects(backBuffer_), platform::kOk);
        created_ = true;
    }

    void Destroy() {
        // Mirrors Create in reverse: what the reset made is dropped first, then what the creation
        // made.
        tank_.LoseDeviceObjects();
        tank_.DestroyDeviceObjects();
        created_ = false;
    }

    void Frame() {
        // The clock and the step passed to the tank advance by the same 20 ms, so both tell the
        // same time.
        clock_.Advance(0.02);
        tank_.UpdateFrame(0.02f);
    }

    static unsigned CreaturesOf(int id) {
        return CountEntitiesOfKind(g_world.Graph(),
                                   GetModelKindId(("KV" + std::to_string(id) + ".rsp").c_str()));
    }

    // Every kind holds as many creatures as its slots (random ones included) say.
    void ExpectCreaturesMatchSlots(int total) {
        for (int id = 10001; id <= 10005; ++id) {
            SCOPED_TRACE(id);
            EXPECT_EQ(CreaturesOf(id), static_cast<unsigned>(tank_.CountInSlots(id, true)));
        }
        // The loop sees only the five kinds, so an entity of any other kind would show up only in
        // this total.
        EXPECT_EQ(g_world.Graph().Entities().size(), static_cast<size_t>(total));
    }

    // Must stay declared before scope_, which is constructed from it: members are built in
    // declaration order and destroyed in reverse, so the clock outlives the scope.
    platform::ManualTimeSource clock_;
    platform::ScopedTimeSource scope_;
    UserSettings savedSettings_;
    std::string startFolder_;
    platform::gfx::Direct3D* d3d_ = nullptr;
    platform::gfx::Device* device_ = nullptr;
    platform::gfx::SurfaceDesc backBuffer_;
    FishTank tank_;
    bool created_ = false;
};

TEST_F(FishTankTest, DefaultSlotsPutTheirCreaturesIntoTheWorldAndTheGroup) {
    ASSERT_EQ(tank_.entries.count, 5) << "the installation's user kinds";
    Create();
    EXPECT_EQ(tank_.filledSlots, 5);
    EXPECT_NE(tank_.drawnIds[0], 0);
    EXPECT_NE(tank_.drawnIds[1], 0);
    ExpectCreaturesMatchSlots(5);
    // The group's members are counted after a frame has run, not straight after creation.
    Frame();
    EXPECT_EQ(g_world.Director().memberCount, 5u);

    // The fish page's changes reach the world.
    EXPECT_TRUE(tank_.AddFish(10004));
    // One fish added and one removed leave 5 + 1 - 1 = 5 creatures.
    EXPECT_TRUE(tank_.RemoveFish(10001));
    ExpectCreaturesMatchSlots(5);
    EXPECT_EQ(CreaturesOf(10001), static_cast<unsigned>(tank_.CountInSlots(10001, true)));
}

TEST_F(FishTankTest, KindsThatAreNotInstalledFillTheirSlotsWithoutCreatures) {
    // Zero marks an empty slot, so just the three slots set below count as filled: two of an
    // installed kind and one of 12345, giving three filled slots but two entities.
    std::fill(std::begin(g_userSettings.selectedFish), std::end(g_userSettings.selectedFish), 0);
    g_userSettings.selectedFish[0] = 10002;
    g_userSettings.selectedFish[1] = 12345;
    g_userSettings.selectedFish[2] = 10002;
    Create();
    EXPECT_EQ(tank_.filledSlots, 3);
    EXPECT_EQ(CreaturesOf(10002), 2u);
    EXPECT_EQ(g_world.Graph().Entities().size(), 2u);
    // Removing the kind without creatures still succeeds, because its slot was filled, and the
    // world keeps its two entities.
    EXPECT_TRUE(tank_.RemoveFish(12345));
    EXPECT_EQ(g_world.Graph().Entities().size(), 2u);
}

// A reset (a resize, another display mode) keeps the creatures; a new device gets them again.
TEST_F(FishTankTest, ResetKeepsTheCreaturesAndANewDeviceGetsThemBack) {
    Create();
    ExpectCreaturesMatchSlots(5);
    tank_.LoseDeviceObjects();
    ASSERT_EQ(tank_.ResetDeviceObjects(backBuffer_), platform::kOk);
    ExpectCreaturesMatchSlots(5);

    Destroy();
    EXPECT_TRUE(g_world.Graph().Entities().empty());
    // Index 5 is the first slot after the five default ones. It is written while the tank has no
    // device objects, and the next Create picks it up, making six.
    g_userSettings.selectedFish[5] = 10005;
    Create();
    EXPECT_EQ(tank_.filledSlots, 6);
    ExpectCreaturesMatchSlots(6);
}

// Before a device exists the World refuses the counts; the slots change all the same.
TEST_F(FishTankTest, SlotChangesWithoutADeviceStand) {
    // Create is not called here, so the slots are loaded by hand; the added fish then lands in
    // index 5, behind the five defaults, and in the settings too.
    tank_.TakeSlotsFromSettings();
    EXPECT_TRUE(tank_.AddFish(10003));
    EXPECT_EQ(g_userSettings.selectedFish[5], 10003);
    EXPECT_TRUE(g_world.Graph().Entities().empty());
}

} // namespace
