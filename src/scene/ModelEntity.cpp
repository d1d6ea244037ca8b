#include "scene/ModelEntity.h"

#include "creatures/DolphinEvent.h"

ModelEntity::ModelEntity() : body(MakeHandle<ActorBody>(&worldMatrix)) {}

ModelEntity::~ModelEntity() = default;

void ModelEntity::Update() {}

platform::HResult ModelEntity::Render(platform::gfx::Device* device, const Camera& camera) {
    if (shadowVolume) {
        shadowVolume->world = worldMatrix;
        shadowVolume->Render(device, camera);
    }
    return platform::kOk;
}

platform::HResult ModelEntity::OnResetDevice(platform::gfx::Device* device,
                                             const platform::gfx::SurfaceDesc* backBuffer) {
    if (shadowVolume) {
        shadowVolume->OnResetDevice(device, backBuffer);
    }
    return platform::kOk;
}

platform::HResult ModelEntity::OnLostDevice() {
    if (shadowVolume) {
        shadowVolume->OnLostDevice();
    }
    return platform::kOk;
}

WeakHandle<DolphinEvent> ModelEntity::GetEvent() const {
    return WeakHandle<DolphinEvent>(event);
}
