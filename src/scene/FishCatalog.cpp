/*
 * Builds a list of fish kinds from the package files of a folder and keeps the user's slots, the
 * random pool and the reported counts in step. The slots live in the global settings; drawnIds
 * runs parallel to them and tells which kind each random slot drew. The pool is built from the
 * selected entries, so Scan has to come before random draws. Adding or removing a fish updates the
 * slot first and then reports the kind's new total, not a difference.
 */
#include "scene/FishCatalog.h"

#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "scene/World.h"
#include "services/core/TimeScale.h"
#include "services/imaging/SkinImage.h"
#include "services/settings/UserSettings.h"
#include "services/storage/ByteStream.h"
#include "services/storage/NamedList.h"
#include "services/storage/PathBuffer.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/ResourcePack.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

FishCatalog* g_fishCatalog = nullptr;

namespace {

constexpr uint32_t kDiskFile = ByteStream::kDiskFile;

// The World, for catalogues without a target of their own.
class WorldFishCount : public FishCountTarget {
public:
    platform::HResult SetFishCount(const char* name, int count) override;
};

WorldFishCount g_worldFishCount;

// The id of a package file name: the prefix (case ignored), then decimal digits up to the first
// other character. False when the name does not start so, or the number does not fit.
bool ParseFishId(const char* name, const char* prefix, int& id) {
    // With the prefix "KV", "kv0012.rsp" gives 12 and "KVx.rsp" fails for want of a digit.
    // Whatever follows the digits is not looked at.
    const size_t prefixLength = std::strlen(prefix);
    if (strncasecmp(name, prefix, prefixLength) != 0) {
        return false;
    }
    const char* digit = name + prefixLength;
    if (!std::isdigit(static_cast<unsigned char>(*digit))) {
        return false;
    }
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*digit)); ++digit) {
        value = value * 10 + (*digit - '0');
        // Testing after each digit keeps value within INT_MAX before the next multiplication, so
        // the 64-bit sum cannot overflow however long the number is.
        if (value > INT_MAX) {
            return false;
        }
    }
    id = static_cast<int>(value);
    return true;
}

// The first 63 characters of a text file; empty when it cannot be read.
void ReadName(const char* path, char (&name)[64]) {
    // Zeroing the whole buffer supplies the terminator, as at most 63 of the 64 bytes are copied.
    std::memset(name, 0, sizeof(name));
    ByteStream stream;
    if (!stream.Open(path, kDiskFile)) {
        return;
    }
    const PackBlockPtr block = stream.ReadAll();
    if (block) {
        const size_t length = block->size < 63 ? static_cast<size_t>(block->size) : 63;
        std::memcpy(name, block->data, length);
    }
}

} // namespace

FishCatalog::FishCatalog() {
    g_fishCatalog = this;
}

FishCatalog::~FishCatalog() {
    FreeThumbnails();
    // A catalogue that has been replaced by a later one must not clear the later one's pointer.
    if (g_fishCatalog == this) {
        g_fishCatalog = nullptr;
    }
}

bool FishCatalog::AcceptId(int id) {
    return true;
}

bool FishCatalog::OnAdded(int id, int slot, ResourcePack& package) {
    return true;
}

void FishCatalog::OnRemoved(int id, int slot) {}

void FishCatalog::OnCleared() {}

bool FishCatalog::IsAllowed(int id) {
    return true;
}

void FishCatalog::Scan() {
    // The entries hold owning raw pointers, so the pictures are deleted before the list is
    // cleared. This also resets the loaded flag, which lets LoadThumbnails work on the new
    // entries.
    FreeThumbnails();
    entries.Clear();
    NamedList names;
    names.ListFolderEntries((std::string(g_programFolder.Get()) + "Fish\\").c_str(), "*.rsp", 1,
                            false);
    for (NamedNode* node = names.First(); node != nullptr; node = node->Next()) {
        int id = 0;
        if (!ParseFishId(node->Name(), prefix, id) || id == 0 || id == kRandomFish ||
            !AcceptId(id)) {
            continue;
        }
        FishEntry* entry = entries.AppendZeroed();
        if (entry != nullptr) {
            entry->id = id;
            entry->selected = 1;
        }
    }
    MarkSelected();
}

void FishCatalog::LoadThumbnails() {
    if (thumbnailsLoaded_) {
        return;
    }
    // Set before the files are read, so missing pictures are not tried again until FreeThumbnails
    // clears the flag.
    thumbnailsLoaded_ = true;
    for (int i = 0; i < entries.count; ++i) {
        FishEntry& entry = entries[i];
        PathBuffer path;
        path.Format("%sFish\\%s%d.bmp", g_programFolder.Get(), prefix, entry.id);
        auto thumbnail = std::make_unique<DibImage>();
        if (thumbnail->LoadBmp(path.Get(), kDiskFile)) {
            // The entry takes ownership here, and FreeThumbnails deletes the picture.
            entry.thumbnail = thumbnail.release();
        }
        path.ReplaceExtension("tga");
        auto image = std::make_unique<SkinImage>();
        if (image->Load(1, path.Get(), kDiskFile)) {
            entry.image = image.release();
        }
        path.ReplaceExtension("txt");
        ReadName(path.Get(), entry.name);
    }
}

