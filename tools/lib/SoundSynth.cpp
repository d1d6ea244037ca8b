/*
 * Builds mono float sounds from sines and mixes them. Each generator turns its times into sample
 * counts at the given rate, fills a zeroed buffer and returns it; whistle, thump and tone finish
 * through ApplyFades, while clicks rely on their own decay. MixInto then sums finished pieces into
 * a longer buffer. No state is kept between calls.
 */
#include "lib/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

constexpr float kTwoPi = 6.2831853f;

// Raised-cosine fade over the first and last fadeSamples samples.
void ApplyFades(std::vector<float>& samples, size_t fadeSamples) {
    const size_t n = samples.size();
    // Capping at half the length keeps the two fades apart: 5 samples with a fade of 10 get 2
    // faded at each end and the middle one stays as it is. With fewer than 2 samples the loop
    // never runs.
    fadeSamples = std::min(fadeSamples, n / 2);
    for (size_t i = 0; i < fadeSamples; ++i) {
        const float w = 0.5f - 0.5f * std::cos(kTwoPi * 0.5f * static_cast<float>(i) /
                                               static_cast<float>(fadeSamples));
        samples[i] *= w;
        samples[n - 1 - i] *= w;
    }
}

} // namespace

std::vector<float> SynthClicks(int rate, int count, float interval, float pitch) {
    const size_t spacing = static_cast<size_t>(interval * static_cast<float>(rate));
    const size_t clickLength = static_cast<size_t>(0.004f * static_cast<float>(rate));
    // At rate 8000, interval 0.5 and count 3 this is 3 * 4000 + 32 + 1 = 12033 samples. The extra
    // length holds the last click even when the spacing is shorter than a click, and the final
    // sample stays zero.
    std::vector<float> out(spacing * static_cast<size_t>(count) + clickLength + 1, 0.0f);
    for (int c = 0; c < count; ++c) {
        const size_t start = spacing * static_cast<size_t>(c);
        for (size_t i = 0; i < clickLength; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(rate);
            const float envelope = std::exp(-t * 1500.0f);
            // Adding instead of assigning lets clicks overlap when the spacing is shorter than a
            // click.
            out[start + i] += 0.8f * envelope * std::sin(kTwoPi * pitch * t);
        }
    }
    return out;
}

std::vector<float> SynthWhistle(int rate, float seconds, float startHz, float endHz) {
    const size_t n = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<float> out(n, 0.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // The squared u makes the sweep start slowly: from 1000 to 2000 Hz, the halfway point is
        // at 1250 Hz, before the vibrato of up to 120 Hz either way.
        const float hz = startHz + (endHz - startHz) * u * u + 120.0f * std::sin(kTwoPi * 7.0f * t);
        // The frequency changes per sample, so phase is accumulated; computing it as hz * t would
        // bend the pitch.
        phase += kTwoPi * hz / static_cast<float>(rate);
        if (phase > kTwoPi) {
            phase -= kTwoPi;
        }
        out[i] = 0.5f * std::sin(phase);
    }
    ApplyFades(out, static_cast<size_t>(0.03f * static_cast<float>(rate)));
    return out;
}

std::vector<float> SynthThump(int rate, float seconds) {
    const size_t n = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<float> out(n, 0.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // The pitch falls from 120 Hz towards 40 Hz; after 0.05 s it is about 69 Hz.
        const float hz = 40.0f + 80.0f * std::exp(-t * 20.0f);
        phase += kTwoPi * hz / static_cast<float>(rate);
        out[i] = 0.9f * std::exp(-t * 9.0f) * std::sin(phase);
    }
    ApplyFades(out, static_cast<size_t>(0.002f * static_cast<float>(rate)));
    return out;
}

std::vector<float> SynthTone(int rate, float seconds, float hz, float gain) {
    const size_t n = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<float> out(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        out[i] = gain * std::sin(kTwoPi * hz * t);
    }
    ApplyFades(out, static_cast<size_t>(0.01f * static_cast<float>(rate)));
    return out;
}

void MixInto(std::vector<float>& mix, const std::vector<float>& piece, size_t offset) {
    // Only grows: a piece of 50 at offset 80 extends a mix of 100 to 130. Sums are not clamped
    // here.
    if (mix.size() < offset + piece.size()) {
        mix.resize(offset + piece.size(), 0.0f);
    }
    for (size_t i = 0; i < piece.size(); ++i) {
        mix[offset + i] += piece[i];
    }
}

} // namespace tools
