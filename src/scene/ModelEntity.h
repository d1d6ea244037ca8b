#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/ActorBody.h"
#include "scene/ShadowVolume.h"
#include "services/core/Handles.h"
#include "services/math/Matrix4.h"

#include <string>

class Camera;
class DolphinEvent;
class MeshCollisionShape;

// One placed creature of the scene. This class holds so far only what the world and the scene
// graph call: the world matrix, the body, the attached dolphin event, the update, the render and
// the device reset and loss, and the optional shadow volume; loading, cloning, animation and
// drawing of the meshes come with the scene's entities (an entity draws no mesh yet).
class ModelEntity {
public:
    ModelEntity();
    virtual ~ModelEntity();
    ModelEntity(const ModelEntity&) = delete;
    ModelEntity& operator=(const ModelEntity&) = delete;

    void Update();
    // Draws the entity; then, when a shadow volume is held, the volume with the entity's world
    // matrix.
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);
    // Both reach the shadow volume when one is held.
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer);
    platform::HResult OnLostDevice();

    // The attached event (empty when none).
    WeakHandle<DolphinEvent> GetEvent() const;
    // Where along the body (a fraction of its size from its origin, forward) its spine's centre
    // lies: the model attributes' value, 0.5 by default.
    float SpineCentreFraction() const { return 0.5f; }
    // The collision shape of the mesh, null when the model has none (not owned here).
    const MeshCollisionShape* CollisionShape() const { return collisionShape; }

    std::string name;
    Matrix4 worldMatrix;
    SharedHandle<ActorBody> body;
    SharedHandle<DolphinEvent> event;
    const MeshCollisionShape* collisionShape = nullptr;
    // Empty unless something attaches a volume.
    SharedHandle<ShadowVolume> shadowVolume;
};
