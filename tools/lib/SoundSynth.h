#pragma once

#include <cstddef>
#include <vector>

namespace tools {

// Procedural sound pieces as mono float samples in [-1, 1] at the given rate. Every piece starts
// and ends at silence, so pieces can be mixed or joined without clicks of their own.

// A train of short clicks (decaying bursts at a high pitch), count clicks spaced interval seconds.
std::vector<float> SynthClicks(int rate, int count, float interval, float pitch);
// A whistle sweeping from startHz to endHz with a vibrato, over seconds.
std::vector<float> SynthWhistle(int rate, float seconds, float startHz, float endHz);
// A low thump: a falling sine under an exponential decay.
std::vector<float> SynthThump(int rate, float seconds);
// A plain tone with short fades, for test tracks.
std::vector<float> SynthTone(int rate, float seconds, float hz, float gain);

// Adds piece into mix starting at sample offset, growing mix as needed.
void MixInto(std::vector<float>& mix, const std::vector<float>& piece, std::size_t offset);

} // namespace tools
