#pragma once

#include "lib/creatures/CreatureMesh.h"
#include "lib/creatures/KindPlan.h"
#include "lib/creatures/Skeleton.h"

#include <string>

namespace tools::creatures {

// The ".x" text of a model: the frame "Scene_Root" holding the mesh and the spine chain below
// it (S01 -> S01A -> ... -> S02 ...), every frame with its FrameTransformMatrix; the mesh with
// normals, texture coordinates, its materials and, when its vertices have influences, one
// SkinWeights per chain frame that moves a vertex, its offset the inverse of the frame's
// combined matrix at rest. False (text untouched) when the writer fails.
bool WriteModelText(const CreatureMesh& mesh, const Skeleton& skeleton, std::string* text);

} // namespace tools::creatures
