#pragma once

#include "models/DeformerControl.h"

#include "services/math/Vector3.h"

#include <cstdint>
#include <vector>

// The record of a keyframe morph (40 bytes, the MorphControl template): key shapes played at
// fFreq cycles a second, optionally back and forth, optionally pausing on one segment.
struct MorphRecord {
    float fFreq = 1.0f;
    uint32_t dwStopPoint = 0; // 1-based segment that pauses; 0 none.
    float fStopTime = 0.0f;
    // [0] the timing must be rebuilt, [1] back and forth; [2] and [3] unused.
    uint8_t bBool[4] = {1, 0, 0, 0};
    uint32_t reserve[6] = {};
};
static_assert(sizeof(MorphRecord) == 40, "the MorphControl template's 40 bytes");

class MorphControl : public DeformerControl {
public:
    int GetDeformerType() const override { return kMorph; }
    // A morph has no lengths: nothing changes.
    void Scale(float factor) override {}
    // 40 bytes of a MorphControl object.
    bool Load(XFileData& object) override;
    Record SavedRecord() const override;

    MorphRecord& Parameters() { return record_; }
    const MorphRecord& Parameters() const { return record_; }

    // The key shapes a morph plays, and where it is, kept with the control (so clones that share
    // the control play in step).
    struct Timing {
        int keyCount = 0;
        std::vector<std::vector<Vector3>> keyShapes;
        std::vector<float> segmentTimes; // seconds
        float cycle = 0.0f;
        float fraction = 0.0f;
        int currentKey = 0;
        int nextKey = 0;
    };

    // n key shapes from a chain of n lists of equal length one after another: key i is
    // chain[i m .. i m + m - 1] with m = chain length / n; the timing is to be rebuilt.
    void SetKeyShapes(int keyCount, const std::vector<Vector3>& chain);
    Timing& State() { return timing_; }
    const Timing& State() const { return timing_; }

private:
    MorphRecord record_;
    Timing timing_;
};
