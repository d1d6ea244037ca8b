/*
 * Holds the settings of a swinging fin and turns them into timing. Load fills the record from
 * either template size, and Scale and ChooseAxis then work on the box and hinge point in it.
 * ComputePeriod derives the period and moving fraction from the rate in reserve[0], so it must run
 * again after a change to the rate, the stop mode or the stop time.
 */
#include "models/HingeControl.h"

#include "models/AttributeTemplates.h"
#include "models/AxisComponent.h"
#include "models/XFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr float kThirtyDegrees = 0.5235988f;

static_assert(offsetof(HingeRecord, iStopAt) == HingeControl::kOldRecordSize,
              "the older template is the record up to vHingePoint");

} // namespace

HingeControl::HingeControl() {
    SetDefaults();
}

void HingeControl::SetDefaults() {
    record_ = HingeRecord();
    record_.fSpeed = 1.0f;
    record_.fUpTo = kThirtyDegrees;
    record_.fDownTo = kThirtyDegrees;
    record_.iHingeAxis = kChooseAxis;
    SetRate(0.2f);
}

void HingeControl::Scale(float factor) {
    record_.min *= factor;
    record_.max *= factor;
    record_.vHingePoint *= factor;
}

bool HingeControl::Load(XFileData& object) {
    const platform::xfile::Guid& type = object.GetType();
    if (type == kTemplateHingeControl1) {
        return CopyData(object, &record_, sizeof(record_));
    }
    if (type != kTemplateHingeControl) {
        return false;
    }
    // Reading into a temporary keeps record_ intact when the copy fails, and leaves iStopAt at its
    // default of 0, since the 72 bytes end before it.
    HingeControl loaded;
    if (!CopyData(object, &loaded.record_, kOldRecordSize)) {
        return false;
    }
    loaded.record_.fStopTime = 0.0f; // fSleepTime of the older template is not used.
    loaded.record_.fInitPhase = 0.0f;
    loaded.SetRate(loaded.record_.fSpeed);
    record_ = loaded.record_;
    return true;
}

DeformerControl::Record HingeControl::SavedRecord() const {
    return {kTemplateHingeControl1, &record_, sizeof(record_)};
}

uint32_t HingeControl::ChooseAxis() {
    const Vector3 extents = record_.max - record_.min;
    std::vector<uint32_t> axes = {0, 1, 2};
    const uint32_t largest = LargestAxis(extents);
    axes.erase(std::find(axes.begin(), axes.end(), largest));
    const uint32_t smallest = SmallestAxis(extents);
    const auto found = std::find(axes.begin(), axes.end(), smallest);
    // With equal extents both searches name x, which is already gone, so y is taken. Extents 4, 1,
    // 2 drop x, then y, and leave z.
    if (found != axes.end()) {
        axes.erase(found);
    }
    record_.iHingeAxis = axes.front();
    return record_.iHingeAxis;
}

float HingeControl::Rate() const {
    float rate = 0.0f;
    std::memcpy(&rate, &record_.reserve[0], sizeof(rate));
    return rate;
}

void HingeControl::SetRate(float rate) {
    std::memcpy(&record_.reserve[0], &rate, sizeof(rate));
}

void HingeControl::ComputePeriod() {
    const float rate = Rate();
    period_ = 0.0f;
    movingFraction_ = 1.0f;
    // Written as a negation so that a NaN rate also ends here, with period 0.
    if (!(rate > 0.0f)) {
        return;
    }
    const float swing = 1.0f / rate;
    // A rate of 0.2 gives a swing of 5 s; with a stop time of 5 s the period is 10 s and the
    // moving fraction 0.5.
    const float period = record_.iStopAt != 0 ? swing + record_.fStopTime : swing;
    if (period > 0.0f && std::isfinite(period)) {
        period_ = period;
        movingFraction_ = swing / period;
    }
}
