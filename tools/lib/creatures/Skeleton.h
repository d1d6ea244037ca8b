#pragma once

#include "lib/creatures/CreatureMesh.h"
#include "lib/creatures/KindPlan.h"
#include "services/math/Matrix4.h"

#include <string>
#include <vector>

namespace tools::creatures {

// A frame of the generated hierarchy: "Scene_Root" first (identity), then the spine chain,
// each frame the only child of the one before it (S01 -> S01A -> ... -> S02 -> ...).
struct SkeletonFrame {
    std::string name;
    int parent = -1;
    float t = 0.0f; // along the body
    float z = 0.0f; // the model's z of the frame at rest
    Matrix4 local;  // relative to the parent, at rest
    Matrix4 combined;
};

struct Skeleton {
    std::vector<SkeletonFrame> frames;

    int Find(const std::string& name) const;
    // Combined matrices from the locals, parents before children.
    void UpdateCombined();
};

// The kind's skeleton; only "Scene_Root" for a kind without frames.
Skeleton BuildSkeleton(const KindPlan& plan);

// Skin weights along the chain by z, as a spine skeleton blends them: a vertex belongs to the
// frame above it and blends smoothly into the neighbouring frames near a frame's own z. At most
// two influences; the chain's last frame (the tail's tip) carries none.
void AssignSpineWeights(CreatureMesh& mesh, const Skeleton& skeleton);

// The vertices moved by the frames' current combined matrices (each bone's offset being the
// inverse of its combined matrix at rest): positions and normals of a posed copy.
CreatureMesh PoseMesh(const CreatureMesh& mesh, const Skeleton& rest, const Skeleton& posed);

} // namespace tools::creatures
