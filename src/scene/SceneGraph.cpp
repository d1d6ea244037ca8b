#include "scene/SceneGraph.h"

#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/fx/ShaderProfile.h"
#include "scene/BubbleSystem.h"
#include "services/core/FrameClock.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/ShaderSettings.h"
#include "services/math/Color.h"
#include "services/textures/TextureStore.h"

namespace {

// The least time the frame clock must advance between two updates, seconds.
constexpr float kFrameStep = 0.01f;

void SetColorParameter(const EffectHandle& effect, const char* name, uint32_t argb) {
    platform::fx::Effect* loaded = effect.GetEffect();
    if (loaded == nullptr) {
        return;
    }
    const ColorValue color = ColorFromArgb(argb);
    const float value[4] = {color.r, color.g, color.b, color.a};
    loaded->SetVector(name, value);
}

} // namespace

SceneGraph::SceneGraph()
    : globalEffect_("GlobalParameter.fx"), oceanBox_(MakeHandle<SceneNode>("OceanBox")) {
    DeviceListenerRegistry& registry = DeviceListenerRegistry::Instance();
    registry.RegisterEffectCache(&EffectCache::Instance());
    registry.Register(&TextureStore::Instance());
    registry.Register(&BubbleSystem::Instance());
    platform::Srand(platform::TimeGetTime());
    Matrix4 box;
    box.PreScale(500.0f, 500.0f, 500.0f);
    box._42 = -500.0f;
    oceanBox_->SetMatrix(box);
    ShaderSettings::Instance().folder = ".\\Shader\\";
}

SceneGraph::~SceneGraph() {
    Clear();
    EffectCache::Instance().Clear();
    TextureStore::Instance().Clear();
}

platform::HResult SceneGraph::CreateDeviceObjects(platform::gfx::Device* device,
                                                  platform::fx::EffectPool* pool) {
    platform::gfx::Caps caps;
    const platform::HResult hr = device->GetDeviceCaps(&caps);
    ShaderSettings::Instance().LowerLevels(platform::fx::GetPixelShaderProfile(device),
                                           platform::fx::GetVertexShaderProfile(device));
    EffectCache::Instance().SetPool(pool);
    DeviceListenerRegistry::Instance().OnCreateDevice(device);
    device_ = device;
    return hr;
}

platform::HResult SceneGraph::ResetDeviceObjects(platform::gfx::Device* device,
                                                 const platform::gfx::SurfaceDesc& backBuffer) {
    DeviceListenerRegistry::Instance().OnResetDevice(device, &backBuffer);
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->OnResetDevice(device, &backBuffer);
    }
    return platform::kOk;
}

platform::HResult SceneGraph::LoseDeviceObjects() {
    DeviceListenerRegistry::Instance().OnLostDevice();
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->OnLostDevice();
    }
    return platform::kOk;
}

platform::HResult SceneGraph::DestroyDeviceObjects() {
    DeviceListenerRegistry::Instance().OnDestroyDevice();
    device_ = nullptr;
    Clear();
    return platform::kOk;
}

void SceneGraph::Update() {
    FrameClock& clock = FrameClock::Instance();
    while (!clock.Tick(kFrameStep)) {
        platform::Sleep(1);
    }
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->Update();
    }
    BubbleSystem::Instance().Update();
}

platform::HResult SceneGraph::Render(platform::gfx::Device* device, const Camera& camera) {
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->Render(device, camera);
    }
    if (device_ != nullptr) {
        BubbleSystem::Instance().Render(device, camera);
    }
    return platform::kOk;
}

SharedHandle<ModelEntity> SceneGraph::PickEntity(float x, float y, const Camera& camera) {
    return SharedHandle<ModelEntity>();
}

void SceneGraph::Clear() {
    entities_.clear();
}

void SceneGraph::SetLightDirection(const Vector3& d) {
    platform::fx::Effect* loaded = globalEffect_.GetEffect();
    if (loaded == nullptr) {
        return;
    }
    const float value[4] = {-d.x, -d.y, -d.z, 0.0f};
    loaded->SetVector("g_vLightDir1", value);
}

void SceneGraph::SetAmbientColor(uint32_t argb) {
    SetColorParameter(globalEffect_, "g_cAmbientColor1", argb);
}

void SceneGraph::SetDiffuseColor(uint32_t argb) {
    SetColorParameter(globalEffect_, "g_cDiffuseColor1", argb);
}

void SceneGraph::SetOceanBoxMatrix(const Matrix4& matrix) {
    oceanBox_->SetMatrix(matrix);
}
