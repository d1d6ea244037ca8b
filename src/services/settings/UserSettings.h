#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Flag helpers over the first two 32-bit words of a settings record (UserSettings and
// TimingSettings): each takes a mask for word 0 and one for word 1.
template <typename Record> class FlagWords {
public:
    // True when every bit of both masks is set.
    bool HasFlags(uint32_t mask0, uint32_t mask1) const {
        const uint32_t* f = Words();
        return (f[0] & mask0) == mask0 && (f[1] & mask1) == mask1;
    }
    bool LacksFlags(uint32_t mask0, uint32_t mask1) const { return !HasFlags(mask0, mask1); }
    // All set: clears them all; otherwise sets them all.
    void ToggleFlags(uint32_t mask0, uint32_t mask1) {
        SetFlags(mask0, mask1, !HasFlags(mask0, mask1));
    }
    void SetFlags(uint32_t mask0, uint32_t mask1, bool on) {
        uint32_t* f = Words();
        if (on) {
            f[0] |= mask0;
            f[1] |= mask1;
        } else {
            f[0] &= ~mask0;
            f[1] &= ~mask1;
        }
    }

private:
    uint32_t* Words() { return static_cast<Record*>(this)->flags; }
    const uint32_t* Words() const { return static_cast<const Record*>(this)->flags; }
};

// The user's choices: one fixed record of 1584 bytes, stored byte for byte (little-endian, no
// header) as the file "UserSet" in the user folder. Fields marked reserved carry their defaults
// and are written back unchanged.
class UserSettings : public FlagWords<UserSettings> {
public:
    static constexpr int kFileSize = 1584;
    static constexpr int kFishSlots = 30;
    static constexpr int kMaxSecondIds = 128;
    static constexpr int kNameField = 260;

    // Bits of flag word 0.
    static constexpr uint32_t kHideCursor = 0x1;
    static constexpr uint32_t kPlainCursor = 0x2;
    static constexpr uint32_t kDesktopMode = 0x8;
    static constexpr uint32_t kMouseMoveCloses = 0x40;
    static constexpr uint32_t kRandomFishLeavesPool = 0x80;
    static constexpr uint32_t kAllFishSelected = 0x200;
    static constexpr uint32_t kFishGrid = 0x800;
    static constexpr uint32_t kKeepMonitorOn = 0x4000;
    static constexpr uint32_t kFixedLight = 0x20000;
    static constexpr uint32_t kLightCycle = 0x40000;
    static constexpr uint32_t kRealClock = 0x80000;
    static constexpr uint32_t kAutoFocus = 0x100000;
    static constexpr uint32_t kGroupFocus = 0x200000;
    static constexpr uint32_t kNoWindowsKey = 0x2000000;
    static constexpr uint32_t kSoundEffects = 0x20000000;

    // Music play flags.
    static constexpr uint32_t kMusicRandom = 0x2;
    static constexpr uint32_t kMusicMute = 0x4;
    static constexpr uint32_t kMusicRepeat = 0x8;

    // A zeroed record.
    UserSettings();

    // Zeroes the record, then the defaults; the window rectangle is 800 x 500 centred on the
    // screen.
    void SetDefaults();
    // Reads the record from path (null: the user folder plus "UserSet"). A file of another size
    // gives the defaults and is left as it is; a missing, unreadable or empty file gives the
    // defaults, saved at once. The window rectangle is then checked against the screen.
    void Load(const char* path = nullptr);
    // Writes the record to path (null: likewise) through a temporary file renamed over the old
    // one, so an interrupted save leaves the old file whole. Returns whether it was written;
    // callers may ignore a failure.
    bool Save(const char* path = nullptr) const;
    // The slot (0 to 29) holding the id, the last one that does; -1 when none.
    int IndexOfFish(int id) const;
    // Copies a path into the sand or rock name, cut at 259 characters.
    void SetSandFile(const char* path);
    void SetRockFile(const char* path);

