/*
 * Tests how the fish catalogue turns installed packages and the user's stored slots into creature
 * counts for the World. A test puts package files in a temporary folder and sets flags in the
 * global settings; then Scan lists the kinds and the stored slots are taken over. Adding, removing
 * and random filling change the slots in those same settings and report a kind's new total to a
 * recorder. A slot holds 0 when empty, a kind's id, or the random value, in which case the drawn
 * kind's id sits at the same index in drawnIds.
 */
#include "scene/FishCatalog.h"

#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "platform/base/Clock.h"
#include "services/imaging/SkinImage.h"
#include "services/settings/UserSettings.h"
#include "services/storage/ProgramFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::TempFolder;

constexpr int kRandom = FishCatalog::kRandomFish;

// Every count the catalogue hands to the World, in order.
class RecordedCounts : public FishCountTarget {
public:
    // The count is the kind's new total, not a change, so a later call replaces the earlier one in
    // last.
    platform::HResult SetFishCount(const char* name, int count) override {
        calls.emplace_back(name, count);
        last[name] = count;
        return platform::kOk;
    }

    std::vector<std::pair<std::string, int>> calls;
    // Reading a missing name with [] gives 0, so a check for 0 here cannot tell a reported 0 from
    // no report; tests that need the difference look at calls.
    std::map<std::string, int> last;
};

// A program folder holding "Fish\\KV<id>.rsp" for each installed id, the settings zeroed but
// for the flag word and slots each test sets, and a "KV" catalogue reporting to a recorder. The
// global settings and program folder are given back afterwards.
class FishCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings_ = g_userSettings;
        savedFolder_ = g_programFolder;
        g_programFolder.Set(folder_.Windows().c_str());
        g_userSettings = UserSettings();
        // With this flag a scan selects every installed kind; tests of the id list or of an empty
        // pool turn it off again.
        g_userSettings.SetFlags(UserSettings::kAllFishSelected, 0, true);
        catalog_.prefix = "KV";
        catalog_.SetCountTarget(&counts_);
    }

    void TearDown() override {
        g_userSettings = savedSettings_;
        g_programFolder = savedFolder_;
    }

    void Install(int id) const { InstallAs("KV" + std::to_string(id)); }

    void InstallAs(const std::string& stem) const {
        tools::PackageWriter writer(stem);
        writer.AddText(stem + ".x", "xof 0303txt 0032");
        ASSERT_TRUE(writer.WriteFile(folder_.Native("Fish/" + stem + ".rsp")));
    }

    // Installs the ids, scans, and starts from the given slots as the start-up fill takes them.
    void Start(std::initializer_list<int> installed, std::initializer_list<int> slots = {}) {
        // The order matters: the packages must be on disk and the slots in the settings before the
        // two calls below read them. A test that needs other flags sets them before calling Start.
        for (int id : installed) {
            Install(id);
        }
        int slot = 0;
        // Slots after the given ones keep the 0 from SetUp and so count as empty.
        for (int id : slots) {
            g_userSettings.selectedFish[slot++] = id;
        }
        catalog_.Scan();
        catalog_.TakeSlotsFromSettings();
    }

    std::vector<int> Slots(int n) const {
        return std::vector<int>(g_userSettings.selectedFish, g_userSettings.selectedFish + n);
    }

    std::vector<int> EntryIds() const {
        std::vector<int> ids;
        for (int i = 0; i < catalog_.entries.count; ++i) {
            ids.push_back(catalog_.entries[i].id);
        }
        return ids;
    }

    // Compared as a set, so the pool's order plays no part in the checks.
    std::set<int> Pool() const {
        return std::set<int>(catalog_.randomPool.items,
                             catalog_.randomPool.items + catalog_.randomPool.count);
    }

    TempFolder folder_;
    UserSettings savedSettings_;
    PathBuffer savedFolder_;
    // Declared before the catalogue, which is given its address, so that it is destroyed after the
    // catalogue.
    RecordedCounts counts_;
    FishCatalog catalog_;
};

