#pragma once

// Helpers for the sound tests: a scratch folder, short generated tracks, waiting on the mixer's
// thread, and a machine without an audio device.

#include "lib/SoundSynth.h"
#include "lib/WavWriter.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace audiotest {

using testing_support::ScopedEnv;

// The tests' temporary folder, which also writes short generated tracks.
class TempFolder : public testing_support::TempFolder {
public:
    // A mono 16-bit tone as a WAV file.
    bool WriteTrack(const std::string& name, float seconds, int rate = 22050) const {
        return Write(
            name, tools::PcmWav(1, rate, 16,
                                tools::Pcm16Bytes(tools::SynthTone(rate, seconds, 440.0f, 0.5f))));
    }
};

// A machine without an audio device: SDL finds no driver by that name.
inline ScopedEnv NoAudioDevice() {
    return ScopedEnv("SDL_AUDIODRIVER", "pelagon-no-device");
}

// Polls until the condition holds or the limit passes; the result of the last poll. The limit
// is generous: only a failing wait lasts that long.
inline bool WaitUntil(const std::function<bool()>& condition, double limitSeconds = 30.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Seconds since the moment. Sound plays in real time or slower, so a place read from a running
// sound is at most this much past where it was put, however slow the machine: checks of such a
// place add it to their margin.
inline double SecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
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
