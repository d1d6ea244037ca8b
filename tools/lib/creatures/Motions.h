#pragma once

#include "lib/XWriter.h"
#include "lib/creatures/KindPlan.h"
#include "lib/creatures/Skeleton.h"

#include <string>
#include <vector>

namespace tools::creatures {

// Keyframes run at 4800 ticks a second.
inline constexpr uint32_t kTicksPerSecond = 4800;

// One animation of a kind: set i plays for the letter 'A' + i.
struct MotionSet {
    char letter = 'A';
    std::string name;      // the name of its BinaryAnimationBlock
    float duration = 1.0f; // seconds
    bool loops = true;     // the last key repeats the first
};

// The sets a kind carries: the 23 of a group creature (A..W), the idle "A" of a plain mover, or
// none.
std::vector<MotionSet> KindMotionSets(const KindPlan& plan);

// The rest skeleton posed by a set at a time (seconds): every chain frame's local matrix as the
// set keys it.
Skeleton PoseAt(const KindPlan& plan, const Skeleton& rest, const MotionSet& set, float time);

// The rest skeleton bent by the kind's own swimming beat at a phase (0..1) of one beat: about
// 0.1 L at the tail, up and down for cetaceans, sideways for fish.
Skeleton SwimPose(const KindPlan& plan, const Skeleton& rest, float phase);

// The kind's sets as packed keyframe sets: every chain frame keyed in every set, from the first
// key at tick 0 to the last at the set's duration.
std::vector<PackedSet> BuildKeyframeSets(const KindPlan& plan, const Skeleton& rest);

// The ".anim" text: one BinaryAnimationBlock per set, named after the set, with the block's
// template declared in the file. False (text untouched) when the writer fails.
bool WriteAnimationText(const KindPlan& plan, const Skeleton& rest, std::string* text);

} // namespace tools::creatures
