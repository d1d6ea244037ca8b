#pragma once

#include "platform/audio/SoundOutput.h"
#include "platform/window/Messages.h"
#include "services/sound/Sound.h"
#include "services/storage/NamedList.h"

#include <memory>

// The sound-effect device: the audio output with its primary format, and the list of the
// sounds made on it (it owns them). Without an output (never created, or no audio device on
// the machine) it makes no sounds and nothing calls the output. Main thread only.
class SoundDevice : public NamedList {
public:
    // Creation flags GetSound uses, and the one it adds for global focus.
    static constexpr uint32_t kSoundFlags = 0x101E8;
    static constexpr uint32_t kGlobalFocus = 0x8000;
    // Cooperative level the world asks for.
    static constexpr int kPriorityLevel = 2;

    SoundDevice() = default;
    ~SoundDevice() override;

    // Opens the output for the window with the level and the primary format. kNoDriver
    // without an audio device; a failure leaves the device without an output.
    platform::HResult Create(platform::Hwnd window, int cooperativeLevel, int channels,
                             int samplesPerSec, int bitsPerSample);
    // Sets the PCM output format: block align = bits / 8 x channels, average bytes per second
    // = rate x block align.
    platform::HResult SetPrimaryFormat(int channels, int samplesPerSec, int bitsPerSample);

    // The device's sound of that file name, else a new one from the WAV file; null without an
    // output or when the file gives no sound. Streaming is not offered (the program asks none).
    Sound* GetSound(const char* name, bool streaming, bool globalFocus);
    // A sound of count buffers from the WAV file. kInvalidArg without a name, the open's
    // failure for a file that does not open as WAV.
    platform::HResult CreateSound(const char* name, uint32_t flags, int count, Sound** out);
    // Buffers for the wave's samples, then the sound over them at the front of the list.
    // kFail for a file without samples; kUninitialized without an output.
    platform::HResult CreateSoundFromWave(std::unique_ptr<WaveFile> wave, uint32_t flags, int count,
                                          Sound** out);

    // Destroys every sound and the output.
    void Release();

    bool HasOutput() const { return output_ != nullptr; }
    platform::Hwnd Window() const { return window_; }
    const platform::audio::OutputCaps& Caps() const { return caps_; }

private:
    platform::Hwnd window_ = platform::kNoWindow;
    std::unique_ptr<platform::audio::SoundOutput> output_;
    platform::audio::OutputCaps caps_;
};
