/*
 * Keeps a sound twice, as the bytes its owner edits and as a copy in the mixer's format, and plays
 * the copy on a free mixer channel. Lock and Unlock change the first and rebuild the second. Play
 * goes through StartVoice, which ties a Voice to a channel and has the mixer's thread count the
 * bytes it mixes; positions are that count scaled back to the buffer's own format. The end of a
 * play is noticed late: a callback clears a flag, and Play, Stop and the position and status calls
 * run SettleVoice before they look at the voice.
 */
#include "platform/audio/SoundBuffer.h"

#include "platform/audio/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform::audio {

// Shared by a buffer and its duplicates, so writing through one changes what the others play from
// their next start.
struct SoundBuffer::Data {
    WaveFormat format;
    // The buffer's bytes in its own format, as Lock hands them out.
    std::vector<uint8_t> bytes;
    // The same sound in the mixer's format, rebuilt at every Unlock.
    std::shared_ptr<const std::vector<uint8_t>> mixed;
    // Taken once in Make. It stays true because each buffer holds the mixer open, and the format
    // does not change while it is open.
    MixerFormat mixer;
};

namespace {

// What the mixer thread writes about one play: the bytes it mixed, and whether the channel
// still plays (cleared when it ends or is halted).
struct MixState {
    std::atomic<bool> active{false};
    std::atomic<uint64_t> mixed{0};
};

// Runs on the mixer's thread as a channel effect that leaves the samples as they are. The length
// is in bytes of the mixer's format, not the buffer's.
void SDLCALL CountMixed(int, void*, int length, void* state) {
    static_cast<MixState*>(state)->mixed.fetch_add(static_cast<uint64_t>(length));
}

// Just clears the flag; freeing the chunk and the voice is left to EndVoice on the main thread.
void SDLCALL VoiceDone(int, void* state) {
    static_cast<MixState*>(state)->active.store(false);
}

SDL_AudioFormat SourceFormat(const WaveFormat& format) {
    if (format.formatTag == kFormatIeeeFloat) {
        return AUDIO_F32LSB;
    }
    switch (format.bitsPerSample) {
    case 8:
        return AUDIO_U8;
    case 16:
        return AUDIO_S16LSB;
    default:
        // Make lets through 8, 16 and 32 bits, so this is the 32-bit integer case.
        return AUDIO_S32LSB;
    }
}

// Uses the machine's byte order, unlike SourceFormat, whose wave data is little-endian.
SDL_AudioFormat MixerSdlFormat(const MixerFormat& mixer) {
    if (mixer.isFloat) {
        return AUDIO_F32SYS;
    }
    return mixer.bitsPerSample == 8 ? AUDIO_U8
                                    : (mixer.bitsPerSample == 32 ? AUDIO_S32SYS : AUDIO_S16SYS);
}

// The bytes in the mixer's format, through SDL's audio stream converter; empty on failure.
std::vector<uint8_t> ConvertForMixer(const WaveFormat& format, const std::vector<uint8_t>& bytes,
                                     const MixerFormat& mixer) {
    std::vector<uint8_t> out;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(SourceFormat(format), static_cast<Uint8>(format.channels),
                           static_cast<int>(format.samplesPerSec), MixerSdlFormat(mixer),
                           static_cast<Uint8>(mixer.channels), mixer.samplesPerSec);
    if (stream == nullptr) {
        return out;
    }
    // A partial frame at the end is dropped: with 4-byte frames, 1003 bytes give 1000.
    const size_t usable = bytes.size() - bytes.size() % format.blockAlign;
    constexpr size_t kPiece = 1 << 20;
    bool ok = true;
    for (size_t done = 0; ok && done < usable; done += kPiece) {
        const size_t n = std::min(kPiece, usable - done);
        ok = SDL_AudioStreamPut(stream, bytes.data() + done, static_cast<int>(n)) == 0;
    }
    // The converter holds back some input while it resamples; without the flush the end of the
    // sound would be missing.
    ok = ok && SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        const int available = SDL_AudioStreamAvailable(stream);
        out.resize(static_cast<size_t>(std::max(available, 0)));
        const int got = out.empty() ? 0 : SDL_AudioStreamGet(stream, out.data(), available);
        // Shrinks to what was really delivered, so an error code of -1 ends as an empty result,
        // which callers treat as failure.
        out.resize(static_cast<size_t>(std::max(got, 0)));
    }
    SDL_FreeAudioStream(stream);
    return out;
}

} // namespace

