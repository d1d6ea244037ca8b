/*
 * Turns eye vertices about a pivot per side, always starting from their rest positions. Bind
 * selects the vertices and works out the two pivots. Apply sometimes draws a new look direction,
 * builds one rotation per side with TurnToward and writes the turned positions to the mesh. Bind
 * has to come before Apply and Clone, since both work from the records, span and pivots it leaves.
 */
#include "models/LookAroundDeformer.h"

#include "platform/base/Random.h"
#include "services/core/FrameClock.h"
#include "services/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps Rand() onto -100 to 100: 0 gives -100 and kRandMax gives 100.
float Draw100() {
    return (static_cast<float>(platform::Rand()) / platform::kRandMax * 2.0f - 1.0f) * 100.0f;
}

// Whether a position belongs to the right eye; bind and apply share this test.
bool OnRight(const Vector3& p) {
    return p.x >= 0.0f;
}

} // namespace

bool LookAroundDeformer::Bind(const std::vector<Vector3>& positions, MeshNode& node,
                              const FaceSort& faceSort, ControlHandle) {
    *records_ = SelectVertices(positions, node, faceSort, kTolerance);
    span_ = SpanOf(*records_);
    // Index 0 gathers the left side and index 1 the right, chosen by the same OnRight test that
    // Apply uses, so a vertex turns about the pivot it helped to place.
    Vector3 sum[2];
    int count[2] = {0, 0};
    for (const DeformedVertex& r : *records_) {
        const int side = OnRight(r.rest) ? 1 : 0;
        sum[side] += r.rest;
        ++count[side];
    }
    leftPivot_ = count[0] > 0 ? sum[0] * (1.0f / static_cast<float>(count[0])) : Vector3{};
    rightPivot_ = count[1] > 0 ? sum[1] * (1.0f / static_cast<float>(count[1])) : Vector3{};
    look_ = Vector3{0.0f, 0.0f, 1.0f};
    return true;
}

void LookAroundDeformer::PickLookDirection() {
    for (;;) {
        Vector3 d;
        d.z = Draw100();
        d.x = Draw100();
        d.y = Draw100();
        const float length = d.Length();
        // Near-zero vectors are refused before they are divided by their length. With |x| below
        // 0.9 the direction stays at least acos(0.9), about 25.8 degrees, from both x axes; that
        // is beyond the 11.25 degrees of kMaxTurn, so a drawn direction turns each eye by the full
        // cap.
        if (length >= 0.00001f && std::fabs(d.x / length) < 0.9f) {
            look_ = d * (1.0f / length);
            return;
        }
    }
}

Matrix4 LookAroundDeformer::TurnToward(const Vector3& restAxis, const Vector3& direction) {
    const Vector3 axis = Cross(restAxis, direction);
    // The floor on the divisor prevents a division by zero, and the clamp keeps rounding such as
    // 1.0000001 from making acos return NaN.
    const float cosine = std::clamp(Dot(restAxis, direction) /
                                        std::max(1e-12f, restAxis.Length() * direction.Length()),
                                    -1.0f, 1.0f);
    const float angle = std::min(std::acos(cosine), kMaxTurn);
    Quaternion turn;
    turn.SetAxisAngle(angle, axis);
    Matrix4 rotation;
    turn.ToMatrix(rotation);
    return rotation;
}

bool LookAroundDeformer::Apply(platform::xfile::Mesh* mesh) {
    // A smoothed delta of 0.02 draws a new direction on about 2 percent of calls; a delta of 0
    // never does.
    if (static_cast<double>(platform::Rand()) / platform::kRandMax <
        FrameClock::Instance().SmoothedDelta()) {
        PickLookDirection();
    }
    if (span_.empty) {
        return true;
    }
    const Matrix4 left = TurnToward(Vector3{-1.0f, 0.0f, 0.0f}, look_);
    const Matrix4 right = TurnToward(Vector3{1.0f, 0.0f, 0.0f}, look_);
    LockedPositions vertices(mesh, span_, false);
    if (!vertices.Locked()) {
        return false;
    }
    // The rotation is applied to the rest position and not to the mesh's current one, so turns do
    // not add up from call to call.
    for (const DeformedVertex& v : *records_) {
        const bool onRight = OnRight(v.rest);
        const Vector3& pivot = onRight ? rightPivot_ : leftPivot_;
        Vector3 turned;
        TransformVector(turned, v.rest - pivot, onRight ? right : left);
        vertices.Set(v.index, turned + pivot);
    }
    return true;
}

bool LookAroundDeformer::RestorePositions(platform::xfile::Mesh* mesh) {
    return WriteRest(mesh, *records_, span_);
}

DeformerHandle LookAroundDeformer::Clone() const {
    auto* clone = new LookAroundDeformer;
    // The handle is shared, and Bind writes through it, so binding again on either object changes
    // the records of both.
    clone->records_ = records_;
    clone->span_ = span_;
    clone->leftPivot_ = leftPivot_;
    clone->rightPivot_ = rightPivot_;
    clone->look_ = look_;
    return DeformerHandle(clone);
}
