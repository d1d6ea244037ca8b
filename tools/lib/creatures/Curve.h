#pragma once

#include <initializer_list>
#include <vector>

namespace tools::creatures {

// A smooth curve through keys (x ascending): monotone cubic interpolation, so it never
// overshoots its keys; constant beyond the first and the last key.
class Curve {
public:
    struct Key {
        float x = 0.0f;
        float y = 0.0f;
    };

    Curve() = default;
    Curve(std::initializer_list<Key> keys);
    explicit Curve(float constant) : Curve({{0.0f, constant}}) {}

    float operator()(float x) const;
    bool empty() const { return keys_.empty(); }

private:
    std::vector<Key> keys_;
    std::vector<float> slopes_;
};

// Smoothstep between edge0 and edge1 (0 below, 1 above).
float SmoothStep(float edge0, float edge1, float x);
// sign(a) |a|^p.
float SignedPow(float a, float p);

} // namespace tools::creatures
