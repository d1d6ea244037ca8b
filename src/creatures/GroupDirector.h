#pragma once

#include "creatures/DolphinTouchEvent.h"
#include "services/core/Handles.h"
#include "services/core/Timer.h"
#include "services/math/Matrix4.h"

#include <cstdint>
#include <list>

class ModelEntity;
class SceneCamera;
class SchoolEvent;

// Directs the group of creatures the user chose: a common frame, the stage they keep to, the
// dolphin events one member performs, the hunt of the school event and random acts. This class
// holds so far only what the world calls: the group's frame and count from its living members,
// the stage, the event states and their ends; the behaviours it starts on its members come with
// the creatures' behaviour, so no member is ever chosen to perform.
class GroupDirector {
public:
    // The director's event states.
    enum State : uint32_t { kIdle = 0, kTouchEvent = 1, kBumpEvent = 2 };

    // The school event is the prey of the hunt; not owned.
    explicit GroupDirector(SchoolEvent* schoolEvent);

    // A member at index rand() mod (list length), dead entries counting; empty for no members.
    WeakHandle<ModelEntity> PickRandomMember();
    const WeakHandle<ModelEntity>& GetPerformer() const { return performer; }
    // The group frame while the last regroup found living members, else null.
    const Matrix4* GetGroupFrame() const;
    // Takes a living entity into the group: placed in the stage box when there is one (which it
    // then keeps to), else near the group's living members (else where it is), turned from the
    // group's frame by a random pitch within +-pi/10 and yaw within +-pi/2; then a regroup.
    void AddMember(const WeakHandle<ModelEntity>& entity);
    // The stage box the members keep to (a shared copy of the matrix): every living member's
    // body takes it as its reference frame.
    void SetStage(const Matrix4& stage);
    // No stage, the members return to their nodes' boxes; the hunt ends.
    void ClearStage();
    // A touch performance aimed at the camera's own matrix (not copied): the performer, empty
    // when none was found (the state is then idle).
    WeakHandle<ModelEntity> StartTouchEvent(const Matrix4* cameraToWorld);
    // A bump event aimed at the camera: the performer, empty when none was found.
    WeakHandle<ModelEntity> StartBumpEvent(SceneCamera& camera);
    // The performer, if any, stops performing; the state is left as it is.
    void EndPerformance();
    // The group hunts the school event in the event region ahead of the camera.
    void StartHunt(SceneCamera& camera);
    // The hunt ends; the stage goes back to the near region.
    void EndHunt(SceneCamera& camera);
    // A random member acts; false while a performer lives or without members.
    bool PerformRandomAct();
    // Once a frame: ends a hunt without prey and a performance without an event, regroups and
    // runs the touch timer. True exactly once after a bump event has ended.
    bool Update(SceneCamera& camera);
    // The director's own handle of its touch event (empty when none was started).
    WeakHandle<DolphinTouchEvent> GetTouchEvent() const;

    std::list<WeakHandle<ModelEntity>> members;
    WeakHandle<ModelEntity> performer;
    Matrix4 groupFrame;
    SharedHandle<Matrix4> stage;
    uint32_t memberCount = 0;
    SchoolEvent* schoolEvent = nullptr;
    bool hunting = false;
    uint32_t state = kIdle;
    Timer touchTimer;
    SharedHandle<DolphinTouchEvent> touchEvent;

private:
    // Drops dead members; the count, the mean forward axis and mean position of the living.
    void Regroup();
    // The performer of an event: stays the current one (members are not chosen yet).
    WeakHandle<ModelEntity> AssignEvent();
};
