#pragma once

#include "scene/Bubble.h"
#include "services/core/Handles.h"
#include "services/math/Vector3.h"

#include <list>

class BubblePool;

// A source of bubbles kept in the pool's emitter list until its update reports the end. It
// puts new bubbles into the pool at its position with BubblePool::EmitBubbles.
class BubbleEmitter {
public:
    virtual ~BubbleEmitter() = default;
    // One frame of dt seconds; true when the emitter is finished and leaves the pool.
    virtual bool Update(float dt, BubblePool& pool) = 0;

    Vector3 position;
};

// Every bubble of the scene: the live ones, the dead ones kept for reuse, and the emitters.
// Bubbles move between the two lists without being copied and are never freed before the pool.
class BubblePool {
public:
    using Bubbles = std::list<Bubble>;

    void AddEmitter(const SharedHandle<BubbleEmitter>& emitter);
    // n bubbles at the emitter's position: spares are spawned again and moved to the end of the
    // live list first, new ones are made for the rest.
    void EmitBubbles(int n, const BubbleEmitter& emitter);
    // Runs every emitter (removing the finished ones), then every live bubble; the dead move to
    // the spare list.
    void Update();
    // Orders the live bubbles by d = position . forward, largest first; bubbles of equal d keep
    // their order.
    void SortBackToFront(const Vector3& forward);

    Bubbles& Live() { return live_; }
    const Bubbles& Live() const { return live_; }
    const Bubbles& Spare() const { return spare_; }
    size_t EmitterCount() const { return emitters_.size(); }

private:
    void RemoveFinishedEmitters(float dt);

    Bubbles live_;
    Bubbles spare_;
    std::list<SharedHandle<BubbleEmitter>> emitters_;
};