TEST_F(FishCatalogTest, ScanTakesThePrefixFollowedByDigitsInNameOrder) {
    Install(10003);
    Install(10001);
    InstallAs("kv20");       // the prefix in another case
    InstallAs("KV10002abc"); // digits up to the first other character
    InstallAs("KVabc");      // no digits
    InstallAs("Shark12");    // another prefix
    InstallAs("KV0");        // an empty slot's number
    InstallAs("KV9999");     // the random slot's number
    // Eleven digits are more than a 32-bit int can hold, and the name yields no entry.
    InstallAs("KV99999999999");
    folder_.Write("Fish/KV30.txt", "not a package name");
    catalog_.Scan();
    // The order follows the names, not the numbers: 20 is the smallest id but comes last, since
    // its digits start with 2 and the others with 1.
    EXPECT_EQ(EntryIds(), (std::vector<int>{10001, 10002, 10003, 20}));
    for (int i = 0; i < catalog_.entries.count; ++i) {
        EXPECT_EQ(catalog_.entries[i].selected, 1);
        EXPECT_EQ(catalog_.entries[i].thumbnail, nullptr);
    }
    EXPECT_EQ(g_fishCatalog, &catalog_);
}

TEST_F(FishCatalogTest, MissingFishFolderGivesAnEmptyCatalogueThatAddsNothing) {
    catalog_.Scan();
    catalog_.ResetRandomPool();
    EXPECT_EQ(catalog_.entries.count, 0);
    // The pool is empty, so there is nothing to draw; the next call is refused because the kind
    // has no package.
    EXPECT_FALSE(catalog_.AddFish(kRandom));
    EXPECT_FALSE(catalog_.AddFish(10001));
    EXPECT_EQ(Slots(2), (std::vector<int>{0, 0}));
    EXPECT_TRUE(counts_.calls.empty());
}

TEST_F(FishCatalogTest, SelectionIsEveryKindWithFlag0x200ElseTheSecondIdList) {
    struct Case {
        const char* name;
        bool all;
        std::vector<int> secondIds;
        int count;
        std::vector<int> selected;
    };
    const Case cases[] = {
        {"all", true, {10002}, 1, {10001, 10002, 10003}},
        {"listed", false, {10003, 10001, 555}, 3, {10001, 10003}},
        {"count cuts the list", false, {10003, 10001}, 1, {10003}},
        {"empty list", false, {10001}, 0, {}},
        {"count past the list's end", false, {10002}, 500, {10002}},
    };
    Install(10001);
    Install(10002);
    Install(10003);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_userSettings.SetFlags(UserSettings::kAllFishSelected, 0, c.all);
        // The settings carry over from case to case. Without this the last case, whose count of
        // 500 runs past its single id, would also find the 10001 left in the second place by an
        // earlier case and select it.
        std::memset(g_userSettings.secondIds, 0, sizeof(g_userSettings.secondIds));
        std::copy(c.secondIds.begin(), c.secondIds.end(), g_userSettings.secondIds);
        g_userSettings.secondIdCount = c.count;
        catalog_.Scan();
        // Comes after the scan because the pool is filled from the selection marks the scan has
        // just set.
        catalog_.ResetRandomPool();
        std::set<int> selected;
        for (int i = 0; i < catalog_.entries.count; ++i) {
            if (catalog_.entries[i].selected != 0) {
                selected.insert(catalog_.entries[i].id);
            }
        }
        EXPECT_EQ(selected, std::set<int>(c.selected.begin(), c.selected.end()));
        EXPECT_EQ(Pool(), selected) << "the pool takes the selected kinds";
    }
}

