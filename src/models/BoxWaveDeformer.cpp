/*
 * Moves the selected vertices of a mesh in a sine wave shaped by a box-wave record. Bind stores
 * the rest positions and attaches or makes the control; Apply then computes every vertex from its
 * rest position and the clock, so displacements never build up from frame to frame. The record is
 * read afresh on each Apply, so changes made through the control or its editor show at the next
 * call.
 */
#include "models/BoxWaveDeformer.h"

#include "models/AxisComponent.h"
#include "models/BoundingBox.h"
#include "services/core/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.1415927;

} // namespace

BoxWaveControl* BoxWaveDeformer::Control() const {
    // Null both for an empty handle and for a control of another kind, so callers test this result
    // rather than control_.
    return dynamic_cast<BoxWaveControl*>(Loki::GetImpl(control_));
}

bool BoxWaveDeformer::Bind(const std::vector<Vector3>& positions, MeshNode& node,
                           const FaceSort& faceSort, ControlHandle control) {
    *records_ = SelectVertices(positions, node, faceSort, kTolerance);
    span_ = SpanOf(*records_);
    if (dynamic_cast<BoxWaveControl*>(Loki::GetImpl(control)) != nullptr) {
        control_ = control;
    } else {
        BoundingBox box = RestBox(*records_);
        const Vector3 extent = box.max - box.min;
        const uint32_t smallest = SmallestAxis(extent);
        const uint32_t largest = LargestAxis(extent);
        // A flat box would measure a wave size of 0 if its thin axis became the wave axis, and
        // nothing would move. With extents 10, 4 and 0 the thin axis grows by 1 on each side, to
        // 2.
        if (AxisComponent(extent, smallest) < 0.001f) {
            const float widen = 0.1f * AxisComponent(extent, largest);
            AxisComponent(box.min, smallest) -= widen;
            AxisComponent(box.max, smallest) += widen;
        }
        auto* made = new BoxWaveControl;
        control_ = ControlHandle(made);
        BoxWaveRecord& record = made->Parameters();
        record.iMainAxie = largest;
        if (record.iFalloffAxie == largest) {
            record.iFalloffAxie = BoxWaveControl::kChooseAxis;
        }
        record.min = box.min;
        record.max = box.max;
        // Needs the box and main axis set above. With z largest, the default falloff axis y stands
        // and the default wave axis z clashes with main, so the wave axis becomes x.
        made->ResolveAxes();
    }
    SyncEditor();
    return true;
}

void BoxWaveDeformer::ApplyFinPreset(const std::string& name) {
    BoxWaveControl* control = Control();
    if (control == nullptr) {
        return;
    }
    if (name == "py" || name == "ab") {
        // SetAxes comes before the ratio in each preset, since it sets fFalloffRatio to 0 when the
        // falloff axis changes. Here the falloff axis becomes y.
        control->SetAxes(2, 0);
        control->Parameters().fFalloffRatio = -1.0f;
    } else if (name == "ta") {
        control->SetAxes(1, 0);
        control->Parameters().fFalloffRatio = -1.0f;
    } else if (name == "do") {
        control->SetAxes(2, 0);
        control->Parameters().fFalloffRatio = 1.0f;
    } else {
        return;
    }
    SyncEditor();
}