// One play of a buffer on a mixer channel.
struct SoundBuffer::Voice {
    int channel = -1;
    Mix_Chunk* chunk = nullptr;
    // Keeps the converted bytes alive while the channel plays them, even when an Unlock replaces
    // the buffer's copy meanwhile.
    std::shared_ptr<const std::vector<uint8_t>> samples;
    // Filled just for a loop that starts past the beginning; otherwise the chunk points into
    // samples.
    std::vector<uint8_t> rotated;
    uint32_t start = 0;
    bool looping = false;
    // The mixer is given this field's address, so a Voice must stay where it was allocated until
    // its channel has ended.
    MixState state;
};

SoundBuffer::SoundBuffer(std::shared_ptr<Data> data, uint32_t flags)
    : data_(std::move(data)), flags_(flags) {
    // Joins the mixer as it is, which is why the wanted format can be all zeros. The destructor's
    // ReleaseMixer is the counterpart.
    AcquireMixer(0, 0, 0);
}

HResult SoundBuffer::Make(uint32_t flags, uint32_t bytes, const WaveFormat& format,
                          std::unique_ptr<SoundBuffer>* out) {
    const bool integer =
        format.formatTag == kFormatPcm &&
        (format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 32);
    const bool floating = format.formatTag == kFormatIeeeFloat && format.bitsPerSample == 32;
    // The frame size must agree with the other fields: 2 channels of 16 bits need a blockAlign of
    // 4. Later code divides by blockAlign and the sample rate, so neither may be zero.
    if ((!integer && !floating) || format.channels < 1 || format.channels > 8 ||
        format.samplesPerSec < 1 || format.samplesPerSec > 384000 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8) {
        return kBadFormat;
    }
    if (bytes < kBufferMinBytes || bytes > kBufferMaxBytes || bytes < format.blockAlign) {
        return kInvalidArg;
    }
    auto data = std::make_shared<Data>();
    data->format = format;
    data->format.extra.clear();
    data->mixer = CurrentMixerFormat();
    // Silence until the owner writes the sound.
    data->bytes.assign(bytes, format.bitsPerSample == 8 ? uint8_t{0x80} : uint8_t{0});
    std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(std::move(data), flags));
    // Converts the silence at once, so that Play has samples even before the owner's first Unlock.
    // On failure the new buffer is destroyed and gives up its hold on the mixer.
    const HResult result = buffer->Unlock();
    if (Failed(result)) {
        return result;
    }
    *out = std::move(buffer);
    return kOk;
}

std::unique_ptr<SoundBuffer> SoundBuffer::Duplicate() const {
    // The sound is shared, not copied. The duplicate has its own voice and volume, starts at
    // position 0 and counts as not lost.
    std::unique_ptr<SoundBuffer> copy(new SoundBuffer(data_, flags_));
    copy->volume_ = volume_;
    return copy;
}

SoundBuffer::~SoundBuffer() {
    // The voice must end first, because the release may be the last one and close the device.
    EndVoice();
    ReleaseMixer();
}

uint32_t SoundBuffer::Size() const {
    return static_cast<uint32_t>(data_->bytes.size());
}

const WaveFormat& SoundBuffer::Format() const {
    return data_->format;
}

void SoundBuffer::EndVoice() {
    if (voice_ == nullptr) {
        return;
    }
    if (voice_->state.active.load()) {
        // Halting runs the done callbacks; afterwards the mixer no longer touches the voice.
        Mix_HaltChannel(voice_->channel);
    }
    // Frees the chunk's header but not the samples, which the chunk merely borrows; they go with
    // the voice or with their last shared owner.
    Mix_FreeChunk(voice_->chunk);
    voice_.reset();
}

// Goes by whole frames. With a mixer at 44100 Hz, stereo, 16 bits and a buffer at 22050 Hz, mono,
// 8 bits, 176400 mixed bytes are 44100 frames, or 22050 source frames and 22050 bytes.
uint32_t SoundBuffer::SourceBytesFor(uint64_t mixedBytes) const {
    const MixerFormat& mixer = data_->mixer;
    const uint64_t frameBytes = static_cast<uint64_t>(mixer.channels) * (mixer.bitsPerSample / 8);
    if (frameBytes == 0 || mixer.samplesPerSec <= 0) {
        return 0;
    }
    const uint64_t frames = mixedBytes / frameBytes;
    const uint64_t sourceFrames =
        frames * data_->format.samplesPerSec / static_cast<uint64_t>(mixer.samplesPerSec);
    return static_cast<uint32_t>(
        std::min<uint64_t>(sourceFrames * data_->format.blockAlign, UINT32_MAX));
}

