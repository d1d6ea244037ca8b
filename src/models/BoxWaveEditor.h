#pragma once

#include "models/BoxManipulator.h"

struct BoxWaveRecord;

// The box editor bound to a box-wave control's record: its corners show the record's box, sheared
// by fSecondRatio and narrowed along the wave axis at the end the falloff fades to, and corners a
// tool has moved give the record back (RecomputeBoxWave). Every BoxWaveControl owns one; the
// running screensaver only keeps it in step with the record.
class BoxWaveEditor : public BoxManipulator {
public:
    // Bound to a record that outlives the editor (its control's own).
    explicit BoxWaveEditor(BoxWaveRecord* record) : record_(record) {}

    // Sets the identity world transform, then draws the corner box. 0.
    platform::HResult Draw(platform::gfx::Device* device) override;

    // Copies the record into the bound record when they differ, then sets the corners from it.
    void SetFromBoxWave(const BoxWaveRecord& record);
    // The bound record from the corners: min and max = their bounds; fFalloffRatio = 2 x (corner
    // 7 - its neighbour across the falloff axis) along the wave axis / the wave extent, clamped to
    // -1 .. 1 (0 for a flat wave extent); fSecondRatio = (corner 7 - its neighbour across the main
    // axis) along the falloff axis / the previous fMainLength (kept for a main length of 0); then
    // the axes are resolved and the lengths measured again.
    void RecomputeBoxWave();

    const BoxWaveRecord* Record() const { return record_; }

private:
    BoxWaveRecord* record_;
};
