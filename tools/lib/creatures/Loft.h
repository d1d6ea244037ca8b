#pragma once

#include "lib/creatures/CreatureMesh.h"

#include <functional>
#include <vector>

namespace tools::creatures {

// One cross-section of a loft: a super-ellipse around its centre, spanned by two unit axes.
// The point at angle a is centre + side * halfSide * SignedPow(cos a, 2 / exponent)
// + up * (halfUp or halfDown) * SignedPow(sin a, 2 / exponent), halfUp above and halfDown below.
struct Ring {
    Vector3 centre;
    Vector3 side{1.0f, 0.0f, 0.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
    float halfSide = 1.0f;
    float halfUp = 1.0f;
    float halfDown = 1.0f;
    float exponent = 2.0f;
    // The section's own coordinate along the loft (texture v or span fraction).
    float along = 0.0f;

    Vector3 Point(float angle) const;
};

struct LoftOptions {
    // Points around each ring (a seam column is added for the texture).
    int around = 16;
    // The angle of the first point of every ring (the texture seam).
    float startAngle = 0.0f;
    // Closing the ends: a fan to the tip point (the ring's centre when the tip is not given).
    bool capStart = true;
    bool capEnd = true;
    bool startTipGiven = false;
    bool endTipGiven = false;
    Vector3 startTip;
    Vector3 endTip;
    // Texture coordinates of a ring point from the ring and the angle's fraction of a turn
    // (0 at startAngle, 1 a turn later).
    std::function<void(const Ring& ring, float turn, float& u, float& v)> uv;
};

// Adds the loft's vertices and faces to the mesh's current part, wound outward, and gives the
// part smooth normals.
void AddLoft(CreatureMesh& mesh, const std::vector<Ring>& rings, const LoftOptions& options);

} // namespace tools::creatures
