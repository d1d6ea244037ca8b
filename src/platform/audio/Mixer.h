#pragma once

#include "platform/audio/AudioTypes.h"

namespace platform::audio {

// The one audio mixer of the process, shared by sound buffers and music. It opens the sound
// device on the first successful Acquire and closes it after the last Release. The output
// format is fixed by the first opener; later requests join the open mixer as it is.
// Main thread only.

// Opens the mixer (or joins it) with the wanted output format. kOk, or kNoDriver when there is
// no usable audio device (or the mixer cannot open it). Each success needs one ReleaseMixer.
HResult AcquireMixer(int samplesPerSec, int channels, int bitsPerSample);
void ReleaseMixer();
bool MixerOpen();

// The format the mixer really runs at; all zero while closed.
struct MixerFormat {
    int samplesPerSec = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
};
MixerFormat CurrentMixerFormat();

// The mixer's volume (0 silent to 128 full) for a volume in hundredths of a decibel; values
// above 0 count as 0 dB, values at or below kSilence are silent.
int MixerVolume(int32_t hundredthsDb);

} // namespace platform::audio
