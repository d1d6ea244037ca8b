/*
 * Keeps weak handles to the members and derives a group frame from the living ones, which in turn
 * places newcomers. AddMember, and Update outside a hunt, lead to Regroup, which refreshes the
 * frame and the count other methods test. The stage is one matrix held here and set on the
 * members' bodies; starting or ending a hunt swaps it for another region. State, performer and
 * touch timer are separate fields that Update brings to their end.
 */
#include "creatures/GroupDirector.h"

#include "creatures/SchoolEvent.h"
#include "platform/base/Random.h"
#include "scene/ModelEntity.h"
#include "scene/SceneCamera.h"
#include "scene/ViewRegions.h"
#include "services/core/FrameClock.h"

GroupDirector::GroupDirector(SchoolEvent* prey) : schoolEvent(prey) {}

WeakHandle<ModelEntity> GroupDirector::PickRandomMember() {
    // An empty list has to leave here, since the modulo below would divide by zero.
    if (members.empty()) {
        return WeakHandle<ModelEntity>();
    }
    auto picked = members.begin();
    // A list has no random access, so the iterator walks: with 5 members and a draw of 17 it stops
    // at index 2.
    std::advance(picked, platform::Rand() % static_cast<int>(members.size()));
    return *picked;
}

// The count dates from the last Regroup, so a member that died since still counts. The pointer
// leads to the director's own field, whose contents change with later regroups.
const Matrix4* GroupDirector::GetGroupFrame() const {
    return memberCount > 0 ? &groupFrame : nullptr;
}

void GroupDirector::AddMember(const WeakHandle<ModelEntity>& member) {
    const SharedHandle<ModelEntity> entity = member.Lock();
    if (!entity) {
        return;
    }
    auto uniform = [] { return static_cast<float>(platform::Rand()) / platform::kRandMax; };
    Vector3 point;
    const bool placed = stage || memberCount > 0;
    if (stage) {
        // The draw covers a unit cube around the origin, which the stage matrix carries into the
        // box; 0.5 on all three axes lands on the box's centre.
        const float x = uniform() - 0.5f;
        const float y = uniform() - 0.5f;
        const float z = uniform() - 0.5f;
        point = Vector3{x, y, z};
        TransformPointInPlace(point, *stage);
    } else if (memberCount > 0) {
        // A cube around the mean position: a newcomer of size 10 lands up to 30 away along each
        // axis.
        const float r = 3.0f * entity->body->size;
        const float x = (2.0f * uniform() - 1.0f) * r;
        const float y = (2.0f * uniform() - 1.0f) * r;
        const float z = (2.0f * uniform() - 1.0f) * r;
        point = groupFrame.GetRow(3) + Vector3{x, y, z};
    }
    if (placed) {
        Matrix4 turned = groupFrame;
        turned.RotateX((2.0f * uniform() - 1.0f) * 0.31415927f, false);
        turned.RotateY((2.0f * uniform() - 1.0f) * 1.5707964f, false);
        // The position goes in after the turns, so they cannot shift it.
        turned.SetRow(3, point);
        entity->SetWorldMatrix(turned);
    } else {
        entity->SetWorldMatrix(entity->worldMatrix);
    }
    if (stage) {
        entity->body->SetReferenceFrame(stage.Get());
    }
    // Listed before the regroup so that the newcomer already counts in the mean.
    members.push_back(member);
    Regroup();
}

void GroupDirector::SetStage(const Matrix4& newStage) {
    stage = MakeHandle<Matrix4>(newStage);
    // Dead handles are passed over here and left for Regroup to erase; later members get the stage
    // in AddMember.
    for (const WeakHandle<ModelEntity>& member : members) {
        if (ModelEntity* entity = member.Get()) {
            entity->body->SetReferenceFrame(stage.Get());
        }
    }
}

void GroupDirector::ClearStage() {
    // The bodies go back to their home frames before the director lets go of the stage matrix.
    for (const WeakHandle<ModelEntity>& member : members) {
        if (ModelEntity* entity = member.Get()) {
            entity->body->RestoreHomeFrame();
        }
    }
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
        // The timer gets 30 to 60; a draw of u = 0.5 gives 45.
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
    // Hunters and prey get the same region, so both are given one box.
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
    // Comes first so that a hunt ending in this call lets the regroup below run again.
    if (hunting && !schoolEvent->HasFish()) {
        EndHunt(camera);
    }
    if (const SharedHandle<ModelEntity> acting = performer.Lock()) {
        if (!acting->event) {
            EndPerformance();
        }
    } else if (state == kBumpEvent) {
        // Reached only without a live performer. Going idle before returning makes the true a
        // single signal; this call skips the regroup and the timer.
        state = kIdle;
        return true;
    }
    if (!hunting) {
        Regroup();
    }
    // The comparison comes first, so a timer that has run out is not advanced again.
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
    // Stored before the early return: with no one left the count must become 0 for GetGroupFrame
    // to give null, while the frame keeps its old values.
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
