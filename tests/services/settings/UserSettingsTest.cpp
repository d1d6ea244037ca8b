/*
 * Checks that the settings record survives loading, repair and saving as a 1584-byte file named
 * UserSet. The fixture points the global user folder at a temporary folder and fixes the screen at
 * 1280 x 1024, so Load and Save work on a file the tests can write and read directly. Expected
 * bytes come from an image built by offset, apart from the struct, so a field that moves shows up
 * as a difference. The interrupted-save test forks a child that exits at a chosen write stage, and
 * the parent then loads what is left on disk.
 */
#include "services/settings/UserSettings.h"

#include "platform/files/Files.h"
#include "services/settings/ScreenSize.h"
#include "services/storage/ProgramFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::TempFolder;

ScreenSize Screen1280x1024() {
    return ScreenSize{1280, 1024};
}

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreenSizeProvider(&Screen1280x1024);
        oldUserFolder_.Set(g_userFolder.Get());
        g_userFolder.Set(folder.Windows().c_str());
    }
    void TearDown() override {
        SetScreenSizeProvider(nullptr);
        g_userFolder.Set(oldUserFolder_.Get());
    }

    TempFolder folder;

private:
    // Holds the global's earlier value for TearDown, so tests that run later in the same process
    // do not inherit this test's path.
    PathBuffer oldUserFolder_;
};

