#pragma once

#include "models/Deformer.h"
#include "services/math/Matrix4.h"

// Eyes that look around at random (type 4, tolerance 0.0001, no control): each side turns about
// its pivot toward a look direction that jumps now and then. Clones share the records and copy
// the pivots and the look direction, so every entity looks its own way.
class LookAroundDeformer : public Deformer {
public:
    static constexpr float kTolerance = 0.0001f;
    // The largest turn of an eye from its rest axis, pi / 16.
    static constexpr float kMaxTurn = 0.19634955f;

    // Selects the vertices; the left pivot is the centroid of the rest positions with x < 0, the
    // right pivot of those with x >= 0 (the origin for a side without any); looking along
    // (0, 0, 1). Takes no control. True.
    bool Bind(const std::vector<Vector3>& positions, MeshNode& node, const FaceSort& faceSort,
              ControlHandle control) override;
    // With probability the frame clock's smoothed delta (against Rand() / 32767) a new look
    // direction is drawn; then each vertex at its rest position is turned about its side's pivot
    // (x >= 0 right) by that side's rotation.
    bool Apply(platform::xfile::Mesh* mesh) override;
    bool RestorePositions(platform::xfile::Mesh* mesh) override;
    // Empty: a look-around has no control.
    ControlHandle GetControl() const override { return ControlHandle(); }
    DeformerHandle Clone() const override;

    // Draws a new look direction: three components (Rand() / 32767 x 2 - 1) x 100 for z, x and
    // y, again until the vector is at least 0.00001 long and, normalised, has |x| < 0.9; stored
    // normalised.
    void PickLookDirection();
    // The rotation that turns a rest axis toward the direction, by the angle between them capped
    // at pi / 16 (the identity when they are parallel).
    static Matrix4 TurnToward(const Vector3& restAxis, const Vector3& direction);

    const Vector3& LookDirection() const { return look_; }
    void SetLookDirection(const Vector3& direction) { look_ = direction; }
    const Vector3& LeftPivot() const { return leftPivot_; }
    const Vector3& RightPivot() const { return rightPivot_; }
    const std::vector<DeformedVertex>& Records() const { return *records_; }

private:
    DeformedVertices records_ = MakeHandle<std::vector<DeformedVertex>>();
    VertexSpan span_;
    Vector3 leftPivot_;
    Vector3 rightPivot_;
    Vector3 look_{0.0f, 0.0f, 1.0f};
};
