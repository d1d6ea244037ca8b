#pragma once

#include "platform/base/Result.h"
#include "platform/fx/EffectPool.h"
#include "platform/gfx/Device.h"
#include "scene/ModelEntity.h"
#include "scene/SceneNode.h"
#include "services/core/Handles.h"
#include "services/device/EffectManager.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

class Camera;
class ModelSource;

// The world's scene manager: it creates the placed creatures from model files, keeping one
// loaded prototype per model file and cloning it for every further instance; keeps them in one
// list and by model kind; places them in the "OceanBox" node, whose member map gives each its
// neighbours; paces and runs their per-frame update, draws them back to front and picks them
// under the mouse. It also owns the device side of the scene (shader levels from the device,
// the shared effect pool, the device listener registry) and the light parameters of the global
// effect. Main thread only.
class SceneGraph {
public:
    // Opens "GlobalParameter.fx"; makes the "OceanBox" node (500 on each axis, centred at
    // height -500 until the world gives it its box); registers the effect cache, the texture
    // store and the bubble system with the device listener registry; seeds the C library
    // generator with the millisecond time; sets the shader folder to ".\\Shader\\".
    SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;
    // Clears the scene; empties the effect cache and the texture store.
    ~SceneGraph();

    // Lowers the shader levels to the device's best pixel and vertex shader profiles, gives the
    // pool (not owned) to the effect cache, creates every registered listener and keeps the
    // device. The result of reading the device's caps.
    platform::HResult CreateDeviceObjects(platform::gfx::Device* device,
                                          platform::fx::EffectPool* pool);
    // The registry, then every placed entity, then every cached prototype (whose materials the
    // clones may share). 0.
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    // The registry's destruction; forgets the device and clears the scene. 0.
    platform::HResult DestroyDeviceObjects();

    // A model file by its ending (any case): "rsp" a package, "x" a plain .x file; then
    // CreateEntity into the "OceanBox" node. Empty for another ending or a model that does not
    // load.
    SharedHandle<ModelEntity> LoadModel(const std::string& fileName, platform::gfx::Device* device);
    // n entities of the source in the "OceanBox" node; the entity when n is 1, else empty.
    SharedHandle<ModelEntity> CreateEntities(ModelSource& source, platform::gfx::Device* device,
                                             unsigned n);
    // A clone of the source's cached prototype; the first time, the source is loaded (its folder
    // made the textures' model folder) and cached under its name without extension (compared
    // case-sensitively) as the prototype, which is never placed. Then AddEntity. Empty when the
    // model does not load; nothing is cached then.
    SharedHandle<ModelEntity> CreateEntity(ModelSource& source, platform::gfx::Device* device,
                                           const SharedHandle<SceneNode>& node);
    // Keeps a prototype loaded elsewhere under the model path's key, as CreateEntity keeps the
    // models it loads: later CreateEntity calls of that path clone it. An existing entry stays.
    void CachePrototype(const std::string& modelPath, const SharedHandle<ModelEntity>& prototype);
    // Places the entity at random in the node (none: the "OceanBox"), files it under its kind,
    // makes its body a member of the node and appends it to the entities.
    SharedHandle<ModelEntity> AddEntity(const SharedHandle<ModelEntity>& entity,
                                        const SharedHandle<SceneNode>& node);
    // Takes the entity out of its kind, the "OceanBox" members and the entities, and releases
    // it; false when it is not in the scene.
    bool RemoveEntity(const ModelEntity* entity);

    // Paces the frame: sleeps 1 ms at a time until the frame clock ticks (more than 0.01 s
    // since the last tick), so the simulation runs at most about 100 steps a second and never
    // busy-waits. Then every entity and the bubbles.
    void Update();
    // Sorts the entities back to front along the camera's forward axis (stable; fewer than two
    // stay as they are, and the order is kept until the next render), draws every one, then the
    // bubbles (while a device is kept). 0.
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);
    // The entity whose box (its mesh's bounds under its world matrix) the ray from the eye
    // through a point in normalised device coordinates, up to the far plane, meets nearest;
    // of equally near ones the first in the render order. Empty when none.
    SharedHandle<ModelEntity> PickEntity(float x, float y, const Camera& camera);
    // Removes every entity, empties the kinds, the nodes (but for the "OceanBox") and its
    // members, detaches the prototypes' bodies and empties the model cache.
    void Clear();

    // Parameters of the global effect (skipped while it is not loaded): "g_vLightDir1" = -d;
    // "g_cAmbientColor1" and "g_cDiffuseColor1" = the ARGB colour as four floats r, g, b, a.
    void SetLightDirection(const Vector3& d);
    void SetAmbientColor(uint32_t argb);
    void SetDiffuseColor(uint32_t argb);
    // The "OceanBox" node's box.
    void SetOceanBoxMatrix(const Matrix4& matrix);

    const SharedHandle<SceneNode>& OceanBox() const { return oceanBox_; }
    const std::list<SharedHandle<ModelEntity>>& Entities() const { return entities_; }
    // The instances of each kind, in order of addition.
    const std::map<uint32_t, std::list<WeakHandle<ModelEntity>>>& KindTable() const {
        return kindTable_;
    }
    const std::map<std::string, SharedHandle<ModelEntity>>& ModelCache() const {
        return modelCache_;
    }
    platform::gfx::Device* GetDevice() const { return device_; }

private:
    // Takes the entity's weak handle out of its kind's list (erasing an emptied list).
    void RemoveFromKindTable(const ModelEntity* entity);

    std::list<SharedHandle<ModelEntity>> entities_;
    std::map<uint32_t, std::list<WeakHandle<ModelEntity>>> kindTable_;
    std::set<SharedHandle<SceneNode>> nodes_;
    std::map<std::string, SharedHandle<ModelEntity>> modelCache_;
    EffectHandle globalEffect_;
    SharedHandle<SceneNode> oceanBox_;
    platform::gfx::Device* device_ = nullptr;
};

// The number of entities of the kind; 0 when it has none.
unsigned CountEntitiesOfKind(const SceneGraph& graph, uint32_t kindId);
// The entity at that 0-based index of the kind's list; null when there is none.
ModelEntity* GetEntityOfKind(const SceneGraph& graph, uint32_t kindId, unsigned index);
