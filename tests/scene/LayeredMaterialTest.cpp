#include "scene/LayeredMaterial.h"

#include "scene/FakeTextureLoader.h"
#include "scene/PostProcessSupport.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/LayerTargets.h"
#include "services/device/DeviceListenerRegistry.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
using scenetest::FakeLoader;

class LayeredMaterialTest : public testing_support::NullDeviceFixture {
protected:
    LayeredMaterialTest() {
        listened_.Start(device_, 320, 240);
        material_ = std::make_unique<LayeredMaterial>();
        material_->OnCreateDevice(device_);
        material_->OnResetDevice(device_, &listened_.BackBuffer());
        device_->SetTransform(TsView, Matrix4().data());
        device_->SetTransform(TsProjection, Matrix4().data());
    }
    ~LayeredMaterialTest() override {
        material_.reset();
        listened_.Stop();
    }

    // The material fitted to a box under the identity view and projection (x and y of the box
    // are normalised device coordinates).
    void Fit(float minX, float minY, float maxX, float maxY) {
        BoundingBox box;
        box.min = {minX, minY, 0.2f};
        box.max = {maxX, maxY, 0.8f};
        EXPECT_TRUE(material_->FitToScreenBounds(box, Matrix4()));
    }

    void LoadTextures(const std::string& name, std::set<std::string> available) {
        FakeLoader loader(std::move(available));
        MaterialRecord record;
        record.textureFileName = name;
        material_->LoadTextures(device_, record, loader);
    }

    // The surface bound as render target index (not referenced), null when none.
    Surface* Bound(uint32_t index) {
        Surface* surface = nullptr;
        if (Failed(device_->GetRenderTarget(index, &surface))) {
            return nullptr;
        }
        surface->Release();
        return surface;
    }

    BaseTexture* EffectTexture(const char* name) {
        BaseTexture* texture = nullptr;
        material_->Effect()->GetTexture(name, texture);
        return texture;
    }

    // Draws as a mesh node does: every pass over subsets subsets; answers the pass count.
    uint32_t DrawLikeANode(int subsets) {
        uint32_t passes = 0;
        EXPECT_EQ(material_->Begin(&passes, 0x1234), kOk);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            for (int s = 0; s < subsets; ++s) {
                material_->BeginPass(pass);
                material_->EndPass();
            }
        }
        EXPECT_EQ(material_->End(), kOk);
        return passes;
    }

    scenetest::ListenedDevice listened_;
    std::unique_ptr<LayeredMaterial> material_;
};

TEST(LayeredMaterialNames, NormalMapNameIsCutAtTheFirstDot) {
    struct Case {
        const char* texture;
        const char* normalMap;
    };
    const Case cases[] = {
        {"KV10002-d.tga", "KV10002-b.dds"},
        {"fish-d.dds", "fish-b.dds"},
        {"fish-D.tga", ""},     // the search for "-d." is case-sensitive
        {"a.b-d.tga", "a.dds"}, // a dot before "-d." cuts the rest of the name
        {"rock.tga", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayeredMaterial::NormalMapName(c.texture), c.normalMap) << c.texture;
    }
}

