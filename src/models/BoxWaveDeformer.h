#pragma once

#include "models/BoxWaveControl.h"
#include "models/Deformer.h"

#include <string>

// A wave that runs along the main axis of a box around a fin or tail and moves its vertices
// along the wave axis (type 1, tolerance 0.001). Clones share the records and the control.
class BoxWaveDeformer : public Deformer {
public:
    static constexpr float kTolerance = 0.001f;

    // Selects the vertices; a given box-wave control is taken unchanged. Without one (or with a
    // control of another kind) a control with defaults is made over the records' box: a box
    // thinner than 0.001 on its smallest axis is widened there by 0.1 x its largest extent on
    // both sides; the main axis is the axis of the largest extent (z when strictly larger than
    // both others, else y when strictly larger than x, else x), and the falloff axis is chosen
    // when it would be the main axis; then the axes are resolved. Then the editor is synced.
    bool Bind(const std::vector<Vector3>& positions, MeshNode& node, const FaceSort& faceSort,
              ControlHandle control) override;
    // Every record: rest position, then moved at the frame clock's time.
    bool Apply(platform::xfile::Mesh* mesh) override;
    bool RestorePositions(platform::xfile::Mesh* mesh) override;
    int DrawEditor(platform::gfx::Device* device) override;
    ControlHandle GetControl() const override { return control_; }
    DeformerHandle Clone() const override;
    bool HandleEditorMouse(const EditorMouseEvent& event) override;
    // Sets the editor's box from the record.
    bool SyncEditor() override;

    // The fin presets: "py" and "ab" main z, wave x, fFalloffRatio -1; "ta" main y, wave x,
    // -1; "do" main z, wave x, +1; nothing for any other name or without a control.
    void ApplyFinPreset(const std::string& name);

    // A rest position moved by the record at time t (seconds):
    // u = (p[main] - min[main]) / fMainLength; w = sin(t fSpeed + u fFreq pi) fWaveSize, times
    // the falloff factor when fFalloffRatio is not 0 (clamped d^2 of the position fraction along
    // the falloff axis, sheared by fSecondRatio); p[wave] += w; then p[falloff] shrinks by
    // 0.1 x min(1, |w| / the falloff extent). Zero lengths make their fraction 0.
    static Vector3 Move(const Vector3& rest, const BoxWaveRecord& record, double t);
    // The falloff factor alone (1 when fFalloffRatio is 0).
    static float Falloff(const Vector3& rest, const BoxWaveRecord& record);

    const std::vector<DeformedVertex>& Records() const { return *records_; }
    BoxWaveControl* Control() const;

private:
    DeformedVertices records_ = MakeHandle<std::vector<DeformedVertex>>();
    VertexSpan span_;
    ControlHandle control_;
};
