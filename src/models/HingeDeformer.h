#pragma once

#include "models/Deformer.h"
#include "models/HingeControl.h"

// A fin that swings about an axis through its hinge point (type 2, tolerance 0.01). Clones
// share the records and the control.
class HingeDeformer : public Deformer {
public:
    static constexpr float kTolerance = 0.01f;

    // Selects the vertices; a given hinge control is taken. Without one (or with a control of
    // another kind) a control with defaults gets the records' box and, its axis being 3, the
    // box's middle axis (HingeControl::ChooseAxis).
    bool Bind(const std::vector<Vector3>& positions, MeshNode& node, const FaceSort& faceSort,
              ControlHandle control) override;
    // The period from the record, then every record at its rest position rotated for the frame
    // clock's time (rest only while the period is 0).
    bool Apply(platform::xfile::Mesh* mesh) override;
    bool RestorePositions(platform::xfile::Mesh* mesh) override;
    ControlHandle GetControl() const override { return control_; }
    DeformerHandle Clone() const override;

    // The phase of a rest position at time t, 0 .. 1 over the period, after the stop mode; a
    // negative value means the vertex stays at rest (mode 1 past the moving fraction). The
    // control's period must be computed and positive.
    static double Phase(const Vector3& rest, const HingeControl& control, double t);
    // The swing 0 .. 1 .. 0 of a phase: 1 - 32 |(g - 0.5)^5|.
    static double Swing(double phase);
    // A rest position rotated as at time t (HingeRotateVertex): angle = -(down + u (up - down))
    // about the hinge axis through vHingePoint, where up and down run from their From to their
    // To angle with the swing. The rest position itself when the period is 0.
    static Vector3 RotateVertex(const Vector3& rest, const HingeControl& control, double t);

    const std::vector<DeformedVertex>& Records() const { return *records_; }
    HingeControl* Control() const;

private:
    DeformedVertices records_ = MakeHandle<std::vector<DeformedVertex>>();
    VertexSpan span_;
    ControlHandle control_;
};
