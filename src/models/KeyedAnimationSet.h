#pragma once

#include "models/AnimationSet.h"
#include "platform/base/Result.h"

#include <cstddef>
#include <map>
#include <string>

namespace platform::gfx {
class Device;
}

// An animation set of one channel, "Scene_Root", built at run time from keys: transforms at
// times in seconds. Paths that behaviours and events make are such sets.
class KeyedAnimationSet : public AnimationSet {
public:
    // The name of the one channel.
    static const char* const kChannelName;

    // 1.
    int AnimationCount() const override { return 1; }
    // 0 for "Scene_Root", -1 for every other name.
    int AnimationIndex(const std::string& frameName) const override;
    // For channel 0 of a set with keys: the interpolated transform at the time, and true.
    // Otherwise false with out untouched.
    bool Sample(SrtTransform& out, int channel, double seconds) const override;
    // The time of the last key; -1 for a set without keys.
    double Period() const override;

    // Inserts a key, or overwrites the key that has exactly this time.
    void SetKey(double time, const SrtTransform& transform);
    // Overwrites the key that has exactly this time; does nothing when there is none.
    void ReplaceKey(double time, const SrtTransform& transform);
    // Removes every key.
    void Clear() { keys_.clear(); }

    // The transform at time t: the identity without keys; the first key at or before its time;
    // the last key after its time; between two keys their blend (scale and translation
    // linearly, rotation by slerp). Always true.
    bool Interpolate(SrtTransform& out, double t) const;

    // For a set with keys: an axis gizmo 4 long and 0.1 thick at the first key; then, for each
    // later key, ten gizmos 1 long at tenths of the way from the key before it, and one 4 long
    // at the key itself. Nothing for a set without keys. The first failed draw's result, else
    // kOk.
    platform::HResult DebugDraw(platform::gfx::Device* device) const;

    std::size_t KeyCount() const { return keys_.size(); }
    const std::map<double, SrtTransform>& Keys() const { return keys_; }

private:
    std::map<double, SrtTransform> keys_;
};
