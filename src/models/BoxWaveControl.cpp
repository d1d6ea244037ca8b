/*
 * Keeps the record of a box wave consistent with its box, and loads, saves and scales it. Axis
 * changes end in ResolveBoxWaveAxes, which needs just the record and so also works without a
 * control. Load and Scale change the record alone; the editor, which works on the same record,
 * gets new corners only through SetFromBoxWave.
 */
#include "models/BoxWaveControl.h"

#include "models/AttributeTemplates.h"
#include "models/AxisComponent.h"
#include "models/XFileReader.h"

namespace {

float Extent(const BoxWaveRecord& record, uint32_t axis) {
    return AxisComponent(record.max, axis) - AxisComponent(record.min, axis);
}

} // namespace

uint32_t ResolveBoxWaveAxes(BoxWaveRecord& record) {
    if (record.iMainAxie > 2) {
        record.iMainAxie = 0;
    }
    const uint32_t main = record.iMainAxie;
    // The axes are settled in the order main, falloff, wave, because each check relies on the
    // earlier ones. With main 2 and extents x 4, y 1, a is 0 and b is 1, so the falloff axis
    // becomes x; equal extents give b.
    if (record.iFalloffAxie > 2 || record.iFalloffAxie == main) {
        const uint32_t a = (main + 1) % 3;
        const uint32_t b = (main + 2) % 3;
        record.iFalloffAxie = Extent(record, b) < Extent(record, a) ? a : b;
        record.fFalloffRatio = 0.0f;
    }
    const uint32_t falloff = record.iFalloffAxie;
    if (record.iWaveSizeAxie > 2 || record.iWaveSizeAxie == main ||
        record.iWaveSizeAxie == falloff) {
        // The three indices add up to 3, so main 2 and falloff 0 leave 1.
        record.iWaveSizeAxie = 3 - main - falloff;
    }
    record.fMainLength = Extent(record, main);
    record.fWaveSize = Extent(record, record.iWaveSizeAxie) * 0.5f;
    return record.iWaveSizeAxie;
}

int BoxWaveControl::DrawEditor(platform::gfx::Device* device) {
    return editor_.Draw(device);
}

bool BoxWaveControl::HandleEditorMouse(const EditorMouseEvent& event) {
    return editor_.HandleMouse(event);
}

void BoxWaveControl::Scale(float factor) {
    // The two ratios stay as they are, being fractions that uniform scaling does not change.
    record_.fMainLength *= factor;
    record_.fWaveSize *= factor;
    record_.min *= factor;
    record_.max *= factor;
}

bool BoxWaveControl::Load(XFileData& object) {
    if (object.GetType() != kTemplateBoxWaveControl) {
        return false;
    }
    return CopyData(object, &record_, sizeof(record_));
}

DeformerControl::Record BoxWaveControl::SavedRecord() const {
    return {kTemplateBoxWaveControl, &record_, sizeof(record_)};
}

void BoxWaveControl::SetAxes(uint32_t mainAxis, uint32_t waveAxis) {
    record_.iMainAxie = mainAxis;
    record_.iWaveSizeAxie = waveAxis;
    const bool distinct = mainAxis < 3 && waveAxis < 3 && mainAxis != waveAxis;
    // SetAxes(2, 0) leaves 1 as the falloff axis; SetAxes(2, 2) gives kChooseAxis, which
    // ResolveAxes then replaces.
    const uint32_t remaining = distinct ? 3 - mainAxis - waveAxis : kChooseAxis;
    if (record_.iFalloffAxie != remaining) {
        record_.iFalloffAxie = remaining;
        record_.fFalloffRatio = 0.0f;
    }
    ResolveAxes();
}

uint32_t BoxWaveControl::ResolveAxes() {
    return ResolveBoxWaveAxes(record_);
}