TEST_F(FishCatalogTest, AddAndRemoveChangeTheSlotsAndTheWorldsCounts) {
    Start({10001, 10002}, {10002, 0, 10002});
    ASSERT_EQ(catalog_.filledSlots, 2);

    // Into the first free slot; the World holds one creature per slot.
    EXPECT_TRUE(catalog_.AddFish(10001));
    // Slot 1 was the gap between the two stored fish, so it fills before slot 3.
    EXPECT_EQ(Slots(4), (std::vector<int>{10002, 10001, 10002, 0}));
    EXPECT_TRUE(catalog_.AddFish(10002));
    EXPECT_EQ(Slots(4), (std::vector<int>{10002, 10001, 10002, 10002}));
    // The first report for this kind is already 3: the two stored slots count along with the new
    // one.
    EXPECT_EQ(counts_.last["KV10002.rsp"], 3);
    EXPECT_EQ(catalog_.filledSlots, 4);

    // Refusals change nothing.
    const std::vector<int> before = Slots(5);
    EXPECT_FALSE(catalog_.AddFish(0));
    EXPECT_FALSE(catalog_.AddFish(10009)) << "not installed";
    EXPECT_FALSE(catalog_.RemoveFish(0));
    EXPECT_FALSE(catalog_.RemoveFish(10009)) << "in no slot";
    EXPECT_EQ(Slots(5), before);
    EXPECT_EQ(catalog_.filledSlots, 4);

    // The highest slot holding a kind empties first.
    EXPECT_TRUE(catalog_.RemoveFish(10002));
    EXPECT_EQ(Slots(4), (std::vector<int>{10002, 10001, 10002, 0}));
    EXPECT_TRUE(catalog_.RemoveFish(10002));
    EXPECT_EQ(Slots(4), (std::vector<int>{10002, 10001, 0, 0}));
    EXPECT_EQ(counts_.last["KV10002.rsp"], 1);
    EXPECT_TRUE(catalog_.RemoveFish(10001));
    EXPECT_EQ(counts_.last["KV10001.rsp"], 0);
    EXPECT_EQ(catalog_.filledSlots, 1);
    // With true the count takes in random slots that drew the kind as well as the kind's own
    // slots.
    EXPECT_EQ(catalog_.CountInSlots(10002, true), 1);
    // The other 29 slots hold 0, but 0 means empty and is not counted as a kind.
    EXPECT_EQ(catalog_.CountInSlots(0, true), 0);
}

TEST_F(FishCatalogTest, SlotsRunOutAtThirtyAndNothingIsRemovedWhenNoneIsFilled) {
    Start({10001});
    EXPECT_FALSE(catalog_.RemoveFish(10001)) << "no slot filled";
    for (int i = 0; i < FishCatalog::kSlotCount; ++i) {
        ASSERT_TRUE(catalog_.AddFish(10001)) << i;
    }
    EXPECT_EQ(counts_.last["KV10001.rsp"], 30);
    EXPECT_FALSE(catalog_.AddFish(10001));
    EXPECT_EQ(catalog_.FindFreeSlot(), -1);
    // One report for each of the 30 successful adds; the refused removal and the refused 31st add
    // sent none.
    EXPECT_EQ(counts_.calls.size(), 30u);
}

// A stored slot that a kind leaves to the catalogue: the kind counts as filled though it is not
// installed; removing it tells the World.
TEST_F(FishCatalogTest, StoredKindsThatAreNotInstalledStillFillTheirSlots) {
    Start({10001}, {10004, 10001});
    EXPECT_EQ(catalog_.filledSlots, 2);
    EXPECT_TRUE(catalog_.RemoveFish(10004));
    // The only call: taking over the stored slots reported nothing, so the World first hears of
    // this kind when its count falls to 0.
    EXPECT_EQ(counts_.calls, (std::vector<std::pair<std::string, int>>{{"KV10004.rsp", 0}}));
}

