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

class Camera;

// The world's scene manager: the device side of the scene (shader levels from the device, the
// shared effect pool, the device listener registry), the light parameters of the global effect,
// the "OceanBox" node all creatures live in, and the paced per-frame update and the render of
// the placed entities. Creating, placing, cloning and picking entities come with the scene's
// entities: the graph holds none yet.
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
    // The registry, then every placed entity. 0.
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    platform::HResult LoseDeviceObjects();
    // The registry's destruction; forgets the device and clears the scene. 0.
    platform::HResult DestroyDeviceObjects();

    // Paces the frame: sleeps 1 ms at a time until the frame clock ticks (more than 0.01 s
    // since the last tick), so the simulation runs at most about 100 steps a second and never
    // busy-waits. Then every entity and the bubbles.
    void Update();
    // Every entity, then the bubbles (while a device is kept).
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);
    // The entity under a point in normalised device coordinates; empty when none.
    SharedHandle<ModelEntity> PickEntity(float x, float y, const Camera& camera);
    // Removes every entity; the "OceanBox" node stays.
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
    platform::gfx::Device* GetDevice() const { return device_; }

private:
    std::list<SharedHandle<ModelEntity>> entities_;
    EffectHandle globalEffect_;
    SharedHandle<SceneNode> oceanBox_;
    platform::gfx::Device* device_ = nullptr;
};
