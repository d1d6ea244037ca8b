#pragma once

#include "platform/base/Result.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::audio {

// The format of a stream of samples, laid out as the 18-byte WAVEFORMATEX of WAV files, with
// the cbSize extra bytes that follow it for formats other than PCM.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra;
};

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;

// Sound-output results, with the numbers sound code has always spoken.
constexpr HResult kNoVirtualization = static_cast<HResult>(0x0878000Au); // success
constexpr HResult kControlUnavailable = static_cast<HResult>(0x8878001Eu);
constexpr HResult kInvalidCall = static_cast<HResult>(0x88780032u);
constexpr HResult kBadFormat = static_cast<HResult>(0x88780064u);
constexpr HResult kNoDriver = static_cast<HResult>(0x88780078u);
constexpr HResult kBufferLost = static_cast<HResult>(0x88780096u);
constexpr HResult kUninitialized = static_cast<HResult>(0x887800AAu);
constexpr HResult kNotInitialized = static_cast<HResult>(0x800401F0u); // CO_E_NOTINITIALIZED

// Media-playback results.
constexpr HResult kInvalidFileFormat = static_cast<HResult>(0x8004022Fu);
constexpr HResult kUnknownFileType = static_cast<HResult>(0x80040240u);
constexpr HResult kNoAudioHardware = static_cast<HResult>(0x80040256u);
constexpr HResult kUnsupportedStream = static_cast<HResult>(0x80040265u);
using platform::kFileNotFound; // the system's result, also given for a missing media file

// Volume in hundredths of a decibel: 0 is full volume, kSilence and below is silent.
constexpr int32_t kSilence = -10000;

// Media time: 100-nanosecond units.
using MediaTime = int64_t;
constexpr MediaTime kMediaTimePerSecond = 10000000;

// Posts a window message; must be safe to call from any thread (audio threads post through it).
using MessagePoster = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

} // namespace platform::audio