TEST_F(FishCatalogTest, RandomFishComeFromThePoolAndEmptyPoolRefuses) {
    Start({10001, 10002, 10003});
    std::set<int> drawn;
    // Six draws from three kinds must repeat at least one, which works because a drawn kind stays
    // in the pool unless flag 0x80 is set.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(catalog_.AddFish(kRandom));
        EXPECT_EQ(g_userSettings.selectedFish[i], kRandom) << "the slot keeps 9999";
        drawn.insert(catalog_.drawnIds[i]);
    }
    for (int id : drawn) {
        EXPECT_TRUE(id == 10001 || id == 10002 || id == 10003) << id;
    }
    // The World's count of a kind is the number of random slots that drew it.
    int total = 0;
    for (const auto& [name, count] : counts_.last) {
        total += count;
    }
    EXPECT_EQ(total, 6);

    // With the flag off and an empty id list no kind is selected. The marks must be redone before
    // the pool is reset, as the pool is built from them.
    g_userSettings.SetFlags(UserSettings::kAllFishSelected, 0, false);
    catalog_.ClearFish(true);
    catalog_.MarkSelected();
    catalog_.ResetRandomPool();
    EXPECT_EQ(catalog_.randomPool.count, 0);
    EXPECT_FALSE(catalog_.AddFish(kRandom));
    // 0 is the answer for "nothing to draw", which is why no kind may have that id.
    EXPECT_EQ(catalog_.DrawRandom(), 0);
    EXPECT_EQ(Slots(6), std::vector<int>(6, 0));
}

TEST_F(FishCatalogTest, TwoRandomSlotsThatDrawOneKindCountTwice) {
    Start({10002});
    ASSERT_TRUE(catalog_.AddFish(kRandom));
    ASSERT_TRUE(catalog_.AddFish(kRandom));
    EXPECT_EQ(counts_.calls,
              (std::vector<std::pair<std::string, int>>{{"KV10002.rsp", 1}, {"KV10002.rsp", 2}}));
    ASSERT_TRUE(catalog_.AddFish(10002));
    EXPECT_EQ(counts_.last["KV10002.rsp"], 3) << "a kind's own slots and its random ones";
    // With false only the kind's own slot counts; the two random slots that drew it are left out,
    // though the World was told 3.
    EXPECT_EQ(catalog_.CountInSlots(10002, false), 1);
    ASSERT_TRUE(catalog_.RemoveFish(kRandom));
    EXPECT_EQ(counts_.last["KV10002.rsp"], 2);
    // Removing a random fish empties the highest random slot, here slot 1, even though slot 2
    // above it is filled with a kind of its own.
    EXPECT_EQ(Slots(3), (std::vector<int>{kRandom, 0, 10002}));
}

TEST_F(FishCatalogTest, WithFlag0x80ADrawnKindLeavesThePoolUntilItsSlotGoes) {
    g_userSettings.SetFlags(UserSettings::kRandomFishLeavesPool, 0, true);
    Start({10001, 10002, 10003});
    std::set<int> drawn;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(catalog_.AddFish(kRandom));
        drawn.insert(catalog_.drawnIds[i]);
    }
    EXPECT_EQ(drawn, (std::set<int>{10001, 10002, 10003})) << "no kind twice";
    EXPECT_FALSE(catalog_.AddFish(kRandom)) << "the pool is empty";

    // The last random slot goes; its kind is the only one that can be drawn again.
    const int returned = catalog_.drawnIds[2];
    ASSERT_TRUE(catalog_.RemoveFish(kRandom));
    EXPECT_EQ(Pool(), std::set<int>{returned});
    ASSERT_TRUE(catalog_.AddFish(kRandom));
    EXPECT_EQ(catalog_.drawnIds[2], returned);
    EXPECT_TRUE(Pool().empty());
}

