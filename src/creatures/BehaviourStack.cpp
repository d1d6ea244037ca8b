/*
 * Keeps a creature's behaviours on a stack whose entries share their instances with a per-type
 * cache. Working starters go through one template: fetch or make the instance, ask the current
 * top, let the instance take its argument, then push. EndTop checks the top's class through a
 * visitor before it stops anything.
 */
#include "creatures/BehaviourStack.h"

#include "creatures/ItWander.h"

#include <typeinfo>

BehaviourStack::BehaviourStack(ActorBody* owner) : owner_(owner) {}

BehaviourStack::~BehaviourStack() {
    // With the cache emptied first, the stack's own references no longer have a twin there, so the
    // pops in Clear can destroy the behaviours from the top down.
    cache_.clear();
    Clear();
}

void BehaviourStack::Clear() {
    while (!stack_.empty()) {
        stack_.pop_back();
    }
    stack_.shrink_to_fit();
}

void BehaviourStack::Pop() {
    if (!stack_.empty()) {
        stack_.pop_back();
    }
}

SmartPtr<Behaviour> BehaviourStack::Top() const {
    if (stack_.empty()) {
        return SmartPtr<Behaviour>();
    }
    return stack_.back();
}

Behaviour* BehaviourStack::At(std::size_t i) const {
    return i < stack_.size() ? GetImpl(stack_[i]) : nullptr;
}

template <class X> SmartPtr<Behaviour>& BehaviourStack::Instance() {
    // Indexing inserts an empty slot for a new type; map references stay valid when other types
    // are added later.
    SmartPtr<Behaviour>& slot = cache_[std::type_index(typeid(X))];
    if (!slot) {
        slot = SmartPtr<Behaviour>(new X(owner_));
    }
    return slot;
}

template <class X, class Begin> bool BehaviourStack::Start(Begin begin) {
    SmartPtr<Behaviour>& instance = Instance<X>();
    if (!stack_.empty() && !stack_.back()->AllowInterrupt(*instance)) {
        return false;
    }
    // Runs before the push, so a refusal leaves the stack as it was.
    if (!begin(static_cast<X&>(*instance))) {
        return false;
    }
    stack_.push_back(instance);
    return true;
}

bool BehaviourStack::StartWander() {
    return Start<ItWander>([](ItWander& wander) { return wander.Reset(); });
}

bool BehaviourStack::StartSpeedUp(const float* pitch) {
    return Start<ItSpeedUp>([pitch](ItSpeedUp& speedUp) { return speedUp.Start(pitch); });
}

bool BehaviourStack::StartFollowPath(const FollowPathRequest&) {
    return false;
}

bool BehaviourStack::StartGoOnStage(const GoOnStageRequest&) {
    return false;
}

bool BehaviourStack::StartPlayAnim(const PlayAnimRequest&) {
    return false;
}

bool BehaviourStack::StartEatingFish(SchoolEvent*) {
    return false;
}

bool BehaviourStack::StartAttack(const WeakHandle<ActorBody>&) {
    return false;
}

bool BehaviourStack::StartEscape(const WeakHandle<ActorBody>&) {
    return false;
}

bool BehaviourStack::TopMatches(BehaviourTest test) const {
    return !stack_.empty() && MatchesTest(*stack_.back(), test);
}

bool BehaviourStack::EndTop(BehaviourTest test) {
    if (!TopMatches(test)) {
        return false;
    }
    // With ItSpeedUp above ItWander, a SpeedUp test pops to ItWander; a Wander test then returns
    // true but keeps it running.
    if (stack_.size() > 1) {
        // The cache keeps the instance alive through its Stop and after.
        stack_.back()->Stop();
        Pop();
    }
    return true;
}
