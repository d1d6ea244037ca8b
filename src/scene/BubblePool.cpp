/*
 * Recycles bubbles between a live and a spare list, so that emission needs no new bubbles while
 * enough spares exist. Update runs the emitters first, so bubbles they emit are stepped in the
 * same frame, and then moves the dead ones to the spare list. EmitBubbles draws from that list
 * before making new ones.
 */
#include "scene/BubblePool.h"

#include "services/core/FrameClock.h"

void BubblePool::AddEmitter(const SharedHandle<BubbleEmitter>& emitter) {
    if (emitter) {
        emitters_.push_back(emitter);
    }
}

void BubblePool::EmitBubbles(int n, const BubbleEmitter& emitter) {
    if (n <= 0) {
        return;
    }
    const size_t wanted = static_cast<size_t>(n);
    const size_t reused = std::min(wanted, spare_.size());
    auto end = spare_.begin();
    for (size_t i = 0; i < reused; ++i, ++end) {
        end->Spawn(emitter.position);
    }
    // end stands just past the last respawned spare, so only those nodes are moved; with none
    // reused the range is empty.
    live_.splice(live_.end(), spare_, spare_.begin(), end);
    for (size_t i = reused; i < wanted; ++i) {
        live_.emplace_back(emitter.position);
    }
}

void BubblePool::RemoveFinishedEmitters(float dt) {
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        // The handle is kept while the emitter runs, so an emitter that adds another still
        // finishes its own update.
        const SharedHandle<BubbleEmitter> emitter = *it;
        if (emitter->Update(dt, *this)) {
            it = emitters_.erase(it);
        } else {
            ++it;
        }
    }
}

void BubblePool::Update() {
    RemoveFinishedEmitters(static_cast<float>(FrameClock::Instance().SmoothedDelta()));
    for (auto it = live_.begin(); it != live_.end();) {
        // Taken before the splice, after which the iterator would walk on through spare_.
        const auto next = std::next(it);
        if (it->Update()) {
            spare_.splice(spare_.end(), live_, it);
        }
        it = next;
    }
}

void BubblePool::SortBackToFront(const Vector3& forward) {
    // std::list::sort is a stable merge sort.
    live_.sort([&forward](const Bubble& a, const Bubble& b) {
        return Dot(a.position, forward) > Dot(b.position, forward);
    });
}