// Writes the value lowest byte first, as a little-endian machine holds it in memory, because
// images are also compared with the object itself. For example, 800 is 0x320 and becomes the bytes
// 20 03 00 00. The four bytes must already exist, since the string is overwritten and not grown.
void Put32(std::string& image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// The default record written out field by field, on a 1280 x 1024 screen.
std::string DefaultImage() {
    std::string image(1584, '\0');
    // Offsets count bytes from the start of the record, and bytes not listed are expected to be
    // zero. The window at 76 to 88 is an 800 x 500 rectangle centred on the fixture's screen: left
    // is (1280 - 800) / 2 = 240 and top is (1024 - 500) / 2 = 262.
    const struct {
        size_t offset;
        uint32_t value;
    } fields[] = {
        {0, 0x2002024C}, {28, 20},           {36, 10},     {40, 100},    {64, 1},      {72, 20},
        {76, 240},       {80, 262},          {84, 800},    {88, 500},    {112, 100},   {124, 100},
        {288, 9999},     {292, 9999},        {296, 10001}, {300, 10002}, {304, 10003}, {920, 50},
        {932, 100},      {1036, 0x001F48B7}, {1048, 1},
    };
    for (const auto& field : fields) {
        Put32(image, field.offset, field.value);
    }
    return image;
}

TEST_F(UserSettingsTest, MissingFileGivesTheDefaultImageSavedAtOnce) {
    UserSettings settings;
    settings.Load();
    EXPECT_EQ(folder.Read("UserSet"), DefaultImage());
    // The ids at offsets 288 to 304 fill slots 0 to 4, so 9999 stands in slots 0 and 1, and 10003
    // in slot 4.
    EXPECT_EQ(settings.IndexOfFish(9999), 1) << "the last slot holding the id wins";
    EXPECT_EQ(settings.IndexOfFish(10003), 4);
    EXPECT_EQ(settings.IndexOfFish(42), -1);

    // Read back byte for byte.
    UserSettings again;
    again.Load();
    EXPECT_EQ(std::memcmp(&again, DefaultImage().data(), 1584), 0);
}

TEST_F(UserSettingsTest, RecordRoundTripsByteExact) {
    std::string image = DefaultImage();
    for (size_t i = 0; i < image.size(); ++i) {
        // Seven is odd, so this pattern runs through 256 different byte values before it repeats,
        // and a field that is shifted or swapped cannot match by chance with its neighbour.
        image[i] = static_cast<char>(i * 7 + 3);
    }
    Put32(image, 68, 4);  // a valid id count
    Put32(image, 76, 10); // and a window that fits the screen
    Put32(image, 80, 20);
    Put32(image, 84, 640);
    Put32(image, 88, 480);
    // Load ends both 260-byte names at their last byte. The pattern leaves a non-zero byte there,
    // so without these zeros the loaded record would differ from the image.
    image[1060 + 259] = '\0';
    image[1320 + 259] = '\0';
    folder.Write("UserSet", image);
    UserSettings settings;
    settings.Load();
    EXPECT_EQ(std::memcmp(&settings, image.data(), 1584), 0);
    // With the first file gone, the bytes compared below can only come from Save.
    std::filesystem::remove(folder.Native("UserSet"));
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(folder.Read("UserSet"), image);
}

TEST_F(UserSettingsTest, WrongSizesGiveDefaultsAndLeaveTheFile) {
    for (size_t size : {size_t{1583}, size_t{1585}}) {
        const std::string stored(size, '\x11');
        folder.Write("UserSet", stored);
        UserSettings settings;
        settings.Load();
        EXPECT_EQ(std::memcmp(&settings, DefaultImage().data(), 1584), 0) << size;
        EXPECT_EQ(folder.Read("UserSet"), stored) << "left untouched until the next save";
    }
    folder.Write("UserSet", "");
    UserSettings settings;
    settings.Load();
    EXPECT_EQ(folder.Read("UserSet"), DefaultImage()) << "an empty file holds nothing to keep";
}

TEST_F(UserSettingsTest, WindowRectangleIsCheckedAgainstTheScreen) {
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    };
    // A negative left or top becomes 0 and the size stays. A size under 320 x 200 or over the
    // screen, or a corner at or past the screen's edge, brings back 800 x 500 as a pair while the
    // position stays. So left 1280 is already outside, but 1279, 1023 is the last pixel and keeps
    // its full-screen size.
    const Case cases[] = {
        {-5, 10, 640, 480, 0, 10, 640, 480},      {10, -1, 640, 480, 10, 0, 640, 480},
        {10, 10, 319, 480, 10, 10, 800, 500},     {10, 10, 320, 199, 10, 10, 800, 500},
        {10, 10, 320, 200, 10, 10, 320, 200},     {10, 10, 1281, 480, 10, 10, 800, 500},
        {10, 10, 1280, 1025, 10, 10, 800, 500},   {1280, 10, 640, 480, 1280, 10, 800, 500},
        {10, 1024, 640, 480, 10, 1024, 800, 500}, {1279, 1023, 1280, 1024, 1279, 1023, 1280, 1024},
    };
    for (const Case& c : cases) {
        UserSettings stored;
        stored.SetDefaults();
        stored.windowLeft = c.left;
        stored.windowTop = c.top;
        stored.windowWidth = c.width;
        stored.windowHeight = c.height;
        ASSERT_TRUE(stored.Save());
        UserSettings settings;
        settings.Load();
        EXPECT_EQ(settings.windowLeft, c.wantLeft);
        EXPECT_EQ(settings.windowTop, c.wantTop);
        EXPECT_EQ(settings.windowWidth, c.wantWidth);
        EXPECT_EQ(settings.windowHeight, c.wantHeight);
    }
}

TEST_F(UserSettingsTest, StoredCountsAndNamesStayInsideTheRecord) {
    std::string image = DefaultImage();
    Put32(image, 68, 100000);
    // These 520 bytes cover both 260-byte names and leave no terminator in either, so Load has to
    // cut each to 259 characters.
    std::memset(&image[1060], 'S', 520);
    folder.Write("UserSet", image);
    UserSettings settings;
    settings.Load();
    EXPECT_EQ(settings.secondIdCount, 128);
    EXPECT_EQ(std::strlen(settings.sandFile), 259u);
    EXPECT_EQ(std::strlen(settings.rockFile), 259u);
    // Stored as 0xFFFFFFF9, this has to be read as a signed number: it ends at 0, not at the upper
    // limit of 128.
    Put32(image, 68, static_cast<uint32_t>(-7));
    folder.Write("UserSet", image);
    settings.Load();
    EXPECT_EQ(settings.secondIdCount, 0);

    const std::string longName(400, 'r');
    settings.SetRockFile(longName.c_str());
    EXPECT_EQ(std::strlen(settings.rockFile), 259u);
    settings.SetSandFile("Scene\\Sand\\sand.rsp");
    EXPECT_STREQ(settings.sandFile, "Scene\\Sand\\sand.rsp");
}

