#include "scene/SceneGraph.h"

#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/NullDevice.h"
#include "scene/BubbleSystem.h"
#include "scene/Camera.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/ShaderSettings.h"
#include "services/textures/TextureStore.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(SceneGraphTest, ShaderLevelsComeDownToTheDevicesBestProfiles) {
    const struct {
        const char* caps; // the device caps override, as PELAGON_DEVICE_CAPS takes it
        int effectLevel;
        int skinningLevel;
    } cases[] = {
        {"ps=3.0,vs=3.0", 2, 2}, {"ps=2.0,vs=2.0", 2, 2}, {"ps=2.0,vs=1.1", 2, 1},
        {"ps=1.4,vs=3.0", 1, 2}, {"ps=1.1,vs=1.1", 1, 1}, {"ps=0.0,vs=0.0", 0, 0},
    };
    SceneGraph graph;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        ShaderSettings::Instance().effectLevel = 2;
        ShaderSettings::Instance().skinningLevel = 2;
        gfx::NullDirect3D* d3d = gfx::CreateNullDirect3D();
        gfx::ApplyCapsOverride(d3d->Adapter(0).caps, c.caps);
        gfx::PresentParameters pp;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 64;
        gfx::Device* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, gfx::DevTypeHal, nullptr,
                                    gfx::CreateHardwareVertexProcessing, &pp, &device),
                  kOk);
        fx::EffectPool* pool = fx::CreateEffectPool();
        EXPECT_EQ(graph.CreateDeviceObjects(device, pool), kOk);
        EXPECT_EQ(ShaderSettings::Instance().effectLevel, c.effectLevel);
        EXPECT_EQ(ShaderSettings::Instance().skinningLevel, c.skinningLevel);
        EXPECT_EQ(EffectCache::Instance().GetPool(), pool);
        EXPECT_EQ(DeviceListenerRegistry::Instance().CurrentDevice(), device);
        EXPECT_EQ(graph.GetDevice(), device);
        EXPECT_EQ(graph.DestroyDeviceObjects(), kOk);
        EXPECT_EQ(graph.GetDevice(), nullptr);
        EXPECT_EQ(EffectCache::Instance().GetPool(), nullptr);
        pool->Release();
        EXPECT_EQ(device->Release(), 0u);
        d3d->Release();
    }
    ShaderSettings::Instance().effectLevel = 2;
    ShaderSettings::Instance().skinningLevel = 2;
}

TEST(SceneGraphTest, ConstructionSetsUpTheFolderTheOceanBoxAndTheListenersOnce) {
    ShaderSettings::Instance().folder.clear();
    const size_t before = DeviceListenerRegistry::Instance().Count();
    SceneGraph first;
    const size_t registered = DeviceListenerRegistry::Instance().Count();
    SceneGraph second; // the singletons are registered once, however many graphs there are
    EXPECT_EQ(DeviceListenerRegistry::Instance().Count(), registered);
    EXPECT_LE(registered, before + 3);
    EXPECT_EQ(ShaderSettings::Instance().folder, ".\\Shader\\");
    ASSERT_NE(first.OceanBox()->GetMatrix(), nullptr);
    EXPECT_EQ(first.OceanBox()->Name(), "OceanBox");
    EXPECT_EQ(first.OceanBox()->GetMatrix()->_11, 500.0f);
    EXPECT_EQ(first.OceanBox()->GetMatrix()->_42, -500.0f);
    EXPECT_TRUE(first.Entities().empty());
    EXPECT_FALSE(first.PickEntity(0.0f, 0.0f, Camera()));
    ShaderSettings::Instance().folder.clear();
}

} // namespace
