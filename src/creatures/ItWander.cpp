/*
 * Supplies the steering and goal checks that the base update calls for a wandering creature and
 * for a short burst of speed. Wandering adds a schooling pull, made from weighted means over the
 * group members, to the force the base has already summed, then looks through the prey candidates
 * gathered in the same update. The burst replaces both steps: it follows its own heading with a
 * fading speed and ends by elapsed time.
 */
#include "creatures/ItWander.h"

#include "creatures/BehaviourStack.h"
#include "models/FishAttributes.h"
#include "models/MoverBase.h"
#include "scene/ActorBody.h"
#include "scene/Seabed.h"
#include "services/math/WorldConstants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kSchoolPower = 0;
constexpr size_t kAlignmentGain = 72;
constexpr size_t kDownwardPush = 108;
constexpr size_t kRank = 116;
constexpr size_t kNotPrey = 124;
constexpr size_t kGroupsWithOthers = 140;

// The ground height under (x, z); the sea floor's height without a seabed.
float GroundHeightUnder(const Vector3& p) {
    return g_seabed != nullptr ? g_seabed->HeightAt(p.x, p.z) : SeaFloorHeight();
}

} // namespace

void ItWander::Steer(MoverBase& mover) {
    // The base update has already filled force, so schooling gets only the budget left over. The
    // downward push below is added outside that budget.
    AccumulateForce(force, SchoolingForce());
    if (BodyParameters(*owner).GetFloat(kDownwardPush) > 0.5f) {
        force.y -= 0.3f;
    }
    mover.Steer(force, -1.0f);
}

Vector3 ItWander::SchoolingForce() {
    const FishAttributes& parameters = BodyParameters(*owner);
    const float a = parameters.GetFloat(kSchoolPower);
    if (a == 0.0f) {
        return Vector3();
    }
    const float k = parameters.GetFloat(kAlignmentGain);
    NeighbourAccumulator neighbours;
    if (GatherNeighbours(neighbours) == 0) {
        return Vector3();
    }
    const Vector3 forward = owner->Forward();
    Vector3 r;
    Vector3 heading = neighbours.heading;
    const float s = heading.Length();
    if (s > 0.0001f) {
        heading *= 1.0f / s;
        // Neighbours that agree give a longer mean heading, so s makes an orderly school align
        // more strongly than a scattered one.
        r = (heading - forward) * (s * k * a);
    }
    Vector3 d = neighbours.position - owner->Position();
    // A centre behind the creature keeps only its sideways part, so the school does not pull it
    // backwards.
    if (Dot(d, forward) < 0.0f) {
        d -= forward * Dot(d, forward);
    }
    const float length = d.Length();
    if (length > 0.001f) {
        const Vector3 u = d * (1.0f / length);
        // 0 when the centre lies along the mean heading, 1 when it lies square to it; with a = 1
        // the pull then is 0.5. The clamp keeps the base of the power from going negative.
        const float across = std::clamp(1.0f - std::fabs(Dot(u, heading)), 0.0f, 1.0f);
        r += u * (std::pow(across, 0.7f) * a * 0.5f);
    }
    return r;
}

int ItWander::GatherNeighbours(NeighbourAccumulator& accumulator) {
    MemberMap* members = owner->GetGroupMembers();
    if (members == nullptr) {
        return accumulator.count;
    }
    const Vector3 own = owner->Position();
    const Vector3 forward = owner->Forward();
    const float size = owner->size;
    const bool groupsWithOthers = BodyParameters(*owner).GetByte(kGroupsWithOthers) != 0;
    for (auto entry = members->begin(); entry != members->end();) {
        const ActorBody* other = entry->second.Get();
        if (other == nullptr) {
            entry = members->erase(entry);
            continue;
        }
        ++entry;
        if (other == owner) {
            continue;
        }
        const bool sameKind = other->kindId == owner->kindId;
        if (!sameKind &&
            !(groupsWithOthers && BodyParameters(*other).GetByte(kGroupsWithOthers) != 0)) {
            continue;
        }
        const Vector3 toOther = other->Position() - own;
        const float e = toOther.Length();
        // A neighbour at the same spot has no direction and would divide by zero below.
        if (e < 0.0001f) {
            continue;
        }
        // For a unit forward axis this leaves out neighbours more than 120 degrees off the
        // heading.
        if (Dot(toOther, forward) / e < -0.5f) {
            continue;
        }
        // Distance counts from two body sizes on and reaches 1 at the end of the reach: size 10,
        // reachFactor 5 and e = 45 give 25 / 50 = 0.5.
        const float v = std::max(0.0f, (e - 2.0f * size) / (size * owner->reachFactor));
        if (v > 1.0f) {
            continue;
        }
        // Falls from 0.8 close by to 0 at the end of the reach; v = 0.5 gives 0.9 * 0.5 = 0.45.
        const float w = (0.2f * v + 0.8f) * (1.0f - v);
        if (w < 0.0f) {
            continue;
        }
        // The floor lets distant neighbours still draw the creature toward them when their heading
        // hardly counts.
        const float positionWeight = std::max(0.2f, w);
        accumulator.position += other->Position() * positionWeight;
        accumulator.positionWeight += positionWeight;
        accumulator.heading += other->Forward() * w;
        accumulator.headingWeight += w;
        ++accumulator.count;
    }
    if (accumulator.positionWeight > 0.001f && accumulator.headingWeight > 0.001f) {
        accumulator.position *= 1.0f / accumulator.positionWeight;
        accumulator.heading *= 1.0f / accumulator.headingWeight;
    }
    return accumulator.count;
}

