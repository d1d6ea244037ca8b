#pragma once

#include "models/BoxWaveEditor.h"
#include "models/DeformerControl.h"
#include "services/math/Vector3.h"

#include <cstdint>

// The record of a box wave (60 bytes, the BoxWaveControl template): a wave that runs along the
// main axis of a box around a fin and moves the vertices along the wave axis, faded along the
// falloff axis. Axes are 0 x, 1 y, 2 z; 3 lets ResolveAxes choose.
struct BoxWaveRecord {
    float fSecondRatio = 0.0f;
    float fFalloffRatio = 0.0f;
    float fMainLength = -1.0f;
    float fWaveSize = 0.0f;
    float fSpeed = 14.0f;
    float fFreq = 1.8f;
    uint32_t iMainAxie = 0;
    uint32_t iFalloffAxie = 1;
    uint32_t iWaveSizeAxie = 2;
    Vector3 min; // The box, set by binding.
    Vector3 max;
};
static_assert(sizeof(BoxWaveRecord) == 60, "the BoxWaveControl template's 60 bytes");

// Makes a record's axes consistent with its box and measures it, as BoxWaveControl::ResolveAxes
// says. Returns the wave axis.
uint32_t ResolveBoxWaveAxes(BoxWaveRecord& record);

// Owns the box editor bound to its record (not copied).
class BoxWaveControl : public DeformerControl {
public:
    // The axis value that asks ResolveAxes to choose.
    static constexpr uint32_t kChooseAxis = 3;

    BoxWaveControl() = default;
    BoxWaveControl(const BoxWaveControl&) = delete;
    BoxWaveControl& operator=(const BoxWaveControl&) = delete;

    int GetDeformerType() const override { return kBoxWave; }
    // Multiplies fMainLength, fWaveSize, min and max.
    void Scale(float factor) override;
    // Draws the editor's box.
    int DrawEditor(platform::gfx::Device* device) override;
    // Passes the event to the editor, which reshapes the record as its box is dragged.
    bool HandleEditorMouse(const EditorMouseEvent& event) override;
    // 60 bytes of a BoxWaveControl object.
    bool Load(XFileData& object) override;
    Record SavedRecord() const override;

    // Sets the main and the wave axis; the remaining axis becomes the falloff axis (fFalloffRatio
    // back to 0 when that changes), then ResolveAxes. Equal or out-of-range axes leave the
    // falloff axis to be chosen.
    void SetAxes(uint32_t mainAxis, uint32_t waveAxis);
    // Makes the axes consistent with the box and measures it. A main axis outside 0..2 becomes
    // x. A falloff axis that is 3, out of range or the main axis becomes, of the other two axes
    // a = main + 1 and b = main + 2 (mod 3), a when the box is thinner along b than along a, else
    // b, and fFalloffRatio becomes 0. A wave axis that is 3, out of range or equal to the main
    // or the falloff axis becomes the remaining one. Then fMainLength = the box's extent along
    // the main axis and fWaveSize = half its extent along the wave axis. Returns the wave axis.
    uint32_t ResolveAxes();

    BoxWaveRecord& Parameters() { return record_; }
    const BoxWaveRecord& Parameters() const { return record_; }
    BoxWaveEditor& Editor() { return editor_; }
    const BoxWaveEditor& Editor() const { return editor_; }

private:
    BoxWaveRecord record_;
    BoxWaveEditor editor_{&record_};
};
