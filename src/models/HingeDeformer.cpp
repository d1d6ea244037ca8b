/*
 * Swings a set of mesh vertices about a hinge axis as time passes. Bind picks the vertices and
 * settles the control; Apply then refreshes the control's period and writes a turned position for
 * each record. For one vertex the path is Phase, which places it in the cycle, Swing, which shapes
 * that into an opening amount, and RotateVertex, which makes the angle and turns the rest
 * position.
 */
#include "models/HingeDeformer.h"

#include "models/AxisComponent.h"
#include "models/BoundingBox.h"
#include "services/core/FrameClock.h"
#include "services/math/Matrix4.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415927;

// Position fraction of a rest position along the hinge axis, 0 for a flat box.
float AlongAxis(const Vector3& p, const HingeRecord& r) {
    const uint32_t i = r.iHingeAxis;
    const float extent = AxisComponent(r.max, i) - AxisComponent(r.min, i);
    return extent != 0.0f ? (AxisComponent(p, i) - AxisComponent(r.min, i)) / extent : 0.0f;
}

} // namespace

HingeControl* HingeDeformer::Control() const {
    return dynamic_cast<HingeControl*>(Loki::GetImpl(control_));
}

bool HingeDeformer::Bind(const std::vector<Vector3>& positions, MeshNode& node,
                         const FaceSort& faceSort, ControlHandle control) {
    *records_ = SelectVertices(positions, node, faceSort, kTolerance);
    span_ = SpanOf(*records_);
    // A hinge control passed in keeps its own box and axis; only a control made below is fitted to
    // the records.
    if (dynamic_cast<HingeControl*>(Loki::GetImpl(control)) != nullptr) {
        control_ = control;
        return true;
    }
    auto* made = new HingeControl;
    control_ = ControlHandle(made);
    const BoundingBox box = RestBox(*records_);
    made->Parameters().min = box.min;
    made->Parameters().max = box.max;
    // The box must be stored first, because ChooseAxis compares the extents of min and max in the
    // record.
    if (made->Parameters().iHingeAxis == HingeControl::kChooseAxis) {
        made->ChooseAxis();
    }
    return true;
}

double HingeDeformer::Phase(const Vector3& rest, const HingeControl& control, double t) {
    const HingeRecord& r = control.Parameters();
    const double period = control.Period();
    const double u = AlongAxis(rest, r);
    // The wave number shifts the time by position along the axis, so the motion runs along the fin
    // as a wave. With period 5, u = 0 and t = 6 the phase is 0.2.
    double g = std::fmod(u * r.fWaveNumber * kPi + t, period) / period;
    const double moving = control.MovingFraction();
    if (r.iStopAt == 0) {
        return g;
    }
    if (r.iStopAt == 1) {
        return g > moving ? -1.0 : g / moving;
    }
    // The stop sits mid-cycle, at the height of the swing. With a moving fraction of 0.5, h is
    // 0.25: g = 0.1 gives 0.2, g = 0.9 gives 0.8, and everything from 0.25 to 0.75 holds at 0.5.
    const double h = moving / 2.0;
    if (g < h) {
        return 0.5 * g / h;
    }
    if (g > 1.0 - h) {
        return 0.5 * ((g - (1.0 - h)) / h + 1.0);
    }
    return 0.5;
}

double HingeDeformer::Swing(double phase) {
    // The fifth power keeps the fin near its full angle for much of the cycle: phase 0 gives 0,
    // 0.25 gives about 0.97 and 0.5 gives 1.
    return 1.0 - 32.0 * std::fabs(std::pow(phase - 0.5, 5.0));
}

Vector3 HingeDeformer::RotateVertex(const Vector3& rest, const HingeControl& control, double t) {
    // Phase divides by the period, so a zero period has to leave here.
    if (!(control.Period() > 0.0f)) {
        return rest;
    }
    const double g = Phase(rest, control, t);
    if (g < 0.0) {
        return rest;
    }
    const HingeRecord& r = control.Parameters();
    const float e = static_cast<float>(Swing(g));
    const float down = r.fDownFrom + e * (r.fDownTo - r.fDownFrom);
    const float up = r.fUpFrom + e * (r.fUpTo - r.fUpFrom);
    const float u = AlongAxis(rest, r);
    // The end of the box at u = 0 follows the down angle and the end at u = 1 the up angle, with a
    // blend between them.
    const float angle = -(down + u * (up - down));
    Vector3 axis;
    AxisComponent(axis, r.iHingeAxis > 2 ? 2 : r.iHingeAxis) = 1.0f;
    Matrix4 rotation;
    rotation.RotateAxis(axis, angle, false);
    Vector3 turned;
    TransformVector(turned, rest - r.vHingePoint, rotation);
    return turned + r.vHingePoint;
}

bool HingeDeformer::Apply(platform::xfile::Mesh* mesh) {
    HingeControl* control = Control();
    if (control == nullptr || span_.empty) {
        return true;
    }
    control->ComputePeriod();
    LockedPositions vertices(mesh, span_, false);
    if (!vertices.Locked()) {
        return false;
    }
    const double t = FrameClock::Instance().Time();
    for (const DeformedVertex& v : *records_) {
        // Starting from the rest position each time keeps rounding errors from building up over
        // frames.
        vertices.Set(v.index, RotateVertex(v.rest, *control, t));
    }
    return true;
}

bool HingeDeformer::RestorePositions(platform::xfile::Mesh* mesh) {
    return WriteRest(mesh, *records_, span_);
}

DeformerHandle HingeDeformer::Clone() const {
    auto* clone = new HingeDeformer;
    clone->records_ = records_;
    clone->span_ = span_;
    clone->control_ = control_;
    return DeformerHandle(clone);
}
