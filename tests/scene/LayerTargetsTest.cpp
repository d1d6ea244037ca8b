#include "scene/LayerTargets.h"

#include "scene/PostProcessSupport.h"
#include "platform/gfx/Constants.h"
#include "services/device/DeviceListenerRegistry.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::gfx;

class LayerTargetsTest : public NullDeviceFixture {
protected:
    LayerTargetsTest() { listened_.Start(device_, 320, 240); }
    ~LayerTargetsTest() override { listened_.Stop(); }

    // Expects target to be a live default-pool render target of the size and format.
    static void ExpectTarget(const RenderTarget* target, uint32_t width, uint32_t height,
                             Format format) {
        ASSERT_NE(target, nullptr);
        ASSERT_FALSE(target->IsEmpty());
        ASSERT_NE(target->GetSurface(), nullptr);
        SurfaceDesc desc;
        target->GetSurface()->GetDesc(&desc);
        EXPECT_EQ(desc.width, width);
        EXPECT_EQ(desc.height, height);
        EXPECT_EQ(desc.format, format);
        EXPECT_EQ(desc.usage, static_cast<uint32_t>(UsageRenderTarget));
        EXPECT_EQ(desc.pool, PoolDefault);
    }

    void Reset(uint32_t width, uint32_t height) {
        SurfaceDesc back;
        back.width = width;
        back.height = height;
        back.format = FmtA8R8G8B8;
        DeviceListenerRegistry::Instance().OnLostDevice();
        DeviceListenerRegistry::Instance().OnResetDevice(device_, &back);
    }

    scenetest::ListenedDevice listened_;
};

TEST_F(LayerTargetsTest, SetsHoldScreenSizeTargetsFromResetToLoss) {
    // Made on first use while the device is up: brought up to date at once.
    LayerTargets& layers = LayerTargets::Instance();
    DepthTargets& depths = DepthTargets::Instance();
    for (int i = 0; i < LayerTargets::kCount; ++i) {
        ExpectTarget(layers.Target(i), 320, 240, FmtA8R8G8B8);
    }
    for (int i = 0; i < DepthTargets::kCount; ++i) {
        ExpectTarget(depths.Target(i), 320, 240, FmtR32F);
    }
    EXPECT_NE(layers.Target(0), layers.Target(1));
    EXPECT_EQ(layers.Target(-1), nullptr);
    EXPECT_EQ(layers.Target(4), nullptr);
    EXPECT_EQ(depths.Target(2), nullptr);

    // The index survives a reset at another size; the targets follow the back buffer.
    const int start = depths.Index();
    EXPECT_EQ(depths.Flip(), 1 - start);
    Reset(200, 100);
    EXPECT_EQ(depths.Index(), 1 - start);
    for (int i = 0; i < LayerTargets::kCount; ++i) {
        ExpectTarget(layers.Target(i), 200, 100, FmtA8R8G8B8);
    }
    ExpectTarget(depths.Target(1), 200, 100, FmtR32F);
    depths.Flip();
    EXPECT_EQ(depths.Index(), start);

    // Loss drops every target, so the device can be reset.
    DeviceListenerRegistry::Instance().OnLostDevice();
    for (int i = 0; i < LayerTargets::kCount; ++i) {
        EXPECT_EQ(layers.Target(i), nullptr);
    }
    EXPECT_EQ(depths.Target(0), nullptr);
    EXPECT_EQ(depths.Target(1), nullptr);
    EXPECT_EQ(null_->LiveDefaultPoolObjects(), 0u);
    Reset(320, 240);
    ExpectTarget(depths.Target(0), 320, 240, FmtR32F);
}

} // namespace
