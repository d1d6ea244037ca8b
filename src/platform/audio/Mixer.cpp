/*
 * Counts the users of SDL_mixer's output device and turns decibel volumes into its 0 to 128 scale.
 * The first AcquireMixer opens the device and records the format it really got; later ones just
 * raise the count. The ReleaseMixer that brings the count to zero halts playback, closes the
 * device and clears the format.
 */
#include "platform/audio/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace platform::audio {
namespace {

// Mixing channels for sound buffers; the program plays a handful at once.
constexpr int kMixChannels = 32;
// Output block in sample frames: small enough for prompt effects.
constexpr int kChunkFrames = 1024;

int g_users = 0;
MixerFormat g_format;

} // namespace

HResult AcquireMixer(int samplesPerSec, int channels, int bitsPerSample) {
    if (g_users > 0) {
        ++g_users;
        return kOk;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return kNoDriver;
    }
    const Uint16 format = bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    const int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    // A rate of 0 or less becomes 44100 and the channel count is held to 1 or 2, so a first
    // request of all zeros asks for 44100 Hz, mono, 16 bits.
    if (Mix_OpenAudioDevice(samplesPerSec > 0 ? samplesPerSec : 44100, format,
                            std::clamp(channels, 1, 2), kChunkFrames, nullptr, allowed) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return kNoDriver;
    }
    Mix_AllocateChannels(kMixChannels);
    int rate = 0;
    Uint16 actual = 0;
    int outChannels = 0;
    Mix_QuerySpec(&rate, &actual, &outChannels);
    g_format.samplesPerSec = rate;
    g_format.channels = outChannels;
    g_format.bitsPerSample = SDL_AUDIO_BITSIZE(actual);
    g_format.isFloat = SDL_AUDIO_ISFLOAT(actual);
    g_users = 1;
    return kOk;
}

void ReleaseMixer() {
    if (g_users <= 0) {
        return;
    }
    if (--g_users == 0) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_format = MixerFormat();
    }
}

bool MixerOpen() {
    return g_users > 0;
}

MixerFormat CurrentMixerFormat() {
    return g_format;
}

int MixerVolume(int32_t hundredthsDb) {
    if (hundredthsDb <= kSilence) {
        return 0;
    }
    // Amplitude gain is 10^(dB/20): -600 gives -6 dB, a gain of about 0.501 and a volume of 64.
    const double db = std::min(hundredthsDb, 0) / 100.0;
    const double gain = std::pow(10.0, db / 20.0);
    return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

} // namespace platform::audio
