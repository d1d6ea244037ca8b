#pragma once

#include "models/DeformerControl.h"
#include "services/math/Vector3.h"

#include <cstdint>

// The record of a hinge (120 bytes, the HingeControl1 template): a fin that swings about an axis
// through its hinge point. Angles in radians, times in seconds; the flapping rate (swings a
// second) is kept as a float in reserve[0].
struct HingeRecord {
    float fWaveNumber = 0.0f;
    float fSpeed = 0.0f;
    float fUpFrom = 0.0f;
    float fUpTo = 0.0f;
    float fDownFrom = 0.0f;
    float fDownTo = 0.0f;
    uint32_t iHingeAxis = 0; // 0 x, 1 y, 2 z; 3 chooses the box's middle axis.
    float fStopTime = 0.0f;  // fSleepTime in the older 72-byte template.
    float fInitPhase = 0.0f;
    Vector3 min; // The box, set by binding.
    Vector3 max;
    Vector3 vHingePoint;
    // The older template ends here.
    uint32_t iStopAt = 0; // Mode 0, 1 or 2.
    uint32_t reserve[11] = {};
};
static_assert(sizeof(HingeRecord) == 120, "the HingeControl1 template's 120 bytes");

class HingeControl : public DeformerControl {
public:
    // Bytes of the older HingeControl template: the record up to vHingePoint.
    static constexpr size_t kOldRecordSize = 72;
    static constexpr uint32_t kChooseAxis = 3;

    // The defaults (SetDefaults).
    HingeControl();

    int GetDeformerType() const override { return kHinge; }
    // Multiplies min, max and vHingePoint.
    void Scale(float factor) override;
    // 120 bytes of a HingeControl1 object; or 72 of an older HingeControl object over the
    // defaults, with fStopTime and fInitPhase 0 and fSpeed as the rate.
    bool Load(XFileData& object) override;
    // Always as a HingeControl1 object.
    Record SavedRecord() const override;

    // All 120 bytes zero, then fSpeed 1.0, fUpTo and fDownTo 30 degrees (0.5235988), the axis
    // to be chosen (3) and the rate 0.2.
    void SetDefaults();
    // Makes the hinge axis the box's middle axis: of the axes x, y, z the one of the largest
    // extent goes, then the one of the smallest extent goes from the two left, and the first left
    // is taken (ties as the largest goes to z only when strictly larger than both others, else y
    // when strictly larger than x, else x; likewise for the smallest). Returns it.
    uint32_t ChooseAxis();

    float Rate() const;
    void SetRate(float rate);

    // The motion's timing from the record: T = 1 / rate; with iStopAt not 0, period = T +
    // fStopTime and the moving fraction = T / period, else period = T (fraction 1). A rate of 0
    // or less, or a period that is not positive, gives period 0: the fin stays at rest.
    void ComputePeriod();
    // Seconds, as of the last ComputePeriod.
    float Period() const { return period_; }
    float MovingFraction() const { return movingFraction_; }

    HingeRecord& Parameters() { return record_; }
    const HingeRecord& Parameters() const { return record_; }

private:
    HingeRecord record_;
    float period_ = 0.0f;
    float movingFraction_ = 1.0f;
};
