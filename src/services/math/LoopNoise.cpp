#include "services/math/LoopNoise.h"

#include "services/core/FrameClock.h"
#include "services/math/Noise.h"

#include <cmath>

namespace {

// The lookup position of a phase and frequency at the clock's time: the start sample (already
// reduced modulo the loop length) and the fraction toward the next.
struct LoopPosition {
    int index = 0;
    float fraction = 0.0f;
};

LoopPosition PositionAt(uint8_t phase, float frequency) {
    const double c =
        static_cast<double>(frequency) * FrameClock::Instance().Time() + static_cast<double>(phase);
    const double whole = std::trunc(c);
    LoopPosition position;
    // fmod keeps the sign of c: a negative time (a clock moved back by a test) still lands on a
    // sample of the loop.
    int index = static_cast<int>(std::fmod(whole, static_cast<double>(kNoiseLoopSamples)));
    if (index < 0) {
        index += kNoiseLoopSamples;
    }
    position.index = index;
    position.fraction = static_cast<float>(c - whole);
    return position;
}

float Blend(const NoiseLoop& loop, const LoopPosition& position) {
    const float first = loop.Sample(position.index);
    const float next = loop.Sample((position.index + 1) % kNoiseLoopSamples);
    return first + position.fraction * (next - first);
}

} // namespace

float SampleLoopNoise(uint8_t phase, float frequency) {
    return Blend(g_noiseLoops[0], PositionAt(phase, frequency));
}

Vector3 SampleLoopNoiseVec3(uint8_t phase, float frequency) {
    const LoopPosition position = PositionAt(phase, frequency);
    Vector3 result;
    result.x = Blend(g_noiseLoops[0], position);
    result.y = Blend(g_noiseLoops[1], position);
    result.z = Blend(g_noiseLoops[2], position);
    return result;
}
