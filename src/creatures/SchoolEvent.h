#pragma once

#include "platform/gfx/Device.h"
#include "services/math/Matrix4.h"

class SceneCamera;
class SceneGraph;
class ShapeInstance;

// The feeding show: a dense school released beside the camera for the group to hunt. This class
// holds so far only what the world and the group director call; the school itself comes with
// the creatures' behaviour, so a show never starts and the event never has fish.
class SchoolEvent {
public:
    // The scene graph the school's fish are made in; not owned.
    explicit SchoolEvent(SceneGraph* sceneGraph);

    // Releases a school; false when no fish may be added.
    bool Start(platform::gfx::Device* device, SceneCamera& camera);
    // The box the school keeps to.
    void SetStage(const Matrix4& stage);
    // Lets the school go: its fish stay until they leave the view.
    void End();
    void Update(const ShapeInstance& frustum);
    // The event's live or watched lists are not empty.
    bool HasFish() const { return false; }

private:
    SceneGraph* sceneGraph_ = nullptr;
};