TEST_F(LayeredMaterialTest, ScreenBoundsGiveTheClearedRectangleAndTheCompositeQuad) {
    ASSERT_NE(material_->Effect(), nullptr);
    struct Case {
        const char* name;
        float minX, minY, maxX, maxY;
        Rect rect;
        float quadLeft, quadTop, quadRight, quadBottom;
    };
    const Case cases[] = {
        // x from 80 to 240 pixels, y from 60 to 180: one pixel more on the left and top, two
        // on the right and bottom.
        {"middle", -0.5f, -0.5f, 0.5f, 0.5f, {79, 59, 242, 182}, 79.5f, 59.5f, 239.5f, 179.5f},
        {"whole screen", -3, -3, 3, 3, {0, 0, 320, 240}, -0.5f, -0.5f, 319.5f, 239.5f},
        {"upper left corner", -1, 0, 0, 1, {0, 0, 162, 122}, -0.5f, -0.5f, 159.5f, 119.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fit(c.minX, c.minY, c.maxX, c.maxY);
        const Rect& rect = material_->ClearRect();
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
        const ScreenQuad& quad = material_->CompositeQuad();
        EXPECT_FLOAT_EQ(quad.corners[0].x, c.quadLeft);
        EXPECT_FLOAT_EQ(quad.corners[0].y, c.quadTop);
        EXPECT_FLOAT_EQ(quad.corners[3].x, c.quadRight);
        EXPECT_FLOAT_EQ(quad.corners[3].y, c.quadBottom);
        // The quad samples the same place of the screen-size layers.
        EXPECT_FLOAT_EQ(quad.corners[0].u, (c.quadLeft + 0.5f) / 320.0f);
        EXPECT_FLOAT_EQ(quad.corners[3].v, (c.quadBottom + 0.5f) / 240.0f);
        EXPECT_EQ(quad.corners[0].rhw, 0.0f);
    }

    // Entirely off the screen: the rectangle is empty, so nothing is cleared.
    Fit(2, 2, 3, 3);
    EXPECT_TRUE(material_->ClearRect().IsEmpty());
    null_->ClearRecord();
    DrawLikeANode(1);
    EXPECT_TRUE(null_->Clears().empty());
}

TEST_F(LayeredMaterialTest, EachLayerBindsItsTargetsOnceAndPeelsTheDepthOfTheLayerBefore) {
    ASSERT_NE(material_->Effect(), nullptr);
    Surface* back = Bound(0);
    Fit(-0.5f, -0.5f, 0.5f, 0.5f);
    LayerTargets& layers = LayerTargets::Instance();
    DepthTargets& depths = DepthTargets::Instance();
    const int start = depths.Index();

    uint32_t passes = 0;
    null_->ClearRecord();
    ASSERT_EQ(material_->Begin(&passes, 0x1234), kOk);
    ASSERT_EQ(passes, 4u);
    EXPECT_STREQ(material_->Effect()->GetCurrentTechnique()->name.c_str(), "AllInOne");
    for (uint32_t pass = 0; pass < passes; ++pass) {
        SCOPED_TRACE(pass);
        // Two subsets: the second BeginPass of a layer binds and clears nothing again.
        for (int subset = 0; subset < 2; ++subset) {
            material_->BeginPass(pass);
            const int written = depths.Index();
            EXPECT_EQ(written, (start + 1 + static_cast<int>(pass)) % 2);
            EXPECT_EQ(Bound(0), layers.Target(static_cast<int>(pass))->GetSurface());
            EXPECT_EQ(Bound(1), depths.Target(written)->GetSurface());
            EXPECT_EQ(EffectTexture("g_ShadowMap"), depths.Target(1 - written)->GetTexture());
            material_->EndPass();
        }
        ASSERT_EQ(null_->Clears().size(), pass + 1);
        const RecordedClear& clear = null_->Clears().back();
        EXPECT_EQ(clear.flags, static_cast<uint32_t>(ClearTarget | ClearZBuffer));
        EXPECT_EQ(clear.color, 0u);
        ASSERT_EQ(clear.rects.size(), 1u);
        EXPECT_EQ(clear.rects[0].left, 79);
        EXPECT_EQ(clear.rects[0].bottom, 182);
    }
    const size_t drawsBefore = null_->Draws().size();
    ASSERT_EQ(material_->End(), kOk);

    // Four flips: the index is back where it started, for the next fish.
    EXPECT_EQ(depths.Index(), start);
    // The picture is the target again and render target 1 is free for later drawing.
    EXPECT_EQ(Bound(0), back);
    EXPECT_EQ(Bound(1), nullptr);
    // The composite: one quad over the fish's rectangle into the back buffer.
    ASSERT_EQ(null_->Draws().size(), drawsBefore + 1);
    const RecordedDraw& composite = null_->Draws().back();
    EXPECT_EQ(composite.fvf, 0x104u);
    EXPECT_EQ(composite.renderTargets[0], back);
    EXPECT_EQ(composite.renderTargets[1], nullptr);
    const std::vector<ScreenQuadVertex> corners = scenetest::QuadCorners(composite.userVertexBytes);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_FLOAT_EQ(corners[0].x, 79.5f);
    EXPECT_FLOAT_EQ(corners[3].y, 179.5f);
    EXPECT_STREQ(material_->Effect()->GetCurrentTechnique()->name.c_str(), "RenderFinalBlend");
    int32_t layerCount = 0;
    material_->Effect()->GetInt("g_iLayersCount", layerCount);
    EXPECT_EQ(layerCount, 4);
    // The effect holds none of the shared targets between draws.
    for (const char* name : {"g_ShadowMap", "g_Layer1Texture", "g_Layer4Texture"}) {
        EXPECT_EQ(EffectTexture(name), nullptr) << name;
    }

    // A second fish starts peeling from the same index again.
    DrawLikeANode(3);
    EXPECT_EQ(depths.Index(), start);
}

TEST_F(LayeredMaterialTest, NormalMapChoosesTheBumpTechnique) {
    ASSERT_NE(material_->Effect(), nullptr);
    LoadTextures("KV10002-d.tga", {"KV10002-d.tga", "KV10002-b.dds"});
    ASSERT_NE(material_->NormalMap().GetResource(), nullptr);
    uint32_t passes = 0;
    ASSERT_EQ(material_->Begin(&passes, 0), kOk);
    EXPECT_STREQ(material_->Effect()->GetCurrentTechnique()->name.c_str(), "Larers4Bump");
    EXPECT_EQ(passes, 4u);
    EXPECT_EQ(EffectTexture("diffuseTexture"), material_->DiffuseTexture().GetResource());
    EXPECT_EQ(EffectTexture("normalMap"), material_->NormalMap().GetResource());
    material_->End();

    // Without its normal map the material falls back to the plain layers.
    LoadTextures("KV10002-d.tga", {"KV10002-d.tga"});
    EXPECT_EQ(material_->NormalMap().GetResource(), nullptr);
    ASSERT_EQ(material_->Begin(&passes, 0), kOk);
    EXPECT_STREQ(material_->Effect()->GetCurrentTechnique()->name.c_str(), "AllInOne");
    material_->End();

    EXPECT_EQ(material_->Clone(), nullptr);
    MaterialVisitor visitor;
    EXPECT_EQ(material_->Accept(visitor), 0);
    EXPECT_TRUE(material_->NeedsScreenBounds());
}

TEST_F(LayeredMaterialTest, TargetsFollowTheBackBufferAcrossResetsAndLeaveWithTheLoss) {
    ASSERT_NE(material_->Effect(), nullptr);
    Fit(-3, -3, 3, 3);
    DrawLikeANode(1);

    // Lost: nothing of the default pool is held (the device could be reset), and a draw
    // without the targets is skipped.
    DeviceListenerRegistry::Instance().OnLostDevice();
    material_->OnLostDevice();
    EXPECT_EQ(null_->LiveDefaultPoolObjects(), 0u);
    uint32_t passes = 7;
    EXPECT_TRUE(Failed(material_->Begin(&passes, 0)));
    EXPECT_EQ(passes, 0u);

    // Reset at another size: new targets of that size, and the material fits to it.
    SurfaceDesc small;
    small.width = 200;
    small.height = 100;
    small.format = FmtA8R8G8B8;
    DeviceListenerRegistry::Instance().OnResetDevice(device_, &small);
    material_->OnResetDevice(device_, &small);
    SurfaceDesc desc;
    LayerTargets::Instance().Target(3)->GetSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.width, 200u);
    EXPECT_EQ(desc.height, 100u);
    DepthTargets::Instance().Target(0)->GetSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.format, FmtR32F);
    EXPECT_EQ(desc.width, 200u);
    Fit(-3, -3, 3, 3);
    EXPECT_EQ(material_->ClearRect().right, 200);
    EXPECT_EQ(material_->ClearRect().bottom, 100);
    EXPECT_FLOAT_EQ(material_->CompositeQuad().corners[3].x, 199.5f);
    EXPECT_EQ(DrawLikeANode(1), 4u);
}

