#pragma once

// Motion in the tests: the frame clock stepping exactly 1/64 s, fish skeletons made in code (a
// "Scene_Root" frame, a spine chain "S01" .. "Snn" along -z with optional side frames chained
// between the spine frames, as the generated models have them), and checks of finite values.

#include "models/FrameNode.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "services/core/FrameClock.h"
#include "services/math/Matrix4.h"
#include "services/math/SrtTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace motion_test {

constexpr double kStep = 1.0 / 64.0;
constexpr float kDt = 1.0f / 64.0f;

// The frame clock on a manual source at time 0, whose smoothed delta is exactly 1/64 s from the
// start, and the random generator seeded with 1; the clock goes back to its real source after.
class FixedStepClock {
public:
    FixedStepClock() : scope_(source_) {
        clock_.ReinitialiseForTest();
        clock_.Reset(64.0);
        platform::Srand(1);
    }
    ~FixedStepClock() { clock_.Reset(30.0); }
    FixedStepClock(const FixedStepClock&) = delete;
    FixedStepClock& operator=(const FixedStepClock&) = delete;

    // One frame of 1/64 s.
    void Tick() {
        source_.Advance(kStep);
        clock_.Tick(0.0f);
    }

private:
    platform::ManualTimeSource source_;
    platform::ScopedTimeSource scope_;
    FrameClock& clock_ = FrameClock::Instance();
};

class FixedStepTest : public ::testing::Test {
protected:
    void Tick() { clock_.Tick(); }

    FixedStepClock clock_;
};

inline std::string SpineName(int i) {
    return (i < 10 ? "S0" : "S") + std::to_string(i);
}

// A frame with a local translation, appended as the first child's chain of parent.
inline FrameNode* AddFrame(FrameNodeBase& parent, const std::string& name, const Vector3& at) {
    auto node = std::make_unique<FrameNode>(name);
    Matrix4 local;
    local.SetRow(3, at);
    node->SetLocalMatrix(local);
    FrameNode* added = node.get();
    parent.AddChild(std::move(node));
    return added;
}

// A fish skeleton of the given length: "Scene_Root", "S01" at headZ ahead of the root, then
// spineFrames - 1 equal segments back along -z down to the tail; each segment is split by
// sidesPerSegment side frames "<spine>A", "<spine>B", ... chained between its spine frames.
inline std::unique_ptr<FrameNode> MakeFishTree(int spineFrames, float length, float headZ,
                                               int sidesPerSegment = 0) {
    auto root = std::make_unique<FrameNode>("Scene_Root");
    FrameNode* parent = AddFrame(*root, SpineName(1), Vector3{0.0f, 0.0f, headZ});
    const float segment = spineFrames > 1 ? length / static_cast<float>(spineFrames - 1) : 0.0f;
    const float piece = segment / static_cast<float>(sidesPerSegment + 1);
    for (int s = 2; s <= spineFrames; ++s) {
        const std::string previous = SpineName(s - 1);
        for (int k = 0; k < sidesPerSegment; ++k) {
            parent = AddFrame(*parent, previous + static_cast<char>('A' + k),
                              Vector3{0.0f, 0.0f, -piece});
        }
        parent = AddFrame(*parent, SpineName(s), Vector3{0.0f, 0.0f, -piece});
    }
    return root;
}

inline bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool IsFinite(const Matrix4& m) {
    for (float value : m.m) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

inline bool IsFinite(const SrtTransform& t) {
    return IsFinite(t.scale) && IsFinite(t.translation) && std::isfinite(t.rotation.x) &&
           std::isfinite(t.rotation.y) && std::isfinite(t.rotation.z) &&
           std::isfinite(t.rotation.w);
}

// The matrix turned by yaw about y and then pitched by pitch about its side axis (positive
// pitch lowers the nose), at the translation.
inline Matrix4 Heading(float yaw, float pitch, const Vector3& at = Vector3()) {
    Matrix4 m;
    m.RotateY(yaw, false);
    m.RotateAxis(m.GetRow(0), pitch, false);
    m.SetRow(3, at);
    return m;
}

} // namespace motion_test
