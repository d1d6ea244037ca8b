/*
 * Turns WAV files into playable sounds on one audio output and keeps them in a named list. Create
 * has to succeed first, since without an output no sound can be made. A request by name then runs
 * from GetSound, which prefers a listed sound, through CreateSound, which opens the file, to
 * CreateSoundFromWave, which makes the buffers and links the result. Release drops sounds, output
 * and capabilities together; Create and the destructor both run it.
 */
#include "services/sound/SoundDevice.h"

using platform::HResult;
using platform::audio::SoundBuffer;

SoundDevice::~SoundDevice() {
    Release();
}

HResult SoundDevice::Create(platform::Hwnd window, int cooperativeLevel, int channels,
                            int samplesPerSec, int bitsPerSample) {
    Release();
    window_ = window;
    HResult result = platform::audio::SoundOutput::Create(&output_);
    if (platform::Succeeded(result)) {
        result = output_->SetCooperativeLevel(cooperativeLevel);
    }
    if (platform::Succeeded(result)) {
        result = SetPrimaryFormat(channels, samplesPerSec, bitsPerSample);
    }
    // Covers a failure in any step above, the format included, so a half-configured output does
    // not stay behind for HasOutput to report.
    if (platform::Failed(result)) {
        output_.reset();
    }
    return result;
}

HResult SoundDevice::SetPrimaryFormat(int channels, int samplesPerSec, int bitsPerSample) {
    if (output_ == nullptr) {
        return platform::audio::kUninitialized;
    }
    platform::audio::WaveFormat format;
    format.formatTag = platform::audio::kFormatPcm;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = static_cast<uint32_t>(samplesPerSec);
    format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // 16 bits in stereo give 16 / 8 x 2 = 4 bytes per frame; at 22050 frames a second the next
    // line then yields 88200 bytes.
    format.blockAlign = static_cast<uint16_t>(bitsPerSample / 8 * channels);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    const HResult result = output_->SetPrimaryFormat(format);
    if (platform::Failed(result)) {
        return result;
    }
    return output_->GetCaps(&caps_);
}

Sound* SoundDevice::GetSound(const char* name, bool streaming, bool globalFocus) {
    if (output_ == nullptr || name == nullptr) {
        return nullptr;
    }
    // A listed sound wins whatever globalFocus says, so the flags of the request that created it
    // stay in force.
    if (NamedNode* found = Find(name)) {
        return static_cast<Sound*>(found);
    }
    Sound* sound = nullptr;
    CreateSound(name, kSoundFlags | (globalFocus ? kGlobalFocus : 0u), 1, &sound);
    return sound;
}

HResult SoundDevice::CreateSound(const char* name, uint32_t flags, int count, Sound** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (name == nullptr || out == nullptr || count < 1) {
        return platform::kInvalidArg;
    }
    auto wave = std::make_unique<WaveFile>();
    const HResult result = wave->Open(name, WaveFile::kRead);
    if (platform::Failed(result)) {
        return result;
    }
    const HResult created = CreateSoundFromWave(std::move(wave), flags, count, out);
    // The sound is already in the list by now; it needs the name for a later GetSound to find it
    // instead of loading the file again.
    if (platform::Succeeded(created)) {
        (*out)->SetName(name);
    }
    return created;
}

HResult SoundDevice::CreateSoundFromWave(std::unique_ptr<WaveFile> wave, uint32_t flags, int count,
                                         Sound** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (wave == nullptr || wave->Format() == nullptr || out == nullptr || count < 1) {
        return platform::kInvalidArg;
    }
    if (output_ == nullptr) {
        return platform::audio::kUninitialized;
    }
    const uint32_t bytes = wave->Size();
    if (bytes == 0) {
        return platform::kFail;
    }
    std::vector<Sound::BufferPtr> buffers;
    buffers.emplace_back();
    const HResult result = output_->CreateBuffer(flags, bytes, *wave->Format(), &buffers[0]);
    if (platform::Failed(result)) {
        return result;
    }
    for (int i = 1; i < count; ++i) {
        Sound::BufferPtr buffer;
        // With the effects flag each buffer gets memory of its own; otherwise the extra ones are
        // duplicates sharing the samples of buffer 0.
        const HResult made = (flags & platform::audio::kBufferCtrlFx) != 0
                                 ? output_->CreateBuffer(flags, bytes, *wave->Format(), &buffer)
                                 : output_->DuplicateBuffer(*buffers[0], &buffer);
        if (platform::Failed(made)) {
            return made;
        }
        buffers.push_back(std::move(buffer));
    }
    auto* sound = new Sound(std::move(buffers), bytes, std::move(wave), flags);
    PushFront(sound);
    *out = sound;
    return result;
}

void SoundDevice::Release() {
    // Sounds go first, so their buffers are destroyed while the output that made them still
    // exists.
    Clear();
    output_.reset();
    caps_ = platform::audio::OutputCaps();
}