float BoxWaveDeformer::Falloff(const Vector3& p, const BoxWaveRecord& r) {
    const float a = std::clamp(r.fFalloffRatio, -1.0f, 1.0f);
    if (a == 0.0f) {
        return 1.0f;
    }
    const uint32_t f = r.iFalloffAxie;
    const uint32_t m = r.iMainAxie;
    const float s = r.fSecondRatio;
    const float length = r.fMainLength;
    const float along = AxisComponent(p, f) - AxisComponent(r.min, f);
    const float main = AxisComponent(p, m) - AxisComponent(r.min, m);
    const float extent = AxisComponent(r.max, f) - AxisComponent(r.min, f);
    float numerator = along;
    float denominator = extent;
    // fSecondRatio slants the faded region along the main axis while its width stays constant.
    // With extent 4, length 2 and s 0.5 the width is 3, and at main 2 the low edge lies at 1, so
    // along 4 gives c = 1. A negative s raises the low edge at the start of the main axis instead.
    if (s > 0.0f) {
        numerator = along - s * main;
        denominator = extent - s * length;
    } else if (s < 0.0f) {
        numerator = along + s * (length - main);
        denominator = extent + s * length;
    }
    const float c = denominator != 0.0f ? numerator / denominator : 0.0f;
    // A positive ratio keeps the full wave at c = 1 and fades towards c = 0; a negative one does
    // the reverse. For a = 0.5 and c = 0, d is 0.5 and the factor 0.25; for a = -1 and c = 0.25, d
    // is 0.75 and the factor 0.5625.
    const float d = a > 0.0f ? 1.0f + a * c - a : 1.0f + a * c;
    if (d > 1.0f) {
        return 1.0f;
    }
    if (d < 0.0f) {
        return 0.0f;
    }
    return d * d;
}

Vector3 BoxWaveDeformer::Move(const Vector3& rest, const BoxWaveRecord& r, double t) {
    Vector3 p = rest;
    const uint32_t main = r.iMainAxie;
    const uint32_t falloff = r.iFalloffAxie;
    const float u = r.fMainLength != 0.0f
                        ? (AxisComponent(p, main) - AxisComponent(r.min, main)) / r.fMainLength
                        : 0.0f;
    // The phase is computed in double, which keeps it fine-grained as t grows. With fFreq 1.8 the
    // two ends of the box differ by 1.8 pi, nine tenths of a cycle.
    float w = static_cast<float>(std::sin(t * r.fSpeed + u * r.fFreq * kPi)) * r.fWaveSize;
    w *= Falloff(p, r);
    AxisComponent(p, r.iWaveSizeAxie) += w;
    const float extent = AxisComponent(r.max, falloff) - AxisComponent(r.min, falloff);
    const float k = extent > 0.0f ? std::min(1.0f, std::fabs(w) / extent) : 0.0f;
    // Scales the coordinate itself, so the vertex moves towards 0 on this axis and not towards an
    // edge of the box. An extent of 2 and |w| of 1 give k = 0.5 and a factor of 0.95; the shrink
    // stops at 10 percent.
    AxisComponent(p, falloff) *= 1.0f - 0.1f * k;
    return p;
}

bool BoxWaveDeformer::Apply(platform::xfile::Mesh* mesh) {
    const BoxWaveControl* control = Control();
    // Nothing to move counts as success; false is kept for a failed lock.
    if (control == nullptr || span_.empty) {
        return true;
    }
    LockedPositions vertices(mesh, span_, false);
    if (!vertices.Locked()) {
        return false;
    }
    const BoxWaveRecord& record = control->Parameters();
    const double t = FrameClock::Instance().Time();
    for (const DeformedVertex& v : *records_) {
        vertices.Set(v.index, Move(v.rest, record, t));
    }
    return true;
}

bool BoxWaveDeformer::RestorePositions(platform::xfile::Mesh* mesh) {
    return WriteRest(mesh, *records_, span_);
}

int BoxWaveDeformer::DrawEditor(platform::gfx::Device* device) {
    return control_ ? control_->DrawEditor(device) : 0;
}

bool BoxWaveDeformer::HandleEditorMouse(const EditorMouseEvent& event) {
    return control_ ? control_->HandleEditorMouse(event) : false;
}

bool BoxWaveDeformer::SyncEditor() {
    if (BoxWaveControl* control = Control()) {
        // Passes the control's own record, so SetFromBoxWave skips its copy and just rebuilds the
        // corners.
        control->Editor().SetFromBoxWave(control->Parameters());
    }
    return true;
}

DeformerHandle BoxWaveDeformer::Clone() const {
    auto* clone = new BoxWaveDeformer;
    // Bind assigns through this handle, so binding either object again also replaces the records
    // the other one uses, while span_ and control_ are held per object.
    clone->records_ = records_;
    clone->span_ = span_;
    clone->control_ = control_;
    return DeformerHandle(clone);
}
