#include "creatures/GroupDirector.h"

#include "creatures/SchoolEvent.h"
#include "platform/base/Random.h"
#include "scene/ModelEntity.h"
#include "scene/SceneCamera.h"
#include "scene/ViewRegions.h"
#include "services/core/FrameClock.h"

GroupDirector::GroupDirector(SchoolEvent* prey) : schoolEvent(prey) {}

WeakHandle<ModelEntity> GroupDirector::PickRandomMember() {
    if (members.empty()) {
        return WeakHandle<ModelEntity>();
    }
    auto picked = members.begin();
    std::advance(picked, platform::Rand() % static_cast<int>(members.size()));
    return *picked;
}

const Matrix4* GroupDirector::GetGroupFrame() const {
    return memberCount > 0 ? &groupFrame : nullptr;
}

void GroupDirector::SetStage(const Matrix4& newStage) {
    stage = MakeHandle<Matrix4>(newStage);
}

void GroupDirector::ClearStage() {
    stage.Reset();
    hunting = false;
}

WeakHandle<ModelEntity> GroupDirector::StartTouchEvent(const Matrix4* cameraToWorld) {
    state = kTouchEvent;
    touchEvent = MakeHandle<DolphinTouchEvent>();
    const WeakHandle<ModelEntity> found = AssignEvent();
    if (found.IsLive()) {
        state = kTouchEvent;
        const double u = platform::Rand() / static_cast<double>(platform::kRandMax);
        touchTimer.Restart((u + 1.0) * 30.0);
    } else {
        state = kIdle;
    }
    return found;
}

WeakHandle<ModelEntity> GroupDirector::StartBumpEvent(SceneCamera& camera) {
    const WeakHandle<ModelEntity> found = AssignEvent();
    state = found.IsLive() ? kBumpEvent : kIdle;
    return found;
}

WeakHandle<ModelEntity> GroupDirector::AssignEvent() {
    return performer;
}

void GroupDirector::EndPerformance() {
    performer.Reset();
}

void GroupDirector::StartHunt(SceneCamera& camera) {
    const Matrix4 region = MakeEventViewRegion(camera.CameraToWorld());
    SetStage(region);
    schoolEvent->SetStage(region);
    hunting = true;
}

void GroupDirector::EndHunt(SceneCamera& camera) {
    SetStage(MakeNearViewRegion(camera.CameraToWorld()));
    hunting = false;
}

bool GroupDirector::PerformRandomAct() {
    if (performer.IsLive() || members.empty()) {
        return false;
    }
    PickRandomMember();
    return true;
}

bool GroupDirector::Update(SceneCamera& camera) {
    if (hunting && !schoolEvent->HasFish()) {
        EndHunt(camera);
    }
    if (const SharedHandle<ModelEntity> acting = performer.Lock()) {
        if (!acting->event) {
            EndPerformance();
        }
    } else if (state == kBumpEvent) {
        state = kIdle;
        return true;
    }
    if (!hunting) {
        Regroup();
    }
    if (touchTimer.elapsed < touchTimer.duration &&
        touchTimer.Advance(FrameClock::Instance().SmoothedDelta())) {
        return false;
    }
    if (state == kTouchEvent) {
        EndPerformance();
    }
    return false;
}

WeakHandle<DolphinTouchEvent> GroupDirector::GetTouchEvent() const {
    return WeakHandle<DolphinTouchEvent>(touchEvent);
}

void GroupDirector::Regroup() {
    Vector3 positionSum;
    Vector3 forwardSum;
    uint32_t living = 0;
    for (auto member = members.begin(); member != members.end();) {
        const ModelEntity* entity = member->Get();
        if (entity == nullptr) {
            member = members.erase(member);
            continue;
        }
        positionSum += entity->worldMatrix.GetRow(3);
        forwardSum += entity->worldMatrix.GetRow(2);
        ++living;
        ++member;
    }
    memberCount = living;
    if (living == 0) {
        return;
    }
    const float share = 1.0f / static_cast<float>(living);
    const Vector3 forward = forwardSum * share;
    // A mean forward axis of (almost) no length keeps the previous axes.
    if (forward.Length() >= 1e-6f) {
        groupFrame.SetAxesFromForward(forward, Vector3{0.0f, 1.0f, 0.0f}, false);
    }
    groupFrame.SetRow(3, positionSum * share);
}