bool FishCatalog::AddFish(int id) {
    if (id == 0 || filledSlots >= slotCount) {
        return false;
    }
    const bool random = id == kRandomFish;
    const int kind = random ? DrawRandom() : id;
    if (kind == 0) {
        return false;
    }
    ResourcePack package;
    int slot = -1;
    // The order matters: OnAdded runs last, with an open package and a valid slot index, and
    // nothing has been written to the slot if any test fails. A refused random kind is handed back
    // to the pool.
    if (!IsAllowed(kind) || !package.Open(BuildFishPath(kind).c_str()) ||
        (slot = FindFreeSlot()) < 0 || !OnAdded(kind, slot, package)) {
        if (random) {
            ReturnDrawnId(kind);
        }
        return false;
    }
    ++filledSlots;
    // The slot keeps the requested id and drawnIds the kind. A random fish that drew 12 stores
    // 9999 in the slot and 12 here, and the count of 12 is reported.
    drawnIds[slot] = random ? kind : 0;
    g_userSettings.selectedFish[slot] = id;
    ReportCount(kind);
    return true;
}

bool FishCatalog::RemoveFish(int id) {
    if (id == 0 || filledSlots <= 0) {
        return false;
    }
    const int slot = g_userSettings.IndexOfFish(id);
    if (slot < 0 || slot >= kSlotCount) {
        return false;
    }
    int kind = id;
    if (id == kRandomFish) {
        kind = drawnIds[slot];
        // When draws do not remove kinds from the pool, the kind is still in it; the Contains test
        // prevents a duplicate that would raise its odds.
        if (kind != 0 && IsAllowed(kind) && !randomPool.Contains(kind)) {
            randomPool.Append(kind);
        }
    }
    // The hook runs while the slot still holds its old contents. The count is reported after they
    // are cleared, so that it no longer includes this fish.
    OnRemoved(kind, slot);
    drawnIds[slot] = 0;
    g_userSettings.selectedFish[slot] = 0;
    --filledSlots;
    // A random slot that never drew a kind had no creature.
    if (kind != 0) {
        ReportCount(kind);
    }
    return true;
}

void FishCatalog::ClearFish(bool clearSlots) {
    OnCleared();
    ResetRandomPool();
    if (clearSlots) {
        std::memset(g_userSettings.selectedFish, 0, sizeof(g_userSettings.selectedFish));
    }
    filledSlots = 0;
}

void FishCatalog::FillRandom(int n) {
    // Stops at the first failed removal, which is how it ends once no random slot is left;
    // slotCount bounds it in any case.
    for (int i = 0; i < slotCount && RemoveFish(kRandomFish); ++i) {
    }
    ResetRandomPool();
    for (int i = 0; i < n && AddFish(kRandomFish); ++i) {
    }
}

void FishCatalog::FillWorldFromSlots() {
    TakeSlotsFromSettings();
    // One count for each distinct kind, in slot order.
    for (int slot = 0; slot < slotCount; ++slot) {
        const int kind = SlotKind(slot);
        if (kind == 0) {
            continue;
        }
        bool seen = false;
        // A kind is reported at its first slot alone, with its full total: slots 12, 9999 (drew
        // 12) and 7 report 12 once with count 2, then 7 with count 1.
        for (int earlier = 0; earlier < slot && !seen; ++earlier) {
            seen = SlotKind(earlier) == kind;
        }
        if (!seen) {
            ReportCount(kind);
        }
    }
}

void FishCatalog::TakeSlotsFromSettings() {
    // The selection must be current before the pool is built from it, and the pool reset also
    // clears drawnIds, so both precede the draws below.
    MarkSelected();
    ResetRandomPool();
    filledSlots = 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        const int id = g_userSettings.selectedFish[slot];
        if (id == 0) {
            continue;
        }
        ++filledSlots;
        if (id == kRandomFish) {
            // An empty pool leaves 0 here; the slot still counts as filled, but SlotKind returns 0
            // and no creature is reported for it.
            drawnIds[slot] = DrawRandom();
        }
    }
}

int FishCatalog::CountInSlots(int id, bool withRandom) const {
    // The filled count decides even over the slots: after ClearFish(false) the ids are still in
    // the settings, yet the result is 0.
    if (id == 0 || filledSlots <= 0) {
        return 0;
    }
    int count = 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        const int held = g_userSettings.selectedFish[slot];
        if (held == id) {
            ++count;
        }
        if (withRandom && held == kRandomFish && drawnIds[slot] == id) {
            ++count;
        }
    }
    return count;
}