TEST_F(UserSettingsTest, ToggleSetsAllBitsOfAPartlySetMask) {
    UserSettings settings;
    settings.flags[0] = 0x1;
    // Bit 0x1 is set and 0x2 is not, so the mask counts as not set and both bits go on. Flipping
    // bit by bit would give 0x2 instead. Only the second call, which finds the mask complete,
    // clears it.
    settings.ToggleFlags(0x3, 0x10);
    EXPECT_EQ(settings.flags[0], 0x3u);
    EXPECT_EQ(settings.flags[1], 0x10u);
    EXPECT_TRUE(settings.HasFlags(0x3, 0x10));
    settings.ToggleFlags(0x3, 0x10);
    EXPECT_EQ(settings.flags[0], 0u);
    EXPECT_EQ(settings.flags[1], 0u);
    EXPECT_TRUE(settings.LacksFlags(0x1, 0));
    settings.SetFlags(UserSettings::kFixedLight, 0, true);
    EXPECT_TRUE(settings.HasFlags(UserSettings::kFixedLight, 0));
    settings.SetFlags(UserSettings::kFixedLight, 0, false);
    EXPECT_EQ(settings.flags[0], 0u);

    TimingSettings timing;
    EXPECT_FLOAT_EQ(timing.cursorIdleTime, 5.0f);
    EXPECT_FLOAT_EQ(timing.colorDivisorB, 3.0f);
    EXPECT_FLOAT_EQ(timing.fishIntervalBase, 30.0f);
    timing.SetFlags(TimingSettings::kKeyboardWithoutWindowsKey, 0, true);
    EXPECT_TRUE(timing.HasFlags(TimingSettings::kKeyboardWithoutWindowsKey, 0));
}

platform::files::WriteStage g_stopAt = platform::files::WriteStage::kTempCreated;

// Ends the child at once, without exit handlers or destructors that could tidy up the half-done
// save. Status 0 tells the parent that the wanted stage was really reached.
void StopProcessAt(platform::files::WriteStage stage) {
    if (stage == g_stopAt) {
        ::_exit(0);
    }
}

// A save that dies at any step leaves either the old file whole or the new one whole.
TEST_F(UserSettingsTest, InterruptedSaveLeavesTheOldFileWhole) {
    UserSettings old;
    old.SetDefaults();
    old.musicVolume = 42;
    ASSERT_TRUE(old.Save());
    const std::string oldBytes = folder.Read("UserSet");
    // The two records differ only in the volume, so 42 or 7 after loading tells which file
    // survived.
    UserSettings changed = old;
    changed.musicVolume = 7;
    using platform::files::WriteStage;
    const struct {
        WriteStage stage;
        bool newFile;
    } steps[] = {
        {WriteStage::kTempCreated, false}, {WriteStage::kPartWritten, false},
        {WriteStage::kAllWritten, false},  {WriteStage::kSynced, false},
        {WriteStage::kRenamed, true},
    };
    for (const auto& step : steps) {
        // Puts the file with 42 back, whatever the step before left behind.
        ASSERT_TRUE(old.Save());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The stage and the hook are set after the fork, so they affect the child alone. Its
            // exit with 1 reports a stage that was not reached, and also keeps the child from
            // returning into the test runner and repeating the remaining tests.
            g_stopAt = step.stage;
            platform::files::SetWriteStageHook(&StopProcessAt);
            changed.Save();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        UserSettings loaded;
        loaded.Load();
        EXPECT_EQ(loaded.musicVolume, step.newFile ? 7 : 42) << static_cast<int>(step.stage);
        EXPECT_EQ(folder.Read("UserSet").size(), 1584u);
        // A process that died mid-save leaves its temporary file; clear it for the next step.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Native())) {
            if (entry.path().filename() != "UserSet") {
                std::filesystem::remove(entry.path());
            }
        }
    }
}

TEST_F(UserSettingsTest, SaveIntoAMissingFolderFailsQuietly) {
    UserSettings settings;
    settings.SetDefaults();
    EXPECT_FALSE(settings.Save((folder.Windows() + "none\\UserSet").c_str()));
}

} // namespace