// The reverse of SourceBytesFor: with the same formats, position 11025 is 22050 mixer frames, or
// offset 88200. The result is capped at the last whole frame of the converted sound, whose length
// may differ slightly from the computed one.
size_t SoundBuffer::MixedOffsetFor(uint32_t position) const {
    const MixerFormat& mixer = data_->mixer;
    const uint64_t frameBytes = static_cast<uint64_t>(mixer.channels) * (mixer.bitsPerSample / 8);
    const uint64_t sourceFrames = position / data_->format.blockAlign;
    const uint64_t frames = sourceFrames * static_cast<uint64_t>(mixer.samplesPerSec) /
                            std::max<uint32_t>(data_->format.samplesPerSec, 1);
    const size_t size = data_->mixed ? data_->mixed->size() : 0;
    return static_cast<size_t>(std::min<uint64_t>(frames * frameBytes, size - size % frameBytes));
}

HResult SoundBuffer::StartVoice(bool looping) {
    EndVoice();
    std::shared_ptr<const std::vector<uint8_t>> samples = data_->mixed;
    if (samples == nullptr || samples->empty()) {
        return kFail;
    }
    // Picks an idle channel from all of them; a negative result means that each one is busy, and
    // no running sound is cut off for the new one.
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        return kFail;
    }
    auto voice = std::make_unique<Voice>();
    voice->samples = samples;
    voice->start = position_;
    voice->looping = looping;
    size_t offset = MixedOffsetFor(position_);
    if (offset >= samples->size()) {
        offset = 0;
    }
    const uint8_t* begin = samples->data() + offset;
    size_t length = samples->size() - offset;
    // The mixer repeats a chunk from its first byte, so a chunk holding just the tail would loop
    // the tail alone. With 10 bytes and offset 4, the order becomes 4 to 9, then 0 to 3.
    if (looping && offset > 0) {
        // Round and round from the position: the tail first, then the head.
        voice->rotated.assign(samples->begin() + static_cast<std::ptrdiff_t>(offset),
                              samples->end());
        voice->rotated.insert(voice->rotated.end(), samples->begin(),
                              samples->begin() + static_cast<std::ptrdiff_t>(offset));
        begin = voice->rotated.data();
        length = voice->rotated.size();
    }
    if (length > UINT32_MAX) {
        return kOutOfMemory;
    }
    // The chunk stores the pointer without copying, so samples or rotated must outlive it; the
    // Voice holds both.
    voice->chunk = Mix_QuickLoad_RAW(const_cast<Uint8*>(begin), static_cast<Uint32>(length));
    if (voice->chunk == nullptr) {
        return kOutOfMemory;
    }
    Mix_VolumeChunk(voice->chunk, MixerVolume(volume_));
    // Channel and chunk volumes are multiplied. The channel is set to full so that the chunk's
    // volume alone decides, whatever the channel played before.
    Mix_Volume(channel, MIX_MAX_VOLUME);
    voice->channel = channel;
    // Set before playback starts: a very short sound could end at once, and setting the flag later
    // would wipe out VoiceDone's mark and leave the voice active for ever.
    voice->state.active.store(true);
    // Registered for each play, since the mixer drops a channel's effects when it finishes, and
    // before the play starts, so that the first block is counted too.
    if (Mix_RegisterEffect(channel, CountMixed, VoiceDone, &voice->state) == 0) {
        Mix_FreeChunk(voice->chunk);
        return kFail;
    }
    if (Mix_PlayChannel(channel, voice->chunk, looping ? -1 : 0) < 0) {
        // This calls VoiceDone with the address of the voice's state, so it must run while the
        // local voice still exists.
        Mix_UnregisterAllEffects(channel);
        Mix_FreeChunk(voice->chunk);
        return kFail;
    }
    voice_ = std::move(voice);
    return kOk;
}

HResult SoundBuffer::Lock(uint8_t** data, uint32_t* bytes) {
    if (data == nullptr || bytes == nullptr) {
        return kInvalidArg;
    }
    if (lost_) {
        return kBufferLost;
    }
    *data = data_->bytes.data();
    *bytes = Size();
    return kOk;
}

HResult SoundBuffer::Unlock() {
    std::vector<uint8_t> mixed = ConvertForMixer(data_->format, data_->bytes, data_->mixer);
    if (mixed.empty()) {
        return kFail;
    }
    // Puts a new vector in place instead of changing the old one, which a running voice may still
    // be reading. That voice plays the old sound to its end; a failed conversion keeps the former
    // copy.
    data_->mixed = std::make_shared<const std::vector<uint8_t>>(std::move(mixed));
    return kOk;
}

