#pragma once

#include "lib/creatures/KindPlan.h"
#include "lib/creatures/Loft.h"

namespace tools::creatures {

// The trunk of a kind as a surface of t (0 at the snout, the plan's end at the tail) and the
// angle around it (-pi/2 under the belly, 0 on the right flank, pi/2 on the back), in model
// units. The mesh samples it at its stations and the skin painter at every texel.
class BodySurface {
public:
    BodySurface(const BodyPlan& plan, float length);

    // The model's z of t.
    float Z(float t) const { return length_ * (0.5f - t); }
    // Model coordinates of a plan position (x, y, t).
    Vector3 Model(const Vector3& planPosition) const;
    Ring RingAt(float t) const;
    Vector3 Point(float t, float angle) const;
    // The outward unit normal.
    Vector3 Normal(float t, float angle) const;
    // The angle on the right flank (between -pi/2 and pi/2) whose point lies at height y.
    float AngleAtHeight(float t, float y) const;
    // The t of the mesh's ring stations (the snout's and the tail's tips excluded).
    std::vector<float> Stations() const;

    const BodyPlan& plan() const { return plan_; }
    float length() const { return length_; }

private:
    BodyPlan plan_;
    float length_ = 1.0f;
};

} // namespace tools::creatures
