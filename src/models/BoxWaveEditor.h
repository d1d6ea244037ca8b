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

    // Presses and releases as the box editor takes them; a move drags keeping the box a box
    // wave's (DragKeepingShape) and, when it moved corners, gives the record back
    // (RecomputeBoxWave).
    bool HandleMouse(const EditorMouseEvent& event) override;
    // Sets the identity world transform, then draws the corner box (and the handles of a picked
    // corner). 0.
    platform::HResult Draw(platform::gfx::Device* device) override;

    // A drag of the picked corner by the record's axes (M, F, W: main, falloff, wave), the
    // handles following it: along M the picked corner's face across M moves; along F, with Shift
    // held (the window layer's key state), the corners on the picked corner's side of M move
    // (shearing the box), without Shift those on its side of F; along W the corners on the picked
    // corner's side of F move, by +delta on its side of W and by -delta on the other, so the wave
    // extent there grows or shrinks symmetrically. Whether anything moved (nothing does along an
    // axis that is none of the record's).
    bool DragKeepingShape(const EditorMouseEvent& event);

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
