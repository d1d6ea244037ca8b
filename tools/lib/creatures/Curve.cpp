/*
 * Evaluates curves through keys by cubic Hermite interpolation, with one slope per key computed
 * once at construction and read on each call. SmoothStep and SignedPow are free helpers that share
 * no state with it.
 */
#include "lib/creatures/Curve.h"

#include <algorithm>
#include <cmath>

namespace tools::creatures {

Curve::Curve(std::initializer_list<Key> keys) : keys_(keys) {
    const size_t n = keys_.size();
    slopes_.assign(n, 0.0f);
    // With one key the slopes are never read, since a call then returns that key's y for x on
    // either side.
    if (n < 2) {
        return;
    }
    std::vector<float> secants(n - 1, 0.0f);
    for (size_t i = 0; i + 1 < n; ++i) {
        const float dx = keys_[i + 1].x - keys_[i].x;
        // Keys sharing an x get a zero secant instead of a division by zero.
        secants[i] = dx > 0.0f ? (keys_[i + 1].y - keys_[i].y) / dx : 0.0f;
    }
    slopes_[0] = secants[0];
    slopes_[n - 1] = secants[n - 2];
    for (size_t i = 1; i + 1 < n; ++i) {
        // Fritsch-Carlson: a flat slope at extrema, the harmonic mean elsewhere.
        const float a = secants[i - 1];
        const float b = secants[i];
        // Secants 1 and 3 give 2 * 3 / 4 = 1.5, nearer the gentler one, which prevents overshoot.
        // The zero case also keeps a + b from being zero.
        slopes_[i] = a * b <= 0.0f ? 0.0f : 2.0f * a * b / (a + b);
    }
}

float Curve::operator()(float x) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    if (x <= keys_.front().x) {
        return keys_.front().y;
    }
    if (x >= keys_.back().x) {
        return keys_.back().y;
    }
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), x,
                                       [](float value, const Key& key) { return value < key.x; });
    // x lies strictly between the end keys here, so both i and i + 1 are valid, and h is positive
    // even among duplicate keys.
    const size_t i = static_cast<size_t>(next - keys_.begin()) - 1;
    const Key& a = keys_[i];
    const Key& b = keys_[i + 1];
    const float h = b.x - a.x;
    const float s = (x - a.x) / h;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.y + (s3 - 2.0f * s2 + s) * h * slopes_[i] +
           (-2.0f * s3 + 3.0f * s2) * b.y + (s3 - s2) * h * slopes_[i + 1];
}

float SmoothStep(float edge0, float edge1, float x) {
    // Equal edges make a hard step, with x on the edge giving 1.
    if (edge1 == edge0) {
        return x < edge0 ? 0.0f : 1.0f;
    }
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float SignedPow(float a, float p) {
    // The power is taken of the magnitude because std::pow of a negative base with a fractional
    // exponent is NaN; a = -0.25 with p = 0.5 gives -0.5.
    const float magnitude = std::pow(std::fabs(a), p);
    return a < 0.0f ? -magnitude : magnitude;
}

} // namespace tools::creatures
