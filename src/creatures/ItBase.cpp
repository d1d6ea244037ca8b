/*
 * Runs one step of steering for a creature. Update sums containment and separation under a shared
 * length budget, then either sends that force straight to the mover or lets the concrete behaviour
 * steer, and last asks it whether it is done. SeparationForce also fills the prey candidates on
 * its way through the neighbours, so CheckDone finds them fresh in the same update. The force
 * field is shared too: a concrete Steer can build on the sum left there.
 */
#include "creatures/ItBase.h"

#include "creatures/BehaviourStack.h"
#include "models/FishAttributes.h"
#include "models/MoverBase.h"
#include "platform/gfx/Device.h"
#include "scene/ActorBody.h"
#include "scene/Seabed.h"
#include "services/core/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kForceBudget = 2.0f;
constexpr size_t kNormalSpeed = 4;
constexpr size_t kRank = 116;

float Rank(const ActorBody& body) {
    return BodyParameters(body).GetFloat(kRank);
}

} // namespace

// Needs x0 < x1, since equal bounds would divide by zero when x meets them; y0 may be larger than
// y1 for a falling line.
float RemapClamped(float x, float x0, float x1, float y0, float y1) {
    if (x < x0) {
        return y0;
    }
    if (x > x1) {
        return y1;
    }
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

const FishAttributes& BodyParameters(const ActorBody& body) {
    // One shared record serves bodies without attributes, so callers can read parameters without a
    // null check.
    static const FishAttributes defaults;
    return body.attributes != nullptr ? *body.attributes : defaults;
}

ItBase::ItBase(ActorBody* ownerBody) : owner(ownerBody) {}

bool ItBase::Reset() {
    force = Vector3();
    urgency = 0.0f;
    elapsed = 0.0f;
    stopTime = -1.0f;
    return true;
}

void ItBase::Stop() {
    stopTime = static_cast<float>(FrameClock::Instance().Time());
}

bool ItBase::DebugDraw(platform::gfx::Device* device) {
    static const platform::gfx::Material kGreen = [] {
        platform::gfx::Material material;
        material.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
        material.ambient = {0.0f, 1.0f, 0.0f, 1.0f};
        material.emissive = {0.0f, 1.0f, 0.0f, 1.0f};
        return material;
    }();
    // The material is static, so its address stays valid after this call.
    device->SetMaterial(&kGreen);
    return false;
}

bool ItBase::Update(MoverBase& mover) {
    const float dt = MoverStep();
    // Must precede SumForces, because SeparationForce only appends.
    preyCandidates.clear();
    elapsed += dt;
    force = SumForces(mover);
    if (force.Length() >= kForceBudget) {
        mover.Steer(force, 2.0f * BodyParameters(*owner).GetFloat(kNormalSpeed));
        // Urgency climbs by 10 a second and falls by 1: a strong push of 0.2 s takes it from 0 to
        // about 2, which then needs about 2 s to fade.
        if (urgency < 2.0f) {
            urgency += 10.0f * dt;
        }
    } else {
        Steer(mover);
        if (urgency > 0.0f) {
            urgency -= dt;
        }
    }
    return CheckDone();
}

bool ItBase::FallBackToWander() {
    if (urgency > 0.0f) {
        return false;
    }
    // Refilling urgency spaces out the requests: further calls return false until Update has
    // counted it down again.
    urgency = 2.0f;
    owner->behaviours->StartWander();
    return true;
}

Vector3 ItBase::SumForces(MoverBase& mover) {
    Vector3 total;
    // Containment goes first and so has priority: if it uses 1.5 of the budget, separation gets at
    // most 0.5.
    AccumulateForce(total, ContainmentForce(mover));
    AccumulateForce(total, SeparationForce(mover));
    return total;
}

float ItBase::AccumulateForce(Vector3& total, const Vector3& f) {
    const float left = kForceBudget - total.Length();
    const float length = f.Length();
    // Also catches a zero-length f, which would divide by zero below. With 1.5 spent and |f| = 2,
    // 0.5 is left, so f is scaled by 0.25.
    if (left * length <= 0.01f) {
        return 0.0f;
    }
    const float added = std::min(left, length);
    total += f * (added / length);
    return added;
}

Vector3 ItBase::ContainmentForce(MoverBase& mover) {
    Vector3 f;
    if (owner->referenceFrame == nullptr) {
        return f;
    }
    const Matrix4& frame = *owner->referenceFrame;
    const Vector3 position = owner->Position();
    Vector3 p;
    // In the frame's own coordinates the box runs from -0.5 to 0.5 on each axis, whatever its real
    // size.
    TransformPoint(p, position, owner->referenceInverse);
    const float e = p.Length();
    if (e > 0.4f) {
        const float w = e < 0.5f ? 0.0f : std::min(2.0f * (e - 0.5f), 1.0f);
        Vector3 axes[3];
        for (int i = 0; i < 3; ++i) {
            // The rows carry the box's size, so they are normalised to serve as pure directions.
            frame.GetRow(i).Normalized(axes[i]);
        }
        f = -(axes[0] * p.x + axes[1] * p.y + axes[2] * p.z);
        for (float* component : {&f.x, &f.y, &f.z}) {
            // Small parts are dropped to leave free movement along that world axis. In an unturned
            // box, p = (0.3, 0.3, 0.2) has length 0.47 but yields no push.
            if (std::fabs(*component) < 0.4f) {
                *component = 0.0f;
            }
        }
        f *= 1.0f / e;
        // The sixth power makes the push start softly: e = 0.45 gives r = 0.5 and a factor of 4 /
        // 64 = 0.0625, while from e = 0.5 on the factor is 4.
        const float r = RemapClamped(0.5f - e, 0.0f, 0.099999994f, 4.0f, 0.0f) * 0.25f;
        const float r2 = r * r;
        // Up to e = 0.5 w is 0, so only a creature heading outward is pushed; beyond that w sets a
        // minimum that reaches 1 at e = 1.
        f *= 4.0f * r2 * r2 * r2 * std::max(w, -Dot(f, owner->Forward()));
    }
    if (g_seabed != nullptr) {
        const float size = owner->size;
        const float clearance = std::clamp(2.0f * size, 30.0f, 1000.0f);
        const float gap = position.y - (g_seabed->HeightAt(position.x, position.z) + clearance);
        if (gap < 0.001f) {
            // The gap is negative below the clearance, so this pushes up: 5 too low at size 10
            // adds 1.
            f.y -= 2.0f * gap / size;
        }
    }
    return f;
}

Vector3 ItBase::SeparationForce(MoverBase& mover) {
    Vector3 sum;
    MemberMap* members = owner->GetGroupMembers();
    if (members == nullptr) {
        return sum;
    }
    const float dt = MoverStep();
    const Vector3 own = owner->Position();
    Vector3 forward;
    owner->Forward().Normalized(forward);
    const float ownSize = owner->size;
    const float ownRank = Rank(*owner);
    for (auto entry = members->begin(); entry != members->end();) {
        const ActorBody* other = entry->second.Get();
        if (other == nullptr) {
            entry = members->erase(entry);
            continue;
        }
        const WeakHandle<ActorBody>& handle = entry->second;
        // Advanced before the tests below, so that their continue statements cannot stall the
        // loop; handle still refers to the current entry.
        ++entry;
        if (other == owner) {
            continue;
        }
        const Vector3 d = own - other->Position();
        const float l = d.Length();
        const float u = 2.2f * other->size;
        const float sizes = ownSize + other->size;
        if (l < u) {
            float w = other->size / ownSize;
            // Much smaller neighbours are ignored at this range, for the prey test as well.
            if (w < 0.2f) {
                continue;
            }
            w = std::min(w, 8.0f);
            const float v = std::clamp(2.0f - 2.0f * (l / u), 0.0f, 2.0f);
            // At half the range v is 1, so an equally large neighbour gives 0.5; at no distance v
            // is 2 and it gives 2.
            const float a = v * v * w * 0.5f;
            // Bodies at the same spot have no direction between them, so x is used and the
            // division by l avoided.
            const Vector3 contribution = l > 0.0001f ? d * (a / l) : Vector3{a, 0.0f, 0.0f};
            sum += contribution;
            const float overlap = l / sizes;
            if (overlap < 1.0f) {
                // Removing the part along the heading keeps the shift from speeding up or braking
                // the creature.
                const Vector3 sideways = contribution - forward * Dot(contribution, forward);
                mover.Translate(sideways * ((1.0f - overlap) * 0.5f * ownSize * dt));
            }
        }
        // Higher rank widens the range: rank 2 with sizes 10 and 5 reaches up to 90.
        if (3.0f * ownRank > l / sizes && ownRank > Rank(*other)) {
            preyCandidates.push_back(handle);
        }
    }
    return sum * 0.5f;
}
