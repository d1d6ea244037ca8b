/*
 * Keeps the user's settings as one raw memory image, so a field's place in the class is also its
 * place in the file. Load copies a file of the exact size over the record or falls back to
 * SetDefaults, and Save writes the same bytes back. Both defaults and checks ask GetScreenSize, so
 * a screen provider has to be installed before Load to have an effect on it.
 */
#include "services/settings/UserSettings.h"

#include "platform/files/Files.h"
#include "services/settings/ScreenSize.h"
#include "services/storage/ByteStream.h"
#include "services/storage/PathBuffer.h"
#include "services/storage/ProgramFolders.h"

#include <cstring>

UserSettings g_userSettings;
TimingSettings g_timingSettings;

namespace {

constexpr int kDefaultWindowWidth = 800;
constexpr int kDefaultWindowHeight = 500;
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 200;

// The file's path: the given one, or the user folder plus "UserSet".
void SettingsPath(const char* path, PathBuffer& out) {
    if (path != nullptr) {
        out.Set(path);
    } else {
        // No separator is inserted, so the folder string must end with its own.
        out.Format("%sUserSet", g_userFolder.Get());
    }
}

// Clearing the field first puts a zero in its last byte, which strncpy does not write for a long
// text, and turns null into an empty name. The text must not lie inside the field itself.
void CopyName(char* field, const char* text) {
    std::memset(field, 0, UserSettings::kNameField);
    if (text != nullptr) {
        std::strncpy(field, text, UserSettings::kNameField - 1);
    }
}

// False also for a file that cannot be opened, so Load does not overwrite that one as empty.
bool IsEmptyFile(const char* path) {
    ByteStream stream;
    return stream.Open(path, ByteStream::kDiskFile) && stream.Size() == 0;
}

} // namespace

UserSettings::UserSettings() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void UserSettings::SetDefaults() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // Sets kDesktopMode, kMouseMoveCloses, kAllFishSelected, kFixedLight and kSoundEffects, plus
    // bit 0x4, which has no named constant.
    flags[0] = 0x2002024C;
    reserved28 = 20;
    reserved36 = 10;
    reserved40 = 100;
    fishChangeInterval = 1;
    reserved72 = 20;
    const ScreenSize screen = GetScreenSize();
    // On 1024 x 768 this gives left 112 and top 134; a screen narrower than 800 gives a negative
    // left.
    windowLeft = (screen.width - kDefaultWindowWidth) / 2;
    windowTop = (screen.height - kDefaultWindowHeight) / 2;
    windowWidth = kDefaultWindowWidth;
    windowHeight = kDefaultWindowHeight;
    musicVolume = 100;
    reserved124 = 100;
    // Fills slots 0 to 4; the other 25 stay 0 from the memset.
    const int32_t fish[] = {9999, 9999, 10001, 10002, 10003};
    std::memcpy(selectedFish, fish, sizeof(fish));
    reserved920 = 50;
    reserved932 = 100;
    backgroundLight = 0x001F48B7;
    cycleSpeed = 1;
}

void UserSettings::Load(const char* path) {
    PathBuffer file;
    SettingsPath(path, file);
    ByteStream stream;
    PackBlockPtr block;
    if (stream.Open(file.Get(), ByteStream::kDiskFile)) {
        block = stream.ReadAll();
    }
    stream.Close();
    if (!block) {
        SetDefaults();
        // A file that is there but cannot be read now is kept: only a missing or empty file
        // is replaced by the defaults.
        const platform::files::Probe probe = platform::files::Examine(file.Get());
        if (probe == platform::files::Probe::kMissing || IsEmptyFile(file.Get())) {
            Save(file.Get());
        }
        return;
    }
    if (block->size == kFileSize) {
        std::memcpy(static_cast<void*>(this), block->data, kFileSize);
    } else {
        SetDefaults();
    }
    // Names end inside their fields, and the id list is never read past its end.
    sandFile[kNameField - 1] = '\0';
    rockFile[kNameField - 1] = '\0';
    if (secondIdCount > kMaxSecondIds) {
        secondIdCount = kMaxSecondIds;
    } else if (secondIdCount < 0) {
        secondIdCount = 0;
    }
    const ScreenSize screen = GetScreenSize();
    if (windowLeft < 0) {
        windowLeft = 0;
    }
    if (windowTop < 0) {
        windowTop = 0;
    }
    // One value out of range resets both sizes: 300 x 400 becomes 800 x 500.
    if (windowLeft >= screen.width || windowTop >= screen.height || windowWidth < kMinWindowWidth ||
        windowWidth > screen.width || windowHeight < kMinWindowHeight ||
        windowHeight > screen.height) {
        windowWidth = kDefaultWindowWidth;
        windowHeight = kDefaultWindowHeight;
    }
}

bool UserSettings::Save(const char* path) const {
    PathBuffer file;
    SettingsPath(path, file);
    return platform::files::WriteFileAtomic(file.Get(), this, kFileSize);
}

// Searching downwards lets the last duplicate win: with the default fish, 9999 is found in slot 1
// rather than 0.
int UserSettings::IndexOfFish(int id) const {
    for (int slot = kFishSlots - 1; slot >= 0; --slot) {
        if (selectedFish[slot] == id) {
            return slot;
        }
    }
    return -1;
}

void UserSettings::SetSandFile(const char* path) {
    CopyName(sandFile, path);
}

void UserSettings::SetRockFile(const char* path) {
    CopyName(rockFile, path);
}

TimingSettings::TimingSettings()
    : flags{0, 0}, integer(0), cursorIdleTime(5.0f), colorPeriodBase(5.0f), colorDivisorA(5.0f),
      colorDivisorB(3.0f), reserved30(30.0f), fishIntervalBase(30.0f), reserved10(10.0f) {}
