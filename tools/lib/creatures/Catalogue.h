#pragma once

#include "lib/creatures/KindPlan.h"

#include <vector>

namespace tools::creatures {

// Every generated creature kind: the group creatures of the user slots ("Fish\\KV1000n"), the
// feeding school and the ambient schools ("fish\\event\\KV200nn").
std::vector<KindPlan> CreatureKinds();

// One kind by its stem; an empty plan (no stem) when there is none.
KindPlan FindKind(const std::string& stem);

} // namespace tools::creatures
