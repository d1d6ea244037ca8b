#pragma once

#include "platform/audio/AudioTypes.h"
#include "platform/audio/SoundBuffer.h"

#include <memory>

namespace platform::audio {

// What the output reports after its format is set.
struct OutputCaps {
    uint32_t samplesPerSec = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t mixChannels = 0;
};

// The sound-effect output: the shared mixer seen as a device that makes secondary buffers.
// Main thread only.
class SoundOutput {
public:
    // kNoDriver when the machine has no audio driver at all.
    static HResult Create(std::unique_ptr<SoundOutput>* out);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Accepted and kept; the mixer is shared, so the level changes nothing.
    HResult SetCooperativeLevel(int level);
    // Opens the mixer for this format (PCM), or joins it when it is already open (it then keeps
    // the format it has). kNoDriver when no device can be opened.
    HResult SetPrimaryFormat(const WaveFormat& format);
    HResult GetCaps(OutputCaps* caps) const;

    // A buffer of bytes in the given PCM format (8, 16 or 32-bit integer, or 32-bit float;
    // 1 to 8 channels). kUninitialized before the primary format was set; kBadFormat for
    // another format; kInvalidArg for a size outside kBufferMinBytes..kBufferMaxBytes.
    HResult CreateBuffer(uint32_t flags, uint32_t bytes, const WaveFormat& format,
                         std::unique_ptr<SoundBuffer>* out);
    // A second buffer that shares the original's memory, with its own position and volume.
    HResult DuplicateBuffer(const SoundBuffer& original, std::unique_ptr<SoundBuffer>* out);

private:
    SoundOutput() = default;
    int level_ = 0;
    bool mixerHeld_ = false;
};

} // namespace platform::audio
