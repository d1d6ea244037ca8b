/*
 * Stores transforms in a map ordered by time and blends between neighbours on request. Sample is
 * the guarded way in for animation playback and passes on to Interpolate, which DebugDraw also
 * uses to trace the path between keys. Because the map keeps times sorted and distinct, the last
 * entry gives the period and no two neighbours are zero seconds apart.
 */
#include "models/KeyedAnimationSet.h"

#include "models/DebugDraw.h"
#include "services/math/Matrix4.h"

#include <iterator>

const char* const KeyedAnimationSet::kChannelName = "Scene_Root";

namespace {
constexpr float kKeyGizmoLength = 4.0f;
constexpr float kStepGizmoLength = 1.0f;
constexpr float kGizmoThickness = 0.1f;
constexpr int kStepsBetweenKeys = 10;
constexpr double kStepFraction = 0.1;

platform::HResult DrawGizmoAt(platform::gfx::Device* device, const SrtTransform& transform,
                              float length) {
    Matrix4 matrix;
    transform.ToMatrix(matrix);
    return DrawAxisGizmo(device, matrix, length, kGizmoThickness);
}
} // namespace

int KeyedAnimationSet::AnimationIndex(const std::string& frameName) const {
    return frameName == kChannelName ? 0 : -1;
}

bool KeyedAnimationSet::Sample(SrtTransform& out, int channel, double seconds) const {
    // The empty case must be caught here, since Interpolate would overwrite out with the identity
    // and report success.
    if (channel != 0 || keys_.empty()) {
        return false;
    }
    return Interpolate(out, seconds);
}

double KeyedAnimationSet::Period() const {
    return keys_.empty() ? -1.0 : keys_.rbegin()->first;
}

void KeyedAnimationSet::SetKey(double time, const SrtTransform& transform) {
    keys_[time] = transform;
}

void KeyedAnimationSet::ReplaceKey(double time, const SrtTransform& transform) {
    const auto found = keys_.find(time);
    if (found != keys_.end()) {
        found->second = transform;
    }
}

bool KeyedAnimationSet::Interpolate(SrtTransform& out, double t) const {
    if (keys_.empty()) {
        out = SrtTransform();
        return true;
    }
    const auto next = keys_.lower_bound(t);
    if (next == keys_.end()) {
        out = keys_.rbegin()->second;
        return true;
    }
    // Besides holding the first key for earlier times, this keeps std::prev below from stepping
    // back past the beginning.
    if (next->first == t || next == keys_.begin()) {
        out = next->second;
        return true;
    }
    const auto previous = std::prev(next);
    // For keys at 2 s and 6 s, t = 3 gives a fraction of 0.25.
    const double fraction = (t - previous->first) / (next->first - previous->first);
    out.Interpolate(previous->second, next->second, static_cast<float>(fraction));
    return true;
}

platform::HResult KeyedAnimationSet::DebugDraw(platform::gfx::Device* device) const {
    if (keys_.empty()) {
        return platform::kOk;
    }
    platform::HResult result = platform::kOk;
    // Remembers the first negative result while the remaining gizmos are still drawn.
    const auto keep = [&result](platform::HResult drawn) {
        if (result == platform::kOk && drawn < 0) {
            result = drawn;
        }
    };
    auto previous = keys_.begin();
    keep(DrawGizmoAt(device, previous->second, kKeyGizmoLength));
    // previous must take the old key before key advances, so the two stay neighbours.
    for (auto key = std::next(previous); key != keys_.end(); previous = key, ++key) {
        const double span = key->first - previous->first;
        for (int i = 0; i < kStepsBetweenKeys; ++i) {
            SrtTransform step;
            // Step 0 falls on the previous key itself; for keys at 2 s and 4 s the steps are at
            // 2.0, 2.2 and so on up to 3.8.
            Interpolate(step, previous->first + i * span * kStepFraction);
            keep(DrawGizmoAt(device, step, kStepGizmoLength));
        }
        keep(DrawGizmoAt(device, key->second, kKeyGizmoLength));
    }
    return result;
}
