#pragma once

#include "lib/creatures/CreatureMesh.h"
#include "lib/creatures/KindPlan.h"

namespace tools::creatures {

// The texture of a kind's atlas: "<stem>-d.tga".
std::string AtlasName(const KindPlan& plan);

// The kind's whole mesh: trunk, fins and eyes in the one "-d." material, the marker subsets of
// the fins, the eyes ("ey") and the mouth ("mo1"), and, when the kind has frames, skin weights
// along its spine chain.
CreatureMesh BuildCreatureMesh(const KindPlan& plan);

// The parts one at a time (used by the builder and its tests).
void AddTrunk(CreatureMesh& mesh, const KindPlan& plan, uint32_t material);
void AddFin(CreatureMesh& mesh, const KindPlan& plan, const FinPlan& fin, uint32_t material);
void AddEyes(CreatureMesh& mesh, const KindPlan& plan, uint32_t material);
void AddMouthMarker(CreatureMesh& mesh, const KindPlan& plan);

} // namespace tools::creatures
