/*
 * Stores the scene graph pointer; Start reports false and the other calls return without changing
 * anything.
 */
#include "creatures/SchoolEvent.h"

SchoolEvent::SchoolEvent(SceneGraph* sceneGraph) : sceneGraph_(sceneGraph) {}

bool SchoolEvent::Start(platform::gfx::Device* device, SceneCamera& camera) {
    return false;
}

void SchoolEvent::SetStage(const Matrix4& stage) {}

void SchoolEvent::End() {}

void SchoolEvent::Update(const ShapeInstance& frustum) {}
