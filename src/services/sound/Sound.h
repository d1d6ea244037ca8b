#pragma once

#include "platform/audio/SoundBuffer.h"
#include "services/sound/WaveFile.h"
#include "services/storage/NamedList.h"

#include <memory>
#include <vector>

// The sound buffers of one WAV file, named with the file name. Owns its buffers and the wave
// file they were filled from (kept to refill a buffer that was lost). Main thread only.
class Sound : public NamedNode {
public:
    using BufferPtr = std::unique_ptr<platform::audio::SoundBuffer>;

    // Takes the buffers (each bufferBytes long; the first holds the memory the others share)
    // and the wave file; fills the first buffer from the file and sets every position to 0.
    Sound(std::vector<BufferPtr> buffers, uint32_t bufferBytes, std::unique_ptr<WaveFile> wave,
          uint32_t creationFlags);
    ~Sound() override;

    // Plays from the start (after stopping and rewinding every buffer) on a free buffer.
    virtual platform::HResult Play(bool looping);
    // The OR of every buffer's result; with rewind every buffer goes back to position 0.
    virtual platform::HResult Stop(bool rewind);
    virtual platform::HResult Rewind();

    bool IsPlaying();
    // v from 0 (silent) to 1 (full) on the curve below; sets every buffer.
    void SetVolume(float v);
    // Hundredths of a decibel, clamped to -10000..0, on every buffer.
    void SetBufferVolume(int32_t volume);
    // The value SetVolume gives a buffer.
    static int32_t VolumeValue(float v);

    // The first buffer that is not playing; when all play, the only one or one at random.
    platform::audio::SoundBuffer* GetFreeBuffer();
    // Gives a lost buffer its memory back, trying for about a second at most. kFalse when it
    // was not lost; restored tells whether it was restored.
    platform::HResult RestoreBuffer(platform::audio::SoundBuffer* buffer, bool* restored);
    // Restores a lost buffer and then fills it again.
    platform::HResult RestoreAndFill(platform::audio::SoundBuffer* buffer);
    // Fills the whole buffer from the start of the samples: the rest is silence, or with
    // repeat the samples again from the start.
    platform::HResult FillBuffer(platform::audio::SoundBuffer* buffer, bool repeat);

    int BufferCount() const { return static_cast<int>(buffers_.size()); }
    platform::audio::SoundBuffer* Buffer(int index) const;
    uint32_t BufferBytes() const { return bufferBytes_; }
    uint32_t CreationFlags() const { return creationFlags_; }
    bool Looping() const { return looping_; }

private:
    std::unique_ptr<WaveFile> wave_;
    std::vector<BufferPtr> buffers_;
    uint32_t bufferBytes_ = 0;
    uint32_t creationFlags_ = 0;
    bool looping_ = false;
};
