#pragma once

// Animation in the tests: the frame clock on a manual time source with a seeded generator, and
// animation sets whose every channel holds one constant transform, so a blend shows which sets
// took part and by how much.

#include "models/AnimationSet.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "services/core/FrameClock.h"
#include "services/core/Handles.h"
#include "services/math/Matrix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace anim_test {

// Channels by name, each the same constant transform, and a period.
class ConstantSet : public AnimationSet {
public:
    ConstantSet(std::vector<std::string> channels, double period, const SrtTransform& value)
        : channels_(std::move(channels)), period_(period), value_(value) {}

    int AnimationCount() const override { return static_cast<int>(channels_.size()); }
    int AnimationIndex(const std::string& frameName) const override {
        const auto found = std::find(channels_.begin(), channels_.end(), frameName);
        return found == channels_.end() ? -1 : static_cast<int>(found - channels_.begin());
    }
    bool Sample(SrtTransform& out, int channel, double seconds) const override {
        if (channel < 0 || channel >= AnimationCount()) {
            return false;
        }
        out = value_;
        return true;
    }
    double Period() const override { return period_; }

private:
    std::vector<std::string> channels_;
    double period_ = 1.0;
    SrtTransform value_;
};

// A transform that only moves.
inline SrtTransform Moved(float x, float y = 0.0f, float z = 0.0f) {
    SrtTransform t;
    t.translation = Vector3{x, y, z};
    return t;
}

inline SharedHandle<AnimationSet> MakeSet(std::vector<std::string> channels, double period,
                                          const SrtTransform& value) {
    return SharedHandle<AnimationSet>(new ConstantSet(std::move(channels), period, value));
}

// The translation in a matrix.
inline Vector3 TranslationOf(const Matrix4& m) {
    return m.GetRow(3);
}

// The frame clock at time 0 on a manual source that moves only when Step says, and the random
// generator seeded with 1.
class ManualClockTest : public ::testing::Test {
protected:
    ManualClockTest() : scope_(source_) {}
    void SetUp() override {
        clock_.ReinitialiseForTest();
        platform::Srand(1);
    }
    void TearDown() override { clock_.Reset(30.0); }

    // Moves the source on by seconds and ticks the clock.
    void Step(double seconds) {
        source_.Advance(seconds);
        clock_.Tick(0.0f);
    }
    double Now() const { return clock_.Time(); }

    platform::ManualTimeSource source_;
    platform::ScopedTimeSource scope_;
    FrameClock& clock_ = FrameClock::Instance();
};

} // namespace anim_test
