#pragma once

#include "platform/base/Result.h"
#include "services/core/GrowArray.h"

#include <cstdint>
#include <string>

class DibImage;
class ResourcePack;
class SkinImage;

// One installed fish kind. The catalogue owns the thumbnail and the framed image.
struct FishEntry {
    int32_t id;
    // Non-zero: the kind is a candidate of the random pool.
    int32_t selected;
    // The ".bmp" picture, null until LoadThumbnails (or when it is missing).
    DibImage* thumbnail;
    // The ".tga" framed picture as a one-frame skin image, null likewise.
    SkinImage* image;
    // The display name from the ".txt" file, zero-terminated; empty when it is missing.
    char name[64];
};

// Where the catalogue reports how many creatures of a kind the scene should hold: the World's
// SetFishCount by default. Tests install their own.
class FishCountTarget {
public:
    virtual ~FishCountTarget() = default;
    // name is the package's file name ("KV10001.rsp"); the World's result code comes back.
    virtual platform::HResult SetFishCount(const char* name, int count) = 0;
};

// The fish catalogue: the fish kinds installed in the program folder's "Fish\\" folder (the
// packages named prefix + decimal id + ".rsp", with a ".bmp" thumbnail, a ".tga" framed picture
// and a ".txt" display name beside them), the user's 30 fish slots of g_userSettings (0 empty,
// 9999 a fish drawn at random, any other number a kind), and the pool of kinds a random fish is
// drawn from. Every change of a slot makes the World hold as many creatures of the kind as slots
// hold it. The last catalogue constructed is g_fishCatalog.
class FishCatalog {
public:
    static constexpr int kRandomFish = 9999;
    static constexpr int kSlotCount = 30;

    FishCatalog();
    virtual ~FishCatalog();
    FishCatalog(const FishCatalog&) = delete;
    FishCatalog& operator=(const FishCatalog&) = delete;

    // Whether an id found in the folder joins the catalogue; every one does here.
    virtual bool AcceptId(int id);
    // Whether the kind may go into the slot (its package opened); yes here.
    virtual bool OnAdded(int id, int slot, ResourcePack& package);
    virtual void OnRemoved(int id, int slot);
    virtual void OnCleared();
    // Whether the kind may be drawn and counts as a slot's fish; every one may here.
    virtual bool IsAllowed(int id);

    // Lists the folder's packages in name order into the entries (the name's prefix followed by
    // digits; other names, and the ids 0 and 9999 that slots use for empty and random, are
    // skipped), then marks the selection. A missing folder gives no entries.
    void Scan();
    // The thumbnails, framed pictures and names of every entry, once per catalogue; missing
    // files leave those fields empty.
    void LoadThumbnails();

    // Puts the kind (9999: one drawn from the random pool) into the first free slot and has the
    // World add its creature. False for id 0, when every slot is taken, when the pool is empty,
    // when the kind is not allowed or its package does not open, or when OnAdded refuses; no
    // slot changes then, and a kind drawn out of the pool goes back into it.
    bool AddFish(int id);
    // Empties the last slot holding the id (9999: a random slot, whose kind goes back into the
    // pool) and has the World drop one creature of the kind. False for id 0, when no slot is
    // filled or none holds the id.
    bool RemoveFish(int id);
    // OnCleared, a fresh random pool; with clearSlots every slot becomes 0. The filled count
    // becomes 0; the World is not told (callers remove the fish first).
    void ClearFish(bool clearSlots);
    // Replaces every random slot by up to n new random fish (fewer when the slots or the pool run
    // out).
    void FillRandom(int n);
    // The start-up fill, at each device creation: marks the selection, draws a fresh pool, takes
    // the non-zero slots as filled, draws a kind for each random slot and has the World hold
    // each kind's count. Ids that are not installed count as filled and make no creature.
    void FillWorldFromSlots();
    // The same without the World: selection, pool, filled count and the random slots' kinds.
    void TakeSlotsFromSettings();

    // Slots holding the id, plus with withRandom the random slots that drew it; 0 for id 0 or
    // when no slot is filled.
    int CountInSlots(int id, bool withRandom) const;
    // The first slot that is empty or holds a kind that is not allowed; -1 when none.
    int FindFreeSlot();
    // The program folder + "Fish\\" + prefix + id + ".rsp".
    std::string BuildFishPath(int id) const;
    // The package's file name: prefix + id + ".rsp".
    std::string FishFileName(int id) const;

    // Recomputes the change interval; with the settings flag 0x200 every entry is selected,
    // otherwise just those whose ids are in the settings' second id list.
    void MarkSelected();
    // Seeds the random generator with the millisecond time, clears the drawn kinds and fills the
    // pool with every selected, allowed entry.
    void ResetRandomPool();
    // A kind from the pool (0 when it is empty); with the settings flag 0x80 it leaves the pool.
    int DrawRandom();

    // The fish page's interval slider's last position: 201 for the base of 30.
    int GetIntervalScalePosition() const;
    // The settings' fish change interval as "hh:mm:ss"; also recomputes the change interval.
    std::string FormatInterval();

    // Null: the World.
    void SetCountTarget(FishCountTarget* target) { countTarget_ = target; }

    GrowArray<FishEntry> entries{1};
    const char* prefix = "";
    const int slotCount = kSlotCount;
    int filledSlots = 0;
    GrowArray<int32_t> randomPool{1};
    // Per slot: the kind a random slot drew, else 0.
    int32_t drawnIds[kSlotCount] = {};
    // Seconds.
    float changeInterval = 0.0f;

private:
    // The settings' fish change interval in seconds.
    void UpdateChangeInterval();
    // The kind a slot holds: its drawn kind for a random slot; 0 for an empty one.
    int SlotKind(int slot) const;
    // The entry of the id; null when none.
    FishEntry* FindEntry(int id);
    // Puts an id drawn from the pool back when the pool loses what it draws.
    void ReturnDrawnId(int id);
    void ReportCount(int id);
    void FreeThumbnails();

    FishCountTarget* countTarget_ = nullptr;
    bool thumbnailsLoaded_ = false;
};

extern FishCatalog* g_fishCatalog;