void SoundBuffer::SettleVoice() {
    // EndVoice removes the voice itself, so a voice that is present but inactive has run out on
    // its own, and the position returns to the start.
    if (voice_ != nullptr && !voice_->state.active.load()) {
        // The last play ran to its end.
        EndVoice();
        position_ = 0;
    }
}

// Needs a voice. With size 1000, start 600 and 700 bytes played, a loop is at 1300 % 1000 = 300,
// while a single play stops at 1000 and reports 0.
uint32_t SoundBuffer::PlayingPosition() const {
    const uint64_t played =
        static_cast<uint64_t>(voice_->start) + SourceBytesFor(voice_->state.mixed.load());
    const uint64_t size = std::max<uint32_t>(Size(), 1);
    const uint64_t position = voice_->looping ? played % size : std::min(played, size);
    return position >= Size() ? 0 : static_cast<uint32_t>(position);
}

HResult SoundBuffer::Play(uint32_t flags) {
    if (lost_) {
        return kBufferLost;
    }
    SettleVoice();
    const bool looping = (flags & kPlayLooping) != 0;
    if (voice_ != nullptr) {
        // The mixer fixes the loop count when a channel starts, so a change of looping means
        // starting a new voice from the present position.
        if (voice_->looping == looping) {
            return kOk;
        }
        position_ = PlayingPosition();
    }
    looping_ = looping;
    return StartVoice(looping);
}

HResult SoundBuffer::Stop() {
    SettleVoice();
    if (voice_ != nullptr) {
        // Read before EndVoice, which destroys the count it is worked out from.
        position_ = PlayingPosition();
        EndVoice();
    }
    return kOk;
}

HResult SoundBuffer::SetCurrentPosition(uint32_t position) {
    if (position > Size()) {
        return kInvalidArg;
    }
    SettleVoice();
    const bool playing = voice_ != nullptr;
    EndVoice();
    // Rounded down to a whole frame, so that playback cannot start in the middle of a sample: with
    // 4-byte frames, 10 becomes 8.
    position_ = position - position % data_->format.blockAlign;
    return playing ? StartVoice(looping_) : kOk;
}

HResult SoundBuffer::GetCurrentPosition(uint32_t* position) {
    if (position == nullptr) {
        return kInvalidArg;
    }
    SettleVoice();
    *position = voice_ != nullptr ? PlayingPosition() : position_;
    return kOk;
}

HResult SoundBuffer::GetStatus(uint32_t* status) {
    if (status == nullptr) {
        return kInvalidArg;
    }
    *status = 0;
    // A lost buffer reports that bit alone, without a look at the voice.
    if (lost_) {
        *status = kStatusBufferLost;
        return kOk;
    }
    SettleVoice();
    if (voice_ != nullptr) {
        *status = kStatusPlaying | (voice_->looping ? kStatusLooping : 0);
    }
    return kOk;
}

HResult SoundBuffer::SetVolume(int32_t volume) {
    if ((flags_ & kBufferCtrlVolume) == 0) {
        return kControlUnavailable;
    }
    if (volume < kSilence || volume > 0) {
        return kInvalidArg;
    }
    volume_ = volume;
    // A running sound changes at once; otherwise StartVoice applies the stored volume at the next
    // play.
    if (voice_ != nullptr) {
        Mix_VolumeChunk(voice_->chunk, MixerVolume(volume_));
    }
    return kOk;
}

HResult SoundBuffer::GetVolume(int32_t* volume) {
    if ((flags_ & kBufferCtrlVolume) == 0) {
        return kControlUnavailable;
    }
    if (volume == nullptr) {
        return kInvalidArg;
    }
    *volume = volume_;
    return kOk;
}

HResult SoundBuffer::Restore() {
    if (!lost_) {
        return kOk;
    }
    // With 2 set, two calls return kBufferLost and the third succeeds. A negative count is not
    // lowered, so the buffer stays lost.
    if (failedRestores_ != 0) {
        if (failedRestores_ > 0) {
            --failedRestores_;
        }
        return kBufferLost;
    }
    lost_ = false;
    return kOk;
}

void SoundBuffer::LoseForTest(int failedRestores) {
    EndVoice();
    position_ = 0;
    // The bytes are shared, so duplicates see them cleared too, while the lost mark belongs to
    // this buffer alone.
    std::fill(data_->bytes.begin(), data_->bytes.end(), uint8_t{0});
    lost_ = true;
    failedRestores_ = failedRestores;
}

} // namespace platform::audio
