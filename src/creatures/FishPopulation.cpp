/*
 * Stores the scene graph pointer and gives fixed answers otherwise: spawning reports failure,
 * searching finds nothing, and the remaining calls have no effect.
 */
#include "creatures/FishPopulation.h"

#include "scene/ModelEntity.h"

FishPopulation::FishPopulation(SceneGraph* sceneGraph) : sceneGraph_(sceneGraph) {}

void FishPopulation::PreloadModels(platform::gfx::Device* device, int nameTestKind) {}

platform::HResult FishPopulation::SpawnSchool(platform::gfx::Device* device, SceneCamera& camera) {
    return platform::kFail;
}

void FishPopulation::Update(SceneCamera& camera, const ShapeInstance& frustum) {}

void FishPopulation::DisbandAll() {}

// The handle is empty for any size, so callers must cope with no result.
WeakHandle<ModelEntity> FishPopulation::FindSchoolLargerThan(float size) {
    return WeakHandle<ModelEntity>();
}

void FishPopulation::HoldWatchedSchool(const WeakHandle<ModelEntity>& creature) {}

void FishPopulation::ReleaseWatchedSchool(const WeakHandle<ModelEntity>& creature) {}
