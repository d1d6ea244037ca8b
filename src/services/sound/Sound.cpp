/*
 * Plays one wave through a set of sound buffers and brings back buffers whose memory the system
 * has taken away. Play stops and rewinds the buffers, picks a free one, restores and refills it if
 * it was lost, and then starts it. FillBuffer copies the wave into a buffer and depends on
 * RestoreBuffer, because a lost buffer cannot be locked.
 */
#include "services/sound/Sound.h"

#include "platform/base/Clock.h"
#include "platform/base/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::HResult;
using platform::audio::SoundBuffer;

namespace {

// Tries of the restore loop before a buffer that stays lost is given up (10 ms apart).
constexpr int kRestoreTries = 100;

} // namespace

// Fills the first buffer alone and then rewinds each of them. The fill needs wave_, which the
// initializer list has already set. Its result is not kept, so construction goes on without a
// wave.
Sound::Sound(std::vector<BufferPtr> buffers, uint32_t bufferBytes, std::unique_ptr<WaveFile> wave,
             uint32_t creationFlags)
    : wave_(std::move(wave)), buffers_(std::move(buffers)), bufferBytes_(bufferBytes),
      creationFlags_(creationFlags) {
    if (!buffers_.empty()) {
        FillBuffer(buffers_[0].get(), false);
    }
    for (const BufferPtr& buffer : buffers_) {
        buffer->SetCurrentPosition(0);
    }
}

Sound::~Sound() = default;

SoundBuffer* Sound::Buffer(int index) const {
    return index >= 0 && index < BufferCount() ? buffers_[static_cast<size_t>(index)].get()
                                               : nullptr;
}

// Stopping first means a sound that is still playing starts over. The restore comes before the
// buffer's Play because a lost buffer has lost its samples too.
HResult Sound::Play(bool looping) {
    Stop(true);
    looping_ = looping;
    if (buffers_.empty()) {
        return platform::audio::kNotInitialized;
    }
    SoundBuffer* buffer = GetFreeBuffer();
    if (buffer == nullptr) {
        return platform::kFail;
    }
    const HResult result = RestoreAndFill(buffer);
    if (platform::Failed(result)) {
        return result;
    }
    return buffer->Play(looping ? platform::audio::kPlayLooping : 0);
}

HResult Sound::Stop(bool rewind) {
    HResult result = platform::kOk;
    for (const BufferPtr& buffer : buffers_) {
        // Results are combined by OR, so a failure of one buffer does not keep the others from
        // being stopped and still shows in the returned value. That value need not equal any
        // single buffer's code.
        result |= buffer->Stop();
    }
    if (rewind) {
        result |= Rewind();
    }
    return result;
}

HResult Sound::Rewind() {
    HResult result = platform::kOk;
    for (const BufferPtr& buffer : buffers_) {
        result |= buffer->SetCurrentPosition(0);
    }
    return result;
}

bool Sound::IsPlaying() {
    return std::any_of(buffers_.begin(), buffers_.end(), [](const BufferPtr& buffer) {
        // Starts at 0, so a GetStatus that fails without writing it counts as not playing.
        uint32_t status = 0;
        buffer->GetStatus(&status);
        return (status & platform::audio::kStatusPlaying) != 0;
    });
}

// Follows a sine curve: 1 gives 0, 0.5 gives about -1464, and values close to 0 approach -5000.
// Exactly 0 is handled apart because the curve alone would stop at -5000 and not reach silence.
int32_t Sound::VolumeValue(float v) {
    if (v == 0.0f) {
        return platform::audio::kSilence;
    }
    return static_cast<int32_t>((1.0 - std::sin(v * 1.5707964f)) * -5000.0);
}

void Sound::SetVolume(float v) {
    SetBufferVolume(VolumeValue(v));
}

void Sound::SetBufferVolume(int32_t volume) {
    const int32_t clamped = std::clamp(volume, platform::audio::kSilence, 0);
    for (const BufferPtr& buffer : buffers_) {
        buffer->SetVolume(clamped);
    }
}

