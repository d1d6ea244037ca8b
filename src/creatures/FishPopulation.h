#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/core/Handles.h"

class ModelEntity;
class SceneCamera;
class SceneGraph;
class ShapeInstance;

// The ambient schools of fish that come and go around the camera in free-camera mode. This class
// holds so far only what the world calls; the schools themselves come with the creatures'
// behaviour, so there are none.
class FishPopulation {
public:
    // The scene graph the fish are made in; not owned.
    explicit FishPopulation(SceneGraph* sceneGraph);

    // Lists the event models (name-test kind: the world passes 2) and loads each once.
    void PreloadModels(platform::gfx::Device* device, int nameTestKind);
    // A new school in view of the camera: 0, or E_FAIL without an event model.
    platform::HResult SpawnSchool(platform::gfx::Device* device, SceneCamera& camera);
    void Update(SceneCamera& camera, const ShapeInstance& frustum);
    // Lets every school go.
    void DisbandAll();
    // A creature of a school whose body size exceeds size; empty when none.
    WeakHandle<ModelEntity> FindSchoolLargerThan(float size);
    // The camera watches (or no longer watches) the school of that creature.
    void HoldWatchedSchool(const WeakHandle<ModelEntity>& creature);
    void ReleaseWatchedSchool(const WeakHandle<ModelEntity>& creature);
    // The number of schools.
    unsigned SchoolCount() const { return 0; }

private:
    SceneGraph* sceneGraph_ = nullptr;
};
