#pragma once

#include "lib/XWriter.h"
#include "lib/creatures/CreatureMesh.h"
#include "lib/creatures/KindPlan.h"

#include <string>

namespace tools::creatures {

// The FishAtt2 parameter block of a kind: its swimming, schooling, light and collision values
// at their offsets, the mouth point from the mesh's "mo1" marker (in body lengths). The
// material flags (25, 26, 29) are set only when the kind's material path is in paths.
ParameterBlock KindParameters(const KindPlan& plan, const CreatureMesh& mesh,
                              MaterialPathSet paths);

// The ".att" text of a kind: its FishAtt2 block; hinge controls on its pectoral groups (rate
// and angle from the plan, the hinge point at the fin's root, the box of its vertices); the
// flukes' own flex as a box-wave control and an empty control for a stiff dorsal fin (a
// cetacean's); and the names of its animation sets. False (text untouched) when the writer
// fails.
bool WriteAttributeText(const KindPlan& plan, const CreatureMesh& mesh, MaterialPathSet paths,
                        std::string* text);

} // namespace tools::creatures