// Prefers the first buffer that is not playing. When all are busy a random one is handed out, and
// with a single buffer no random number is drawn.
SoundBuffer* Sound::GetFreeBuffer() {
    for (const BufferPtr& buffer : buffers_) {
        uint32_t status = 0;
        buffer->GetStatus(&status);
        if ((status & platform::audio::kStatusPlaying) == 0) {
            return buffer.get();
        }
    }
    if (buffers_.empty()) {
        return nullptr;
    }
    if (buffers_.size() == 1) {
        return buffers_[0].get();
    }
    return buffers_[static_cast<size_t>(platform::Rand()) % buffers_.size()].get();
}

// Returns kFalse, which is a success code, when the buffer was not lost, and kOk after a restore.
// The restored flag tells the caller that the contents are gone and must be written again.
HResult Sound::RestoreBuffer(SoundBuffer* buffer, bool* restored) {
    if (buffer == nullptr) {
        return platform::audio::kNotInitialized;
    }
    if (restored != nullptr) {
        *restored = false;
    }
    uint32_t status = 0;
    HResult result = buffer->GetStatus(&status);
    if (platform::Failed(result)) {
        return result;
    }
    if ((status & platform::audio::kStatusBufferLost) == 0) {
        return platform::kFalse;
    }
    // Each round waits 10 ms if the buffer is still lost and then lets a second Restore decide.
    // After 100 failed rounds, about one second of waiting, the last result is returned; the
    // calling thread is blocked meanwhile.
    for (int tries = 1;; ++tries) {
        if (buffer->Restore() == platform::audio::kBufferLost) {
            platform::Sleep(10);
        }
        result = buffer->Restore();
        if (result == platform::kOk) {
            break;
        }
        if (tries >= kRestoreTries) {
            return result;
        }
    }
    if (restored != nullptr) {
        *restored = true;
    }
    return platform::kOk;
}

HResult Sound::RestoreAndFill(SoundBuffer* buffer) {
    bool restored = false;
    const HResult result = RestoreBuffer(buffer, &restored);
    if (platform::Failed(result)) {
        return result;
    }
    return restored ? FillBuffer(buffer, false) : result;
}

// Copies the wave from its start into the buffer. With repeat, a 1000-byte wave fills 2500 bytes
// as 1000, 1000 and 500; without it, the remaining 1500 bytes become silence.
HResult Sound::FillBuffer(SoundBuffer* buffer, bool repeat) {
    if (buffer == nullptr || wave_ == nullptr) {
        return platform::audio::kNotInitialized;
    }
    HResult result = RestoreBuffer(buffer, nullptr);
    if (platform::Failed(result)) {
        return result;
    }
    uint8_t* data = nullptr;
    uint32_t size = 0;
    result = buffer->Lock(&data, &size);
    if (platform::Failed(result)) {
        return result;
    }
    const platform::audio::WaveFormat* format = wave_->Format();
    // 8-bit wave samples are unsigned with their middle at 0x80, while wider ones are signed and
    // rest at 0.
    const uint8_t silence = format != nullptr && format->bitsPerSample == 8 ? 0x80 : 0;
    uint32_t filled = 0;
    wave_->Rewind();
    result = wave_->Read(data, size, &filled);
    while (platform::Succeeded(result) && repeat && filled > 0 && filled < size) {
        uint32_t more = 0;
        wave_->Rewind();
        result = wave_->Read(data + filled, size - filled, &more);
        // A read that yields nothing would never fill the rest, so the loop ends here.
        if (more == 0) {
            break;
        }
        filled += more;
    }
    std::memset(data + filled, silence, size - filled);
    // The buffer is unlocked even after a failed read, and the read's error takes precedence over
    // the result of the unlock.
    const HResult unlocked = buffer->Unlock();
    return platform::Failed(result) ? result : unlocked;
}
