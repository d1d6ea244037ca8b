#pragma once

#include "platform/audio/AudioTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct Mix_Chunk;

namespace platform::audio {

// Buffer creation flags (only those this layer looks at; others are accepted and kept).
constexpr uint32_t kBufferCtrlVolume = 0x80;
constexpr uint32_t kBufferCtrlFx = 0x200;
// Bounds of a buffer's size in bytes.
constexpr uint32_t kBufferMinBytes = 4;
constexpr uint32_t kBufferMaxBytes = 0x0FFFFFFF;
// Status bits of GetStatus.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;
// Play flags.
constexpr uint32_t kPlayLooping = 0x1;

// A secondary sound buffer: PCM bytes in the buffer's own format, played through a channel of
// the shared mixer. Lock hands out the bytes; Unlock converts them to the mixer's format (SDL's
// converter), so what is played is what was written last. Positions are byte offsets into the
// buffer's own data. Made by SoundOutput; holds the mixer open while it lives. Main thread only
// (the mixer's thread only counts what it mixed).
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // The whole buffer for writing. kBufferLost while lost.
    HResult Lock(uint8_t** data, uint32_t* bytes);
    HResult Unlock();

    // Plays from the current position; with kPlayLooping, round and round until stopped.
    // A buffer that already plays keeps playing (only its looping changes). kBufferLost while
    // lost; kFail when the mixer has no free channel.
    HResult Play(uint32_t flags);
    // Stops where it is; the position stays.
    HResult Stop();
    HResult SetCurrentPosition(uint32_t position);
    HResult GetCurrentPosition(uint32_t* position);
    HResult GetStatus(uint32_t* status);
    // Hundredths of a decibel, kSilence to 0; kInvalidArg outside, kControlUnavailable when the
    // buffer was made without kBufferCtrlVolume.
    HResult SetVolume(int32_t volume);
    HResult GetVolume(int32_t* volume);
    // Gives a lost buffer its memory back (contents undefined: refill it). kOk when it was
    // not lost; kBufferLost while it stays lost.
    HResult Restore();

    uint32_t Size() const;
    uint32_t Flags() const { return flags_; }
    const WaveFormat& Format() const;

    // Test hook: the buffer loses its memory as on a lost device; Restore then fails with
    // kBufferLost failedRestores times (for ever when negative) before it succeeds.
    void LoseForTest(int failedRestores);

private:
    friend class SoundOutput;
    struct Data;
    struct Voice;

    SoundBuffer(std::shared_ptr<Data> data, uint32_t flags);
    // Made through SoundOutput, which checks the mixer is open first.
    static HResult Make(uint32_t flags, uint32_t bytes, const WaveFormat& format,
                        std::unique_ptr<SoundBuffer>* out);
    std::unique_ptr<SoundBuffer> Duplicate() const;
    void EndVoice();
    void SettleVoice();
    uint32_t PlayingPosition() const;
    uint32_t SourceBytesFor(uint64_t mixedBytes) const;
    size_t MixedOffsetFor(uint32_t position) const;
    HResult StartVoice(bool looping);

    std::shared_ptr<Data> data_;
    uint32_t flags_ = 0;
    int32_t volume_ = 0;
    uint32_t position_ = 0;
    bool looping_ = false;
    bool lost_ = false;
    int failedRestores_ = 0;
    std::unique_ptr<Voice> voice_;
};

} // namespace platform::audio