// The shared targets are up but the effect manager has no device, so "ShadowMap.fx" is not
// loaded: the draw is refused before anything is bound or cleared.
class LayeredMaterialWithoutEffectTest : public testing_support::NullDeviceFixture {
protected:
    LayeredMaterialWithoutEffectTest() {
        back_.width = 320;
        back_.height = 240;
        back_.format = FmtA8R8G8B8;
        LayerTargets::Instance().OnResetDevice(device_, &back_);
        DepthTargets::Instance().OnResetDevice(device_, &back_);
    }
    ~LayeredMaterialWithoutEffectTest() override {
        LayerTargets::Instance().OnLostDevice();
        DepthTargets::Instance().OnLostDevice();
    }

    SurfaceDesc back_;
};

TEST_F(LayeredMaterialWithoutEffectTest, BeginFailsWithNoPassesAndTouchesNothing) {
    LayeredMaterial material;
    material.OnCreateDevice(device_);
    material.OnResetDevice(device_, &back_);
    ASSERT_EQ(material.Effect(), nullptr);
    ASSERT_NE(LayerTargets::Instance().Target(0)->GetSurface(), nullptr);
    BoundingBox box;
    box.min = {-0.5f, -0.5f, 0.2f};
    box.max = {0.5f, 0.5f, 0.8f};
    device_->SetTransform(TsView, Matrix4().data());
    device_->SetTransform(TsProjection, Matrix4().data());
    EXPECT_TRUE(material.FitToScreenBounds(box, Matrix4()));

    Surface* back = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
    back->Release();
    const int index = DepthTargets::Instance().Index();
    null_->ClearRecord();
    uint32_t passes = 5;
    EXPECT_TRUE(Failed(material.Begin(&passes, 0)));
    EXPECT_EQ(passes, 0u);
    EXPECT_TRUE(Failed(material.BeginPass(0)));
    EXPECT_TRUE(null_->Clears().empty());
    EXPECT_TRUE(null_->Draws().empty());
    EXPECT_EQ(DepthTargets::Instance().Index(), index);
    Surface* bound = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &bound), kOk);
    bound->Release();
    EXPECT_EQ(bound, back);
}

} // namespace
