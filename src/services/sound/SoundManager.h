#pragma once

#include "services/sound/Sound.h"
#include "services/sound/SoundDevice.h"

#include <map>
#include <string>

// The sound effects by file name over the one sound device. A file that gave no sound is
// remembered as null and not tried again. Can be switched off: it then hands out no sounds.
// Main thread only.
class SoundManager {
public:
    // The program's manager, made on first use and destroyed at exit.
    static SoundManager& Instance();

    SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The sound of the file (its volume set to 0.35 when first made); null while switched off,
    // without a device, or for a file that is missing or not a playable WAV file.
    Sound* GetSound(const char* fileName);
    // Switches sound on or off; either way every cached sound stops where it is.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    SoundDevice& Device() { return device_; }
    // Set by the world when it opens the device.
    bool DeviceOpened() const { return deviceOpened_; }
    void SetDeviceOpened(bool opened) { deviceOpened_ = opened; }

private:
    // Before the sounds: the device owns them and destroys them after the map is gone.
    SoundDevice device_;
    std::map<std::string, Sound*> sounds_;
    bool deviceOpened_ = false;
    bool enabled_ = true;
};
