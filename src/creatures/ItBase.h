#pragma once

#include "creatures/Behaviour.h"
#include "services/core/Handles.h"
#include "services/math/Vector3.h"

#include <vector>

class ActorBody;
class FishAttributes;

// y0 when x < x0, y1 when x > x1, else the straight line between (x0, y0) and (x1, y1).
float RemapClamped(float x, float x0, float x1, float y0, float y1);

// The common base of the steering behaviours. Its update sums the forces that keep the
// creature inside its box, above the seabed and away from its neighbours; a strong total (the
// budget of 2 spent) goes to the mover at twice the default speed, a weaker one is left to the
// concrete behaviour's own steering; then the behaviour tells whether it is done.
class ItBase : public Behaviour {
public:
    // The owner is not owned; it outlives its behaviours.
    explicit ItBase(ActorBody* owner);

    bool Update(MoverBase& mover) override;
    // Keeps the clock's time as the stop time.
    void Stop() override;
    // Sets the green debug material; draws nothing of its own.
    bool DebugDraw(platform::gfx::Device* device) override;
    void Accept(BehaviourVisitor& visitor) override { visitor.Visit(*this); }

    // Force, urgency and elapsed time 0, never stopped; true.
    virtual bool Reset();
    // The concrete behaviour's own steering, run when the summed forces stay below 2.
    virtual void Steer(MoverBase& mover) = 0;
    // Ends or switches the behaviour when its goal is reached; true when it did.
    virtual bool CheckDone() = 0;

    // With no urgency left (urgency <= 0): urgency 2 and the owner's stack is asked to start
    // wandering; true whether or not the stack accepted. Otherwise false and nothing changes.
    bool FallBackToWander();

    // Containment, then separation, added within the budget of 2.
    Vector3 SumForces(MoverBase& mover);
    // Back toward the inside of the reference frame's box from 0.4 of its half-size on, and up
    // from the seabed's clearance; zero without a reference frame.
    Vector3 ContainmentForce(MoverBase& mover);
    // Away from the group members closer than 2.2 of their size; overlapping bodies are also
    // moved apart sideways at once. Fills the prey candidates. Dead members are erased from the
    // member map.
    Vector3 SeparationForce(MoverBase& mover);
    // Adds f to total within the total's length budget of 2: f is scaled to the budget left
    // when longer, and nothing is added when budget left x |f| <= 0.01. Returns the length
    // added.
    static float AccumulateForce(Vector3& total, const Vector3& f);

    ActorBody* owner = nullptr;
    // The last summed force.
    Vector3 force;
    // Grows while strong forces push the creature, decays otherwise.
    float urgency = 0.0f;
    // Seconds since the behaviour was (re)started.
    float elapsed = 0.0f;
    // The clock's time of the last Stop, -1 when never stopped.
    float stopTime = -1.0f;
    // Near neighbours of lower rank, rebuilt by every update.
    std::vector<WeakHandle<ActorBody>> preyCandidates;
};

// The parameter block a body is tuned by: its attributes, or those of a new record when the
// body has none yet.
const FishAttributes& BodyParameters(const ActorBody& body);
