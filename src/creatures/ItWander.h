#pragma once

#include "creatures/ItBase.h"
#include "services/core/Handles.h"
#include "services/math/Vector3.h"

// The neighbours a wanderer schools with: weighted sums of their positions and headings, each
// with its weight sum, and their count.
struct NeighbourAccumulator {
    Vector3 position;
    float positionWeight = 0.0f;
    Vector3 heading;
    float headingWeight = 0.0f;
    int count = 0;
};

// The prey a wanderer picks among its candidates; no choice at first.
struct PreyChooser {
    WeakHandle<ActorBody> choice;
    float choiceRank = 0.0f;
    float choiceDistance = 0.0f;
};

// Every creature's resting behaviour, at the bottom of its stack from its creation: swims at
// the default speed, schools with nearby creatures of its kind and looks out for weaker
// neighbours to attack.
class ItWander : public ItBase {
public:
    explicit ItWander(ActorBody* owner) : ItBase(owner) {}

    void Accept(BehaviourVisitor& visitor) override { visitor.Visit(*this); }
    // Adds the schooling force to the summed forces and steers at the default speed.
    void Steer(MoverBase& mover) override;
    // Starts an attack on the chosen prey candidate; true when the attack started.
    bool CheckDone() override;

    // Toward the neighbours' mean heading and their mean position, by the sociability and the
    // school alignment gain; zero without sociability or neighbours.
    Vector3 SchoolingForce();
    // Adds the neighbours of the same kind (or both grouping with others) ahead or beside and
    // within reach; the sums become weighted means when both weight sums exceed 0.001. Returns
    // the count. Dead members are erased from the member map.
    int GatherNeighbours(NeighbourAccumulator& accumulator);
    // Offers one candidate to the chooser.
    void ChoosePrey(PreyChooser& chooser, const WeakHandle<ActorBody>& candidate) const;
};

// A short burst of fast swimming, optionally climbing or diving, that cannot be interrupted
// and ends itself once more than 4 s have passed.
class ItSpeedUp : public ItWander {
public:
    explicit ItSpeedUp(ActorBody* owner) : ItWander(owner) {}

    bool AllowInterrupt(Behaviour& candidate) override { return false; }
    void Accept(BehaviourVisitor& visitor) override { visitor.Visit(*this); }
    // The pitch rate from the pointed value (0 for null), then as Reset; true.
    bool Start(const float* pitchRate);
    void Steer(MoverBase& mover) override;
    // Ends the burst (through the owner) once more than 4 s have passed.
    bool CheckDone() override;

    // The angle (radians) the steering heading is turned up or down by, fading out over the
    // first 4 s; negative values raise the nose.
    float pitch = 0.0f;
};
