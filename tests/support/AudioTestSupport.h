#pragma once

// Helpers for the sound tests: a scratch folder, short generated tracks, waiting on the mixer's
// thread, and a machine without an audio device.

#include "platform/files/Files.h"

#include "lib/SoundSynth.h"
#include "lib/WavWriter.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace audiotest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pelagon-sound-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // Native paths, for writing fixtures.
    const std::string& Path() const { return path_; }
    std::string Native(const std::string& name) const { return path_ + "/" + name; }
    // The Windows-form path the system's code takes.
    std::string File(const std::string& name) const {
        return platform::files::ToWindowsPath(Native(name));
    }
    // The folder itself in Windows form, without a trailing backslash.
    std::string Folder() const { return platform::files::ToWindowsPath(path_); }
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        return tools::WriteBytes(Native(name), bytes);
    }
    // A mono 16-bit tone as a WAV file.
    bool WriteTrack(const std::string& name, float seconds, int rate = 22050) const {
        return Write(
            name, tools::PcmWav(1, rate, 16,
                                tools::Pcm16Bytes(tools::SynthTone(rate, seconds, 440.0f, 0.5f))));
    }

private:
    std::string path_;
};

// Sets an environment variable for the guard's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A machine without an audio device: SDL finds no driver by that name.
inline ScopedEnv NoAudioDevice() {
    return ScopedEnv("SDL_AUDIODRIVER", "pelagon-no-device");
}

// Polls until the condition holds or the limit passes; the result of the last poll.
inline bool WaitUntil(const std::function<bool()>& condition, double limitSeconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A window's message queue as the audio code sees it: posts from any thread are kept in order.
class PostedMessages {
public:
    std::function<void(uint32_t, uintptr_t, intptr_t)> Poster() {
        return [this](uint32_t message, uintptr_t, intptr_t) {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(message);
        };
    }
    std::vector<uint32_t> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(messages_, {});
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> messages_;
};

} // namespace audiotest