TEST_F(FishCatalogTest, WithFlag0x80AKindWhosePackageFailsGoesBackIntoThePool) {
    // Without this flag the kind would never leave the pool, and finding it there after the failed
    // add would prove nothing.
    g_userSettings.SetFlags(UserSettings::kRandomFishLeavesPool, 0, true);
    Start({10001});
    // Gone after the scan: the draw finds it in the pool, the package does not open.
    ASSERT_TRUE(std::filesystem::remove(folder_.Native("Fish/KV10001.rsp")));
    EXPECT_FALSE(catalog_.AddFish(kRandom));
    EXPECT_EQ(Pool(), std::set<int>{10001});
    EXPECT_EQ(Slots(1), std::vector<int>{0});
    EXPECT_TRUE(counts_.calls.empty());
}

// A random slot stored in "UserSet" that drew nothing (the pool was empty) holds no creature:
// removing it gives no id 0 to the pool and asks the World for nothing.
TEST_F(FishCatalogTest, RandomSlotThatDrewNothingLeavesQuietly) {
    // The id list is empty as well, so no kind is selected and the pool stays empty although 10001
    // is installed.
    g_userSettings.SetFlags(UserSettings::kAllFishSelected, 0, false);
    Start({10001}, {kRandom});
    ASSERT_EQ(catalog_.drawnIds[0], 0);
    // The slot counts as filled because it holds the random value, whether or not a kind was drawn
    // for it.
    EXPECT_EQ(catalog_.filledSlots, 1);
    EXPECT_TRUE(catalog_.RemoveFish(kRandom));
    EXPECT_TRUE(Pool().empty());
    EXPECT_TRUE(counts_.calls.empty());
    EXPECT_EQ(catalog_.filledSlots, 0);
}

TEST_F(FishCatalogTest, FillRandomReplacesEveryRandomSlot) {
    Start({10001, 10002}, {kRandom, 10001, kRandom, kRandom});
    catalog_.FillRandom(2);
    // The three random slots are emptied first, then two new ones go into the first free slots, 0
    // and 2, around the stored 10001 in slot 1.
    EXPECT_EQ(Slots(5), (std::vector<int>{kRandom, 10001, kRandom, 0, 0}));
    EXPECT_EQ(catalog_.filledSlots, 3);
    // Which kinds were drawn is open, but the two draws and the stored fish must add up to 3.
    EXPECT_EQ(catalog_.CountInSlots(10001, true) + catalog_.CountInSlots(10002, true), 3);

    // More than the slots hold: the rest of the slots fill.
    catalog_.FillRandom(100);
    EXPECT_EQ(catalog_.filledSlots, FishCatalog::kSlotCount);
    EXPECT_EQ(catalog_.CountInSlots(kRandom, false), FishCatalog::kSlotCount - 1);

    catalog_.FillRandom(0);
    // Asking for none still clears the old random slots, leaving only the stored 10001.
    EXPECT_EQ(catalog_.filledSlots, 1);
    EXPECT_EQ(counts_.last["KV10001.rsp"], 1);
    EXPECT_EQ(counts_.last["KV10002.rsp"], 0);
}

TEST_F(FishCatalogTest, ClearFishEmptiesTheSlotsWithoutTellingTheWorld) {
    Start({10001}, {10001, kRandom});
    catalog_.ClearFish(false);
    EXPECT_EQ(catalog_.filledSlots, 0);
    // With false only the catalogue's own count is reset; the slots in the user's settings survive
    // until the call with true.
    EXPECT_EQ(Slots(2), (std::vector<int>{10001, kRandom}));
    catalog_.ClearFish(true);
    EXPECT_EQ(Slots(2), (std::vector<int>{0, 0}));
    EXPECT_TRUE(counts_.calls.empty());
}

