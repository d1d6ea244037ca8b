#include "services/sound/SoundManager.h"

namespace {

// Volume of every sound effect.
constexpr float kEffectVolume = 0.35f;

} // namespace

SoundManager& SoundManager::Instance() {
    static SoundManager manager;
    return manager;
}

Sound* SoundManager::GetSound(const char* fileName) {
    if (!enabled_ || fileName == nullptr) {
        return nullptr;
    }
    const auto found = sounds_.find(fileName);
    if (found != sounds_.end()) {
        return found->second;
    }
    if (!device_.HasOutput()) {
        // Nothing to load with yet: not a failure of the file, so nothing is remembered.
        return nullptr;
    }
    Sound* sound = device_.GetSound(fileName, false, false);
    if (sound != nullptr) {
        sound->SetVolume(kEffectVolume);
    }
    sounds_.emplace(fileName, sound);
    return sound;
}

void SoundManager::SetEnabled(bool enabled) {
    enabled_ = enabled;
    for (const auto& entry : sounds_) {
        if (entry.second != nullptr) {
            entry.second->Stop(false);
        }
    }
}
