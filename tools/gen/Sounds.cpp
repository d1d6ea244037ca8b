// Writes the dolphins' sound effects into the program folder: "sound\\dol2.wav" (clicks and a
// rising whistle, the call of a random act and of the bump), "sound\\dol27.wav" (chirping
// whistles, the answer to a stroke) and "sound\\hit.wav" (the thump on the screen), all PCM,
// 22050 Hz, 16-bit mono.
#include "lib/SoundSynth.h"
#include "lib/WavWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

std::vector<float> CallSound() {
    std::vector<float> mix = tools::SynthClicks(kRate, 14, 0.035f, 6000.0f);
    tools::MixInto(mix, tools::SynthWhistle(kRate, 0.7f, 5000.0f, 11000.0f),
                   static_cast<size_t>(0.45f * kRate));
    return mix;
}

std::vector<float> ChirpSound() {
    std::vector<float> mix;
    tools::MixInto(mix, tools::SynthWhistle(kRate, 0.25f, 7000.0f, 12000.0f), 0);
    tools::MixInto(mix, tools::SynthWhistle(kRate, 0.2f, 9000.0f, 6500.0f),
                   static_cast<size_t>(0.3f * kRate));
    tools::MixInto(mix, tools::SynthClicks(kRate, 6, 0.02f, 7000.0f),
                   static_cast<size_t>(0.55f * kRate));
    tools::MixInto(mix, tools::SynthWhistle(kRate, 0.35f, 6000.0f, 13000.0f),
                   static_cast<size_t>(0.7f * kRate));
    return mix;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [content folder]\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/sound/";
    const struct {
        const char* name;
        std::vector<float> samples;
    } sounds[] = {
        {"dol2.wav", CallSound()},
        {"dol27.wav", ChirpSound()},
        {"hit.wav", tools::SynthThump(kRate, 0.4f)},
    };
    for (const auto& sound : sounds) {
        const std::vector<uint8_t> wav =
            tools::PcmWav(1, kRate, 16, tools::Pcm16Bytes(sound.samples));
        if (!tools::WriteBytes(folder + sound.name, wav)) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), sound.name);
            return 1;
        }
    }
    return 0;
}
