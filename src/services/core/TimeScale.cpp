/*
 * Maps slider positions to seconds through a table of bends, linear between neighbours, and splits
 * seconds into clock text.
 */
#include "services/core/TimeScale.h"

#include <cstdio>

namespace {

struct ScalePoint {
    float position;
    float seconds;
};

// The bends of the scale above its first minute.
constexpr ScalePoint kScale[] = {{60.0f, 60.0f},     {84.0f, 300.0f},    {99.0f, 600.0f},
                                 {139.0f, 1800.0f},  {169.0f, 3600.0f},  {193.0f, 10800.0f},
                                 {205.0f, 18000.0f}, {219.0f, 43200.0f}, {231.0f, 86400.0f}};
constexpr int kLastPosition = 231;

} // namespace

float SliderPositionToSeconds(float position, float base) {
    const float p = position + base;
    // Up to the first bend a step is a second, so a negative p comes back negative.
    if (p <= kScale[0].position) {
        return p;
    }
    for (size_t i = 1; i < sizeof(kScale) / sizeof(kScale[0]); ++i) {
        const ScalePoint& low = kScale[i - 1];
        const ScalePoint& high = kScale[i];
        if (p <= high.position) {
            // For p = 72, between 60 and 84, t is 0.5 and the result is 60 + 0.5 * 240 = 180
            // seconds.
            const float t = (p - low.position) / (high.position - low.position);
            return low.seconds + t * (high.seconds - low.seconds);
        }
    }
    // Reached for p above 231, and for a NaN, which fails each comparison before.
    return kScale[sizeof(kScale) / sizeof(kScale[0]) - 1].seconds;
}

int ReverseSliderPosition(int p) {
    return kLastPosition - p;
}

std::string FormatDuration(int seconds, bool shortForm) {
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 % 60;
    const int rest = seconds % 60;
    char text[32] = {};
    if (shortForm && hours == 0) {
        std::snprintf(text, sizeof(text), "%02d:%02d", minutes, rest);
    } else {
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hours, minutes, rest);
    }
    return text;
}
