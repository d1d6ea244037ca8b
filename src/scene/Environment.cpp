/*
 * Switches and chooses the creature the camera follows, and releases the shared effect pool at the
 * end. SetFocusTarget passes the hold from the old creature's school to the new one's before it
 * starts the camera turn and the timer; PickFocusTarget just proposes a handle and leaves the
 * focus alone.
 */
#include "scene/Environment.h"

#include "creatures/FishPopulation.h"
#include "creatures/GroupDirector.h"
#include "platform/base/Random.h"
#include "scene/SceneCamera.h"
#include "scene/World.h"

Environment::Environment(World* owner)
    : globalEffect("GlobalParameter.fx"), seabed(20, 20, 2000.0f, 2000.0f, -1200.0f),
      waterSurface(10, 10, 2000.0f, 2000.0f, 0.0f), world(owner) {}

Environment::~Environment() {
    if (effectPool != nullptr) {
        effectPool->Release();
        effectPool = nullptr;
    }
}

bool Environment::SetFocusTarget(const WeakHandle<ModelEntity>& candidate) {
    if (candidate.Get() == focusTarget.Get()) {
        return false;
    }
    if (focusTarget.IsLive()) {
        world->Population().ReleaseWatchedSchool(focusTarget);
    }
    if (candidate.IsLive()) {
        world->Population().HoldWatchedSchool(candidate);
    }
    focusTarget = candidate;
    world->Camera().StartTransition(5.0f);
    world->RestartFocusTimer();
    return true;
}

WeakHandle<ModelEntity> Environment::PickFocusTarget() {
    const float u = static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax);
    WeakHandle<ModelEntity> picked;
    // One draw serves both tests: with groupOnlyFocus clear, 0.3 tries the group and then a
    // school, 0.7 a school alone, and 0.8 gives an empty handle.
    if (u < 0.6f) {
        picked = world->Director().PickRandomMember();
    }
    if (!picked.IsLive() && !world->groupOnlyFocus && u < 0.75f) {
        picked = world->Population().FindSchoolLargerThan(60.0f);
    }
    return picked;
}
