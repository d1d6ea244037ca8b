/*
 * Turns a plan's profile curves into a surface that can be sampled at any t and angle. Sampling
 * goes through RingAt, which scales the curves at t into one cross-section; Point takes a position
 * on that ring, and Normal and AngleAtHeight work numerically from Point. The object keeps its own
 * copy of the plan and caches nothing, so calls may come in any order.
 */
#include "lib/creatures/BodySurface.h"

#include <algorithm>
#include <cmath>

namespace tools::creatures {

namespace {
constexpr float kPi = 3.14159265f;

// A quarter circle from 0 at the tip to 1 at the rounding's end.
float Rounding(float distance, float extent) {
    if (extent <= 0.0f || distance >= extent) {
        return 1.0f;
    }
    const float s = 1.0f - std::max(distance, 0.0f) / extent;
    return std::sqrt(std::max(0.0f, 1.0f - s * s));
}
} // namespace

BodySurface::BodySurface(const BodyPlan& plan, float length) : plan_(plan), length_(length) {}

Vector3 BodySurface::Model(const Vector3& p) const {
    return {p.x * length_, p.y * length_, Z(p.z)};
}

Ring BodySurface::RingAt(float t) const {
    const float round = Rounding(t, plan_.snoutRound) * Rounding(plan_.end - t, plan_.tailRound);
    Ring ring;
    ring.centre = {0.0f, plan_.centre(t) * length_, Z(t)};
    // Rounding gives 0 at a rounded tip, so the floor keeps the ring from shrinking to a point
    // there.
    ring.halfSide = std::max(plan_.halfWidth(t) * round, 1e-4f) * length_;
    ring.halfUp = std::max(plan_.upper(t) * round, 1e-4f) * length_;
    ring.halfDown = std::max(plan_.lower(t) * round, 1e-4f) * length_;
    ring.exponent = plan_.exponent(t);
    ring.along = t;
    return ring;
}

Vector3 BodySurface::Point(float t, float angle) const {
    return RingAt(t).Point(angle);
}

Vector3 BodySurface::Normal(float t, float angle) const {
    const float dt = 0.002f;
    const float da = 0.01f;
    const float t0 = std::clamp(t - dt, 0.0f, plan_.end);
    const float t1 = std::clamp(t + dt, 0.0f, plan_.end);
    const Vector3 alongT = Point(t1, angle) - Point(t0, angle);
    const Vector3 around = Point(t, angle + da) - Point(t, angle - da);
    // On the right flank alongT runs toward -z and around toward +y, so this order gives +x,
    // outward; swapping the operands would turn the normals inward.
    Vector3 n = Cross(alongT, around);
    if (n.LengthSquared() < 1e-12f) {
        // At a tip the surface turns to face along the body.
        n = {0.0f, 0.0f, t < plan_.end * 0.5f ? 1.0f : -1.0f};
    }
    n.Normalize();
    return n;
}

float BodySurface::AngleAtHeight(float t, float y) const {
    float lo = -kPi * 0.5f;
    float hi = kPi * 0.5f;
    // Bisection, which relies on y rising with the angle; a height beyond the ring ends at the
    // belly or the back.
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (Point(t, mid).y < y) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5f * (lo + hi);
}

std::vector<float> BodySurface::Stations() const {
    // Denser at both ends, where the snout and the tail stock curve most.
    std::vector<float> stations;
    const int n = std::max(plan_.stations, 4);
    for (int j = 1; j + 1 < n; ++j) {
        const float s = static_cast<float>(j) / static_cast<float>(n - 1);
        // The slope is 1 - 0.7 cos(2 pi s), 0.3 at the ends and 1.7 midway, so the stations keep
        // ascending.
        const float f = s - 0.7f * std::sin(2.0f * kPi * s) / (2.0f * kPi);
        stations.push_back(plan_.end * f);
    }
    return stations;
}

} // namespace tools::creatures
