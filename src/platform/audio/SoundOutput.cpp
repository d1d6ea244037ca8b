/*
 * Makes sound buffers that play through a mixer built on SDL. An object goes through a fixed
 * order: creation starts SDL's audio subsystem, setting the primary format takes a hold on the
 * mixer, and only then do the capability query and the buffer calls stop answering kUninitialized.
 * mixerHeld_ records that hold, so the destructor gives back just what was taken.
 */
#include "platform/audio/SoundOutput.h"

#include "platform/audio/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace platform::audio {

HResult SoundOutput::Create(std::unique_ptr<SoundOutput>* out) {
    if (out == nullptr) {
        return kInvalidArg;
    }
    out->reset();
    // Only asks whether the machine has an audio driver; the device opens with the format.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return kNoDriver;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    out->reset(new SoundOutput());
    return kOk;
}

SoundOutput::~SoundOutput() {
    if (mixerHeld_) {
        ReleaseMixer();
    }
    // Balances the SDL_InitSubSystem of Create. It comes after ReleaseMixer, so the mixer is given
    // up while the audio subsystem still runs.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

HResult SoundOutput::SetCooperativeLevel(int level) {
    level_ = level;
    return kOk;
}

HResult SoundOutput::SetPrimaryFormat(const WaveFormat& format) {
    if (format.formatTag != kFormatPcm || format.channels == 0 || format.samplesPerSec == 0 ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
        return kBadFormat;
    }
    // One object holds the mixer at most once, which keeps acquire and release paired. A second
    // call succeeds without applying its format, so read the real one through GetCaps.
    if (mixerHeld_) {
        return kOk;
    }
    const HResult result =
        AcquireMixer(static_cast<int>(format.samplesPerSec), format.channels, format.bitsPerSample);
    mixerHeld_ = Succeeded(result);
    return result;
}

HResult SoundOutput::GetCaps(OutputCaps* caps) const {
    if (caps == nullptr) {
        return kInvalidArg;
    }
    if (!mixerHeld_) {
        return kUninitialized;
    }
    const MixerFormat format = CurrentMixerFormat();
    caps->samplesPerSec = static_cast<uint32_t>(format.samplesPerSec);
    caps->channels = static_cast<uint32_t>(format.channels);
    caps->bitsPerSample = static_cast<uint32_t>(format.bitsPerSample);
    // An argument of -1 makes SDL_mixer report the number of channels without changing it.
    caps->mixChannels = static_cast<uint32_t>(Mix_AllocateChannels(-1));
    return kOk;
}

HResult SoundOutput::CreateBuffer(uint32_t flags, uint32_t bytes, const WaveFormat& format,
                                  std::unique_ptr<SoundBuffer>* out) {
    if (out == nullptr) {
        return kInvalidArg;
    }
    out->reset();
    if (!mixerHeld_) {
        return kUninitialized;
    }
    return SoundBuffer::Make(flags, bytes, format, out);
}

HResult SoundOutput::DuplicateBuffer(const SoundBuffer& original,
                                     std::unique_ptr<SoundBuffer>* out) {
    if (out == nullptr) {
        return kInvalidArg;
    }
    if (!mixerHeld_) {
        out->reset();
        return kUninitialized;
    }
    *out = original.Duplicate();
    return kOk;
}

} // namespace platform::audio
