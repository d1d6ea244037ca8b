#pragma once

namespace platform::gfx {
class Device;
}

class MoverBase;
class ItWander;
class ItBase;
class ItFollowPath;
class ItGoOnStage;
class ItPlayAnim;
class ItAttack;
class ItEscape;
class ItEatingFish;
class ItSpeedUp;

// Visits one behaviour by its own class, without run-time type information. Every Visit does
// nothing here; a type test derives from it and sets found for the classes it tests.
class BehaviourVisitor {
public:
    virtual ~BehaviourVisitor() = default;
    virtual void Visit(ItWander& behaviour) {}
    virtual void Visit(ItBase& behaviour) {}
    virtual void Visit(ItFollowPath& behaviour) {}
    virtual void Visit(ItGoOnStage& behaviour) {}
    virtual void Visit(ItPlayAnim& behaviour) {}
    virtual void Visit(ItAttack& behaviour) {}
    virtual void Visit(ItEscape& behaviour) {}
    virtual void Visit(ItEatingFish& behaviour) {}
    virtual void Visit(ItSpeedUp& behaviour) {}

    bool found = false;
};

// One thing a creature does: the top of its behaviour stack runs once a frame on the creature's
// mover. Behaviours act on the world only through that mover and through their body. Held by
// SmartPtr; one instance per creature and type, reused for every run.
class Behaviour {
public:
    virtual ~Behaviour() = default;
    // One frame of the behaviour; true when it handed over to another one (callers may ignore
    // it).
    virtual bool Update(MoverBase& mover) = 0;
    // The behaviour is taken off the stack.
    virtual void Stop() = 0;
    // Whether the candidate may be pushed over this behaviour.
    virtual bool AllowInterrupt(Behaviour& candidate) { return true; }
    // Draws the behaviour's debug view; false when it drew nothing of its own.
    virtual bool DebugDraw(platform::gfx::Device* device) { return false; }
    // Calls the visitor's Visit for this behaviour's own class.
    virtual void Accept(BehaviourVisitor& visitor) = 0;
};