    uint32_t flags[2];                // 0: option bits; 4: no bit is tested
    int32_t displayWidth;             // 8: the stored full-screen display mode
    int32_t displayHeight;            // 12
    int32_t refreshRate;              // 16
    int32_t displayFormat;            // 20: a surface-format number
    int32_t reserved24[1];            // 24
    int32_t reserved28;               // 28: 20
    int32_t reserved32;               // 32
    int32_t reserved36;               // 36: 10
    int32_t reserved40;               // 40: 100
    int32_t reserved44[5];            // 44
    int32_t fishChangeInterval;       // 64: position on the fish interval scale
    int32_t secondIdCount;            // 68: valid ids at secondIds, at most 128 after Load
    int32_t reserved72;               // 72: 20
    int32_t windowLeft;               // 76: an earlier layout's window, validated at Load
    int32_t windowTop;                // 80
    int32_t windowWidth;              // 84
    int32_t windowHeight;             // 88
    int32_t reserved92;               // 92
    uint32_t musicPlayFlags;          // 96: kMusicRandom, kMusicMute, kMusicRepeat
    int32_t currentTrack;             // 100: playlist index, -1 none
    int64_t trackPosition;            // 104: in the player's 100-ns units
    int32_t musicVolume;              // 112: 0 to 100
    int32_t reserved116;              // 116
    int32_t reserved120;              // 120
    int32_t reserved124;              // 124: 100
    int32_t reserved128[40];          // 128
    int32_t selectedFish[kFishSlots]; // 288: fish ids, 0 empty, 9999 random
    int32_t secondIds[kMaxSecondIds]; // 408
    int32_t reserved920;              // 920: 50
    int32_t reserved924[2];           // 924
    int32_t reserved932;              // 932: 100
    int32_t reserved936[25];          // 936
    uint32_t backgroundLight;         // 1036: 0x00RRGGBB
    int32_t dayOrNight;               // 1040: 0 day, 1 night
    int32_t timeOfDay;                // 1044: seconds, 0 to 86400
    int32_t cycleSpeed;               // 1048
    int32_t sandIndex;                // 1052
    int32_t rockIndex;                // 1056
    char sandFile[kNameField];        // 1060
    char rockFile[kNameField];        // 1320
    int32_t reserved1580;             // 1580
};

static_assert(sizeof(UserSettings) == UserSettings::kFileSize, "UserSet is 1584 bytes");
static_assert(offsetof(UserSettings, trackPosition) == 104, "track position at 104");
static_assert(offsetof(UserSettings, selectedFish) == 288, "selected fish at 288");
static_assert(offsetof(UserSettings, secondIds) == 408, "second id list at 408");
static_assert(offsetof(UserSettings, backgroundLight) == 1036, "background light at 1036");
static_assert(offsetof(UserSettings, sandFile) == 1060, "sand file at 1060");
static_assert(offsetof(UserSettings, rockFile) == 1320, "rock file at 1320");

// Constants of the program's timing and one device flag; in memory only, never stored.
class TimingSettings : public FlagWords<TimingSettings> {
public:
    // Bit of flag word 0: the keyboard device currently runs without the Windows key.
    static constexpr uint32_t kKeyboardWithoutWindowsKey = 0x8000000;

    TimingSettings();

    uint32_t flags[2];
    int32_t integer;
    float cursorIdleTime;  // seconds without mouse movement before the GUI hides its cursor
    float colorPeriodBase; // scale of the scene-colour period control
    float colorDivisorA;   // divisors in the scene-colour update
    float colorDivisorB;
    float reserved30;
    float fishIntervalBase; // scale of the fish change interval
    float reserved10;
};

extern UserSettings g_userSettings;
extern TimingSettings g_timingSettings;

static_assert(std::is_trivially_copyable<UserSettings>::value, "the record is copied as bytes");
static_assert(std::is_standard_layout<UserSettings>::value, "the record has the file's layout");
