#pragma once

#include "models/DeformerControl.h"

#include <cstdint>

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

private:
    MorphRecord record_;
};
