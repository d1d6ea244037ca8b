#pragma once

#include "models/Deformer.h"
#include "models/MorphControl.h"

// Plays numbered key shapes of a vertex group (type 3, tolerance 0.001): each moved vertex runs
// from key to key in segments timed by its MorphControl. Clones share the records and the
// control.
class MorphDeformer : public Deformer {
public:
    static constexpr float kTolerance = 0.001f;

    // One moved vertex and its position in each key shape.
    struct KeyedVertex {
        uint16_t index = 0;
        std::vector<Vector3> keys;
    };

    // Does nothing: a morph is bound to its key shapes (BindKeyShapes). True.
    bool Bind(const std::vector<Vector3>& positions, MeshNode& node, const FaceSort& faceSort,
              ControlHandle control) override;
    // With n keys over a chain of n x m positions: for each of the first key's m positions k,
    // every candidate vertex within the tolerance of chain[k] gets the keys chain[k],
    // chain[k + m], ..., chain[k + (n - 1) m]. The control is the given morph control, else a new
    // one with defaults; it takes the key shapes. True.
    bool BindKeyShapes(int keyCount, const std::vector<Vector3>& chain, MeshNode& node,
                       const FaceSort& faceSort, ControlHandle control);
    // Advances the control's timing to the frame clock's time and, unless it pauses, sets each
    // vertex between its current and next key.
    bool Apply(platform::xfile::Mesh* mesh) override;
    // Does nothing. True.
    bool RestorePositions(platform::xfile::Mesh* mesh) override { return true; }
    ControlHandle GetControl() const override { return control_; }
    DeformerHandle Clone() const override;

    // The control's keys and fraction at time t (seconds): the segment times are rebuilt when
    // asked (S = 2n - 2 segments back and forth, else n, over 1 / fFreq; a stop point k adds
    // segment k - 1 of fStopTime), the segment of the phase is found and its keys and fraction
    // set; back and forth the keys run 0, 1, .., n - 1, .., 1, 0. False when nothing is to be
    // written: during the pause, for fewer than two keys, and for a frequency or cycle that is
    // not positive.
    static bool InterpolateKeys(MorphControl& control, double t);

    const std::vector<KeyedVertex>& Records() const { return *records_; }
    MorphControl* Control() const;

private:
    SharedHandle<std::vector<KeyedVertex>> records_ = MakeHandle<std::vector<KeyedVertex>>();
    VertexSpan span_;
    ControlHandle control_;
};
