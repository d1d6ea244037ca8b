#include "models/BoxWaveControl.h"

#include "models/AttributeTemplates.h"
#include "models/XFileReader.h"

namespace {

// The component of v along an axis 0 .. 2.
float& Component(Vector3& v, uint32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Extent(const BoxWaveRecord& record, uint32_t axis) {
    Vector3 max = record.max;
    Vector3 min = record.min;
    return Component(max, axis) - Component(min, axis);
}

} // namespace

void BoxWaveControl::Scale(float factor) {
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
    const uint32_t remaining = distinct ? 3 - mainAxis - waveAxis : kChooseAxis;
    if (record_.iFalloffAxie != remaining) {
        record_.iFalloffAxie = remaining;
        record_.fFalloffRatio = 0.0f;
    }
    ResolveAxes();
}

uint32_t BoxWaveControl::ResolveAxes() {
    if (record_.iMainAxie > 2) {
        record_.iMainAxie = 0;
    }
    const uint32_t main = record_.iMainAxie;
    if (record_.iFalloffAxie > 2 || record_.iFalloffAxie == main) {
        const uint32_t a = (main + 1) % 3;
        const uint32_t b = (main + 2) % 3;
        record_.iFalloffAxie = Extent(record_, b) < Extent(record_, a) ? a : b;
        record_.fFalloffRatio = 0.0f;
    }
    const uint32_t falloff = record_.iFalloffAxie;
    if (record_.iWaveSizeAxie > 2 || record_.iWaveSizeAxie == main ||
        record_.iWaveSizeAxie == falloff) {
        record_.iWaveSizeAxie = 3 - main - falloff;
    }
    record_.fMainLength = Extent(record_, main);
    record_.fWaveSize = Extent(record_, record_.iWaveSizeAxie) * 0.5f;
    return record_.iWaveSizeAxie;
}