bool ItWander::CheckDone() {
    if (preyCandidates.empty()) {
        return false;
    }
    PreyChooser chooser;
    for (const WeakHandle<ActorBody>& candidate : preyCandidates) {
        ChoosePrey(chooser, candidate);
    }
    // Without a live choice the stack is not asked at all, and a refused attack leaves the
    // creature wandering.
    return chooser.choice.IsLive() && owner->behaviours->StartAttack(chooser.choice);
}

void ItWander::ChoosePrey(PreyChooser& chooser, const WeakHandle<ActorBody>& candidate) const {
    const ActorBody* prey = candidate.Get();
    if (prey == nullptr) {
        return;
    }
    const FishAttributes& parameters = BodyParameters(*prey);
    if (parameters.GetFloat(kNotPrey) != 0.0f) {
        return;
    }
    const float rank = parameters.GetFloat(kRank);
    const float distance = (prey->Position() - owner->Position()).Length();
    const bool hasChoice = chooser.choice.IsLive();
    bool accept = false;
    // The lowest non-zero rank wins, but rank 0 beats it, and among rank 0 the nearest wins. For
    // an owner of rank 5, candidates of rank 3, rank 0 at 40 and rank 0 at 25 are accepted in
    // turn, so the last is chosen. Equal non-zero ranks keep the first.
    if (rank != 0.0f) {
        accept = rank < BodyParameters(*owner).GetFloat(kRank) &&
                 (!hasChoice || rank < chooser.choiceRank);
    } else {
        accept = !hasChoice || chooser.choiceRank != 0.0f || distance < chooser.choiceDistance;
    }
    if (accept) {
        chooser.choice = candidate;
        chooser.choiceRank = rank;
        chooser.choiceDistance = distance;
    }
}

bool ItSpeedUp::Start(const float* pitchAngle) {
    pitch = pitchAngle != nullptr ? *pitchAngle : 0.0f;
    // Reset puts elapsed back to 0, which both the fade in Steer and the end in CheckDone count
    // from.
    return Reset();
}

void ItSpeedUp::Steer(MoverBase& mover) {
    const Vector3 position = owner->Position();
    const float ground = GroundHeightUnder(position);
    // A climb stops above -300 and a dive within 300 of the ground. Clearing the field cancels the
    // pitch for the rest of the burst.
    if ((pitch < 0.0f && position.y > -300.0f) || (pitch > 0.0f && position.y < ground + 300.0f)) {
        pitch = 0.0f;
    }
    const float d = std::clamp(elapsed * 0.25f, 0.1f, 1.0f);
    // Fades from about 0.95 to 0 at 4 s. After 2 s it is 0.71, for a speed of 3.18; from about 3.2
    // s on the minimum of 2 holds.
    const float e = std::sqrt(1.0f - d);
    Matrix4 m = *owner->worldMatrix;
    const float forwardY = m._32;
    // A heading already steep in the wanted direction is not turned further, which keeps the
    // creature from looping over.
    if (pitch != 0.0f && !(forwardY > 0.5f && pitch < 0.0f) &&
        !(forwardY < -0.5f && pitch > 0.0f)) {
        m.RotateAxis(m.GetRow(0), pitch * e, false);
    }
    // Only the turned copy of the matrix gives the direction; the summed forces and schooling are
    // not used here.
    mover.Steer(m.GetRow(2) * 2.0f, std::max(2.0f, 4.5f * e));
}

bool ItSpeedUp::CheckDone() {
    // The time test comes first, so the owner is not asked early; if it returns false, later
    // updates ask again.
    return elapsed > 4.0f && owner->EndSpeedUp();
}