int FishCatalog::FindFreeSlot() {
    for (int slot = 0; slot < slotCount; ++slot) {
        const int held = g_userSettings.selectedFish[slot];
        if (held == 0 || !IsAllowed(held)) {
            return slot;
        }
    }
    return -1;
}

std::string FishCatalog::BuildFishPath(int id) const {
    return std::string(g_programFolder.Get()) + "Fish\\" + FishFileName(id);
}

std::string FishCatalog::FishFileName(int id) const {
    return std::string(prefix) + std::to_string(id) + ".rsp";
}

void FishCatalog::MarkSelected() {
    UpdateChangeInterval();
    const bool all = g_userSettings.HasFlags(UserSettings::kAllFishSelected, 0);
    for (int i = 0; i < entries.count; ++i) {
        entries[i].selected = all ? 1 : 0;
    }
    if (all) {
        return;
    }
    // The count comes from the settings, so it is held within 0 and the array's capacity before it
    // bounds the loop. Listed ids with no entry are skipped.
    const int n = std::max(0, std::min(g_userSettings.secondIdCount, UserSettings::kMaxSecondIds));
    for (int i = 0; i < n; ++i) {
        FishEntry* entry = FindEntry(g_userSettings.secondIds[i]);
        if (entry != nullptr) {
            entry->selected = 1;
        }
    }
}

void FishCatalog::ResetRandomPool() {
    platform::Srand(platform::TimeGetTime());
    std::memset(drawnIds, 0, sizeof(drawnIds));
    randomPool.Clear();
    for (int i = 0; i < entries.count; ++i) {
        if (entries[i].selected != 0 && IsAllowed(entries[i].id)) {
            randomPool.Append(entries[i].id);
        }
    }
}

int FishCatalog::DrawRandom() {
    const int n = randomPool.count;
    if (n <= 0) {
        return 0;
    }
    const double r = static_cast<double>(platform::Rand()) / platform::kRandMax;
    // The draw can equal kRandMax, making r exactly 1: with n = 4 the product is 4, and the
    // minimum brings it back to the last index, 3. An r of 0.5 gives index 2.
    const int index = std::min(static_cast<int>(r * n), n - 1);
    const int id = randomPool[index];
    if (g_userSettings.HasFlags(UserSettings::kRandomFishLeavesPool, 0)) {
        // The last element fills the gap, so removal needs no shifting but changes the order:
        // drawing 5 from 5, 7, 9 leaves 9, 7.
        randomPool[index] = randomPool[n - 1];
        --randomPool.count;
    }
    return id;
}

int FishCatalog::GetIntervalScalePosition() const {
    return ReverseSliderPosition(static_cast<int>(g_timingSettings.fishIntervalBase));
}

std::string FishCatalog::FormatInterval() {
    UpdateChangeInterval();
    return FormatDuration(static_cast<int>(changeInterval), false);
}

void FishCatalog::UpdateChangeInterval() {
    changeInterval = SliderPositionToSeconds(static_cast<float>(g_userSettings.fishChangeInterval),
                                             g_timingSettings.fishIntervalBase);
}

int FishCatalog::SlotKind(int slot) const {
    const int id = g_userSettings.selectedFish[slot];
    return id == kRandomFish ? drawnIds[slot] : id;
}

FishEntry* FishCatalog::FindEntry(int id) {
    for (int i = 0; i < entries.count; ++i) {
        if (entries[i].id == id) {
            return &entries[i];
        }
    }
    return nullptr;
}

void FishCatalog::ReturnDrawnId(int id) {
    if (g_userSettings.HasFlags(UserSettings::kRandomFishLeavesPool, 0) &&
        !randomPool.Contains(id)) {
        randomPool.Append(id);
    }
}

void FishCatalog::ReportCount(int id) {
    FishCountTarget& target = countTarget_ != nullptr ? *countTarget_ : g_worldFishCount;
    // Random slots are included, since the target is told the total for the kind however its slots
    // came to hold it.
    target.SetFishCount(FishFileName(id).c_str(), CountInSlots(id, true));
}

void FishCatalog::FreeThumbnails() {
    for (int i = 0; i < entries.count; ++i) {
        delete entries[i].thumbnail;
        delete entries[i].image;
        // Nulling the pointers lets this run again on the same entries without a double delete.
        entries[i].thumbnail = nullptr;
        entries[i].image = nullptr;
    }
    thumbnailsLoaded_ = false;
}

namespace {

platform::HResult WorldFishCount::SetFishCount(const char* name, int count) {
    return g_world.SetFishCount(name, count);
}

} // namespace
