#pragma once

#include "creatures/Behaviour.h"
#include "creatures/BehaviourTests.h"
#include "services/core/Handles.h"
#include "services/core/SmartPtr.h"

#include <cstddef>
#include <deque>
#include <map>
#include <typeindex>

class ActorBody;
class SchoolEvent;
struct FollowPathRequest;
struct GoOnStageRequest;
struct PlayAnimRequest;

// A creature's behaviours, of which only the top one runs. Every behaviour type has one
// instance per creature, made on its first start and reused; starting asks the top whether it
// may be interrupted, lets the instance accept its argument and pushes it (the same instance
// may be pushed again while it is on the stack). The bottom behaviour, the ItWander the body
// starts first, is never popped by the enders.
class BehaviourStack {
public:
    // Empty stack and cache; the owner (not owned) starts its wanderer.
    explicit BehaviourStack(ActorBody* owner);
    // Empties the cache, then the stack.
    ~BehaviourStack();
    BehaviourStack(const BehaviourStack&) = delete;
    BehaviourStack& operator=(const BehaviourStack&) = delete;

    // Releases the behaviours from the top down.
    void Clear();
    // Releases the top behaviour, when there is one.
    void Pop();
    // The top behaviour, null when the stack is empty.
    SmartPtr<Behaviour> Top() const;
    std::size_t Size() const { return stack_.size(); }
    std::size_t CachedCount() const { return cache_.size(); }
    // The behaviour at depth i from the bottom.
    Behaviour* At(std::size_t i) const;

    // Each starts a behaviour of its type with its argument: false, with the stack unchanged,
    // when the top refuses the interruption or the behaviour refuses its argument.
    bool StartWander();
    // The pitch angle may be null (no pitch).
    bool StartSpeedUp(const float* pitch);
    // The behaviours of paths, stages, animations, feeding, attacks and escapes are not part of
    // this system yet: their starters refuse (false) and change nothing.
    bool StartFollowPath(const FollowPathRequest& request);
    bool StartGoOnStage(const GoOnStageRequest& request);
    bool StartPlayAnim(const PlayAnimRequest& request);
    bool StartEatingFish(SchoolEvent* prey);
    bool StartAttack(const WeakHandle<ActorBody>& prey);
    bool StartEscape(const WeakHandle<ActorBody>& threat);

    // Whether the top behaviour is of the tested type(s); false for an empty stack.
    bool TopMatches(BehaviourTest test) const;
    // Ends the top behaviour when it matches the test: stopped and popped unless it is the only
    // one. Returns whether it matched.
    bool EndTop(BehaviourTest test);

private:
    // The cache's instance of X, made with the owner on first use.
    template <class X> SmartPtr<Behaviour>& Instance();
    // Pushes the instance of X when the top, if any, lets it over and begin (the instance)
    // accepts the start.
    template <class X, class Begin> bool Start(Begin begin);

    std::deque<SmartPtr<Behaviour>> stack_;
    std::map<std::type_index, SmartPtr<Behaviour>> cache_;
    ActorBody* owner_ = nullptr;
};