// The start-up fill: every distinct kind once, with the count of its own and its random slots;
// kinds that are not installed count as filled.
TEST_F(FishCatalogTest, StartUpFillGivesEachKindItsCountOnce) {
    Install(10003);
    // Only 10003 is installed, so both random slots must draw it, which makes the expected counts
    // certain.
    const int slots[] = {kRandom, kRandom, 10001, 10002, 10003, 10001, 0};
    std::copy(std::begin(slots), std::end(slots), g_userSettings.selectedFish);
    catalog_.Scan();
    catalog_.FillWorldFromSlots();
    EXPECT_EQ(catalog_.filledSlots, 6);
    EXPECT_EQ(catalog_.drawnIds[0], 10003) << "the only installed kind";
    EXPECT_EQ(catalog_.drawnIds[1], 10003);
    // Kinds are reported in the order the slots first reach them. Slot 0 drew 10003, whose total
    // is two random slots plus its own slot 4, so 3; 10001 has slots 2 and 5, and 10002 has slot
    // 3.
    EXPECT_EQ(counts_.calls, (std::vector<std::pair<std::string, int>>{
                                 {"KV10003.rsp", 3}, {"KV10001.rsp", 2}, {"KV10002.rsp", 1}}));

    // Again at the next device: the same counts.
    counts_.calls.clear();
    catalog_.FillWorldFromSlots();
    EXPECT_EQ(counts_.calls.size(), 3u);
    EXPECT_EQ(counts_.last["KV10003.rsp"], 3);
}

TEST_F(FishCatalogTest, ThumbnailsPicturesAndNamesLoadOnceAndMayBeMissing) {
    Install(10001);
    Install(10002);
    // Both picture files are written from this one image, so the width of 92 and the height of 38
    // checked below hold for either.
    tools::ArgbImage picture(92, 38, 0xFF336699u);
    folder_.Write("Fish/KV10001.bmp", tools::WriteBmp(picture));
    folder_.Write("Fish/KV10001.tga", tools::WriteTga(picture, 32));
    folder_.Write("Fish/KV10001.txt", "Bottlenose dolphin");
    folder_.Write("Fish/KV10002.txt", std::string(100, 'n'));
    catalog_.Scan();
    catalog_.LoadThumbnails();
    const FishEntry& full = catalog_.entries[0];
    ASSERT_NE(full.thumbnail, nullptr);
    EXPECT_EQ(full.thumbnail->Width(), 92);
    ASSERT_NE(full.image, nullptr);
    EXPECT_EQ(full.image->FrameCount(), 1);
    EXPECT_EQ(full.image->GetFrameHeight(), 38);
    EXPECT_STREQ(full.name, "Bottlenose dolphin");
    const FishEntry& bare = catalog_.entries[1];
    // A kind without picture files still gets its entry and its name; users of the entry must
    // expect null here.
    EXPECT_EQ(bare.thumbnail, nullptr);
    EXPECT_EQ(bare.image, nullptr);
    // The file holds 100 characters, and the name is cut to the first 63.
    EXPECT_EQ(std::string(bare.name), std::string(63, 'n'));

    // Once per catalogue: a later change on disk is not seen.
    folder_.Write("Fish/KV10002.txt", "Orca");
    catalog_.LoadThumbnails();
    EXPECT_EQ(std::string(catalog_.entries[1].name), std::string(63, 'n'));
}

TEST_F(FishCatalogTest, IntervalSliderRunsFrom30SecondsToADay) {
    // 201 is the last slider position, the one that stands for a full day below; it does not
    // depend on the stored interval, which is still 0 here.
    EXPECT_EQ(catalog_.GetIntervalScalePosition(), 201);
    g_userSettings.fishChangeInterval = 0;
    EXPECT_EQ(catalog_.FormatInterval(), "00:00:30");
    EXPECT_FLOAT_EQ(catalog_.changeInterval, 30.0f);
    g_userSettings.fishChangeInterval = 201;
    EXPECT_EQ(catalog_.FormatInterval(), "24:00:00");
    catalog_.MarkSelected();
    // The field is in seconds: 24 x 3600 = 86400.
    EXPECT_FLOAT_EQ(catalog_.changeInterval, 86400.0f);
}

} // namespace
