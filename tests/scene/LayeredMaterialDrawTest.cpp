#include "scene/PostProcessSupport.h"
#include "models/MeshNode.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/fx/Effect.h"
#include "platform/fx/EffectPool.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "scene/BasicMaterial.h"
#include "scene/LayeredMaterial.h"
#include "scene/MaterialVertexElements.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectManager.h"
#include "services/textures/TextureLoader.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
namespace xf = platform::xfile;

constexpr uint32_t kSize = 128;
constexpr uint32_t kBackground = 0xFF204060u;
constexpr uint32_t kPatch = 0xFF606020u; // a second background colour under part of the fish

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Hands the material one 8 x 8 texture: its left half red at half cover, its right half opaque
// blue.
class HalfAndHalfLoader : public TextureLoader {
public:
    TextureHolder Load(const char* name, Device* device) override {
        if (std::string(name) != "glass-d.tga") {
            return TextureHolder();
        }
        platform::gfx::Texture* texture = nullptr;
        device->CreateTexture(8, 8, 1, 0, FmtA8R8G8B8, PoolManaged, &texture);
        LockedRect locked;
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 8; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
            for (int x = 0; x < 8; ++x) {
                row[x] = x < 4 ? 0x80FF0000u : 0xFF0000FFu;
            }
        }
        texture->UnlockRect(0);
        return TextureHolder(MakeHandle<::Texture>(texture));
    }
};

int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// A layered "fish" of two facing quads under a perspective view: a half-covering red pane at
// depth 4 in front of an opaque blue pane at depth 6, overlapping in the middle of the screen.
class LayeredMaterialDrawTest : public testing_support::GlDeviceFixture {
protected:
    LayeredMaterialDrawTest() : GlDeviceFixture({kSize, kSize, true, FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The scene's effects share their global parameters through one pool.
        EffectCache::Instance().SetPool(pool_);
        listened_.Start(device_, kSize, kSize);
        BuildNode();
    }
    void TearDown() override {
        node_ = SharedHandle<MeshNode>();
        material_ = SharedHandle<LayeredMaterial>();
        listened_.Stop();
        pool_->Release();
        GlDeviceFixture::TearDown();
    }

    void BuildNode() {
        VertexElementList list = MakeVertexElementList();
        AppendVertexElement(list, {0, 0, DeclFloat3, 0, DeclUsagePosition, 0});
        AppendVertexElement(list, {0, 0, DeclFloat3, 0, DeclUsageNormal, 0});
        AppendVertexElement(list, {0, 0, DeclFloat2, 0, DeclUsageTexCoord, 0});
        xf::Mesh* mesh = nullptr;
        ASSERT_EQ(xf::CreateMesh(4, 8, xf::MeshManaged, list.data(), device_, &mesh), kOk);
        // Front pane x -1.2 .. 0.4 at z 4 (screen x -0.6 .. 0.2), back pane x -0.6 .. 1.8 at
        // z 6 (screen -0.2 .. 0.6); both y over screen -0.6 .. 0.6. Normals face the eye.
        const Vertex vertices[8] = {
            {-1.2f, -1.2f, 4, 0, 0, -1, 0.25f, 0.5f}, {0.4f, -1.2f, 4, 0, 0, -1, 0.25f, 0.5f},
            {-1.2f, 1.2f, 4, 0, 0, -1, 0.25f, 0.5f},  {0.4f, 1.2f, 4, 0, 0, -1, 0.25f, 0.5f},
            {-0.6f, -1.8f, 6, 0, 0, -1, 0.75f, 0.5f}, {1.8f, -1.8f, 6, 0, 0, -1, 0.75f, 0.5f},
            {-0.6f, 1.8f, 6, 0, 0, -1, 0.75f, 0.5f},  {1.8f, 1.8f, 6, 0, 0, -1, 0.75f, 0.5f}};
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        std::memcpy(data, vertices, sizeof vertices);
        mesh->UnlockVertexBuffer();
        const uint16_t indices[12] = {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};
        mesh->LockIndexBuffer(0, &data);
        std::memcpy(data, indices, sizeof indices);
        mesh->UnlockIndexBuffer();
        const xf::AttributeRange range{0, 0, 4, 0, 8};
        mesh->SetAttributeTable(&range, 1);
        auto wrapper = MakeHandle<MeshWrapper>();
        ASSERT_EQ(wrapper->SetMesh(mesh), kOk);
        mesh->Release();

        material_ = MakeHandle<LayeredMaterial>();
        material_->OnCreateDevice(device_);
        material_->OnResetDevice(device_, &listened_.BackBuffer());
        MaterialRecord record;
        record.material.diffuse = {1, 1, 1, 1};
        record.textureFileName = "glass-d.tga";
        HalfAndHalfLoader loader;
        material_->LoadTextures(device_, record, loader);
        node_ = MakeHandle<MeshNode>();
        node_->SetMaterials({record});
        node_->SetMesh(wrapper);
        node_->SetMaterial(material_);
    }

    // One frame: the background (with its patch), then the fish when asked; the picture read.
    std::vector<uint32_t> DrawFrame(bool withFish, uint32_t width, uint32_t height) {
        // Perspective: x and y scaled by 2 and divided by z; depth 0 at z 1, 1 at z 100.
        Matrix4 projection;
        projection._11 = 2.0f;
        projection._22 = 2.0f;
        projection._33 = 100.0f / 99.0f;
        projection._34 = 1.0f;
        projection._43 = -100.0f / 99.0f;
        projection._44 = 0.0f;
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", projection.m);
            shared->SetMatrix("g_mViewInvert", Matrix4().m);
            const float towardsEye[3] = {0.0f, 0.0f, -1.0f};
            shared->SetValue("g_vLightDir1", towardsEye, sizeof towardsEye);
            // Lit surfaces show their texture's colour exactly: no ambient, diffuse factor 1.
            const float noAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            shared->SetVector("g_cAmbientColor1", noAmbient);
            shared->SetFloat("g_fLightIntensity", 0.5f);
        }
        device_->SetTransform(TsView, Matrix4().data());
        device_->SetTransform(TsProjection, projection.data());
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kBackground, 1.0f, 0);
        const Rect patch{0, 0, static_cast<int32_t>(width / 2), static_cast<int32_t>(height)};
        device_->Clear(1, &patch, ClearTarget, kPatch, 1.0f, 0);
        device_->BeginScene();
        if (withFish) {
            EXPECT_EQ(node_->Draw(device_), kOk);
        }
        device_->EndScene();
        uint32_t w = 0;
        uint32_t h = 0;
        std::vector<uint32_t> pixels = testing_support::ReadRenderTarget(device_, nullptr, w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        return pixels;
    }

    // The pixel at normalised device coordinates (x, y) of a width x height picture.
    static uint32_t At(const std::vector<uint32_t>& pixels, float x, float y, uint32_t width,
                       uint32_t height) {
        const uint32_t px = static_cast<uint32_t>((x + 1.0f) * 0.5f * width);
        const uint32_t py = static_cast<uint32_t>((1.0f - (y + 1.0f) * 0.5f) * height);
        return Pixel(pixels, px, py, width);
    }

    // Checks the picture with the fish against the one without it: the same outside the fish's
    // rectangle (and inside it where the panes are not), both panes and their overlap as the
    // layers blend them.
    void ExpectLayeredFish(const std::vector<uint32_t>& plain, const std::vector<uint32_t>& fish,
                           uint32_t width, uint32_t height) {
        ASSERT_EQ(plain.size(), fish.size());
        const Rect& rect = material_->ClearRect();
        EXPECT_FALSE(rect.IsEmpty());
        int differ = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t ix = static_cast<int32_t>(x);
                const int32_t iy = static_cast<int32_t>(y);
                if (!rect.Contains(ix, iy) &&
                    Pixel(plain, x, y, width) != Pixel(fish, x, y, width) && differ++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the rectangle";
                }
            }
        }
        EXPECT_EQ(differ, 0);
        // Inside the rectangle, off the panes (below them): untouched as well.
        EXPECT_EQ(At(fish, -0.4f, -0.7f, width, height), At(plain, -0.4f, -0.7f, width, height));
        EXPECT_EQ(At(fish, 0.4f, -0.7f, width, height), At(plain, 0.4f, -0.7f, width, height));

        // Front pane alone, over the patch: half red, half the patch.
        const uint32_t front = At(fish, -0.4f, 0.0f, width, height);
        EXPECT_NEAR(Red(front), 128 + Red(kPatch) / 2, 6);
        EXPECT_NEAR(Green(front), Green(kPatch) / 2, 6);
        EXPECT_NEAR(Blue(front), Blue(kPatch) / 2, 6);
        // Back pane alone: the nearest layer, opaque blue.
        const uint32_t back = At(fish, 0.4f, 0.0f, width, height);
        EXPECT_LT(Red(back), 8);
        EXPECT_GT(Blue(back), 240);
        // Overlap: half the red front layer, half the blue second layer seen through it (dimmed
        // as a deeper layer), none of the background.
        const uint32_t both = At(fish, 0.0f, 0.0f, width, height);
        EXPECT_NEAR(Red(both), 128, 6);
        EXPECT_LT(Green(both), 8);
        EXPECT_NEAR(Blue(both), 96, 10);
    }

    fx::EffectPool* pool_ = fx::CreateEffectPool();
    scenetest::ListenedDevice listened_;
    SharedHandle<LayeredMaterial> material_;
    SharedHandle<MeshNode> node_;
};

TEST_F(LayeredMaterialDrawTest, SecondLayerShowsThroughTheFirstAndNothingElseChanges) {
    if (device_ == nullptr) {
        return;
    }
    ASSERT_NE(material_->Effect(), nullptr);
    const std::vector<uint32_t> plain = DrawFrame(false, kSize, kSize);
    const std::vector<uint32_t> fish = DrawFrame(true, kSize, kSize);
    testing_support::SaveScreenshot(plain, kSize, kSize, "without");
    testing_support::SaveScreenshot(fish, kSize, kSize, "with");
    ExpectLayeredFish(plain, fish, kSize, kSize);
    // A second frame draws the same picture (nothing kept from the frame before).
    EXPECT_EQ(DrawFrame(true, kSize, kSize), fish);
}

// The device draws into its offscreen back buffer, since the hidden window the device resizes
// itself may take its new size only some time later.
class LayeredMaterialResizeTest : public LayeredMaterialDrawTest {
protected:
    void SetUp() override {
        setenv("PELAGON_GL_OFFSCREEN", "1", 1);
        LayeredMaterialDrawTest::SetUp();
    }
    void TearDown() override {
        LayeredMaterialDrawTest::TearDown();
        unsetenv("PELAGON_GL_OFFSCREEN");
    }
};

TEST_F(LayeredMaterialResizeTest, ResizeBetweenFramesKeepsDrawing) {
    if (device_ == nullptr) {
        return;
    }
    ASSERT_NE(material_->Effect(), nullptr);
    DrawFrame(true, kSize, kSize);
    // The window's size changes: loss, reset at the new size, the listeners and the material
    // reset as the scene graph resets them.
    constexpr uint32_t kWide = 192;
    constexpr uint32_t kTall = 96;
    DeviceListenerRegistry::Instance().OnLostDevice();
    material_->OnLostDevice();
    PresentParameters pp =
        testing_support::TestPresentParameters({kWide, kTall, true, FmtA8R8G8B8});
    ASSERT_EQ(device_->Reset(&pp), kOk);
    SurfaceDesc back;
    back.width = kWide;
    back.height = kTall;
    back.format = FmtA8R8G8B8;
    DeviceListenerRegistry::Instance().OnResetDevice(device_, &back);
    material_->OnResetDevice(device_, &back);

    const std::vector<uint32_t> plain = DrawFrame(false, kWide, kTall);
    const std::vector<uint32_t> fish = DrawFrame(true, kWide, kTall);
    testing_support::SaveScreenshot(fish, kWide, kTall, "resized");
    ExpectLayeredFish(plain, fish, kWide, kTall);
}

} // namespace

// The generated layered kind seen from the side 150 units ahead, at rest: once as the model
// loader makes it (its attribute flags choose the layered material) and once as a basic model.
class GeneratedLayeredFishDrawTest : public testing_support::GlDeviceFixture {
protected:
    static constexpr uint32_t kWidth = 256;
    static constexpr uint32_t kHeight = 128;
    static constexpr uint32_t kWater = 0xFF19398Fu;
    static constexpr const char* kPackage = "Fish\\KV10002.rsp";

    GeneratedLayeredFishDrawTest() : GlDeviceFixture({kWidth, kHeight, true, FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        EffectCache::Instance().SetPool(pool_);
        listened_.Start(device_, kWidth, kHeight);
    }
    void TearDown() override {
        node_ = SharedHandle<MeshNode>();
        sequencer_ = SharedHandle<AnimSequencer>();
        listened_.Stop();
        pool_->Release();
        GlDeviceFixture::TearDown();
    }

    // The model centred, turned so its length runs across the screen, 150 units ahead.
    static Matrix4 Placement(const BoundingBox& box) {
        Matrix4 centre;
        centre._41 = -(box.min.x + box.max.x) * 0.5f;
        centre._42 = -(box.min.y + box.max.y) * 0.5f;
        centre._43 = -(box.min.z + box.max.z) * 0.5f;
        Matrix4 turn;
        turn.RotateY(1.5707963f, false);
        Matrix4 ahead;
        ahead._43 = 150.0f;
        return centre * turn * ahead;
    }

    // The skinned main node posed at rest under the placement; its own matrix places the screen
    // bounds.
    void LoadFish() {
        ModelFile source(kPackage);
        SharedHandle<FishAttributes> attributes;
        std::unique_ptr<Mover> mover;
        MeshNodeList nodes;
        ASSERT_TRUE(LoadModelComponents(source, attributes, sequencer_, device_, mover, nodes));
        node_ = nodes.front();
        ASSERT_TRUE(node_->Skin());
        const Matrix4 placement = Placement(*node_->GetBounds());
        sequencer_->FrameRoot()->UpdateWorldMatrices(placement);
        node_->SetWorldMatrix(placement);
    }

    void LoadBasic() {
        ModelFile source(kPackage);
        node_ = LoadBasicModel(source, device_);
        ASSERT_TRUE(node_);
        node_->SetWorldMatrix(Placement(*node_->GetBounds()));
    }

    // A frame of water with the fish (when there is a node) under a perspective view.
    std::vector<uint32_t> DrawFrame() {
        Matrix4 projection;
        projection._11 = 1.2f;
        projection._22 = 2.4f;
        projection._33 = 3000.0f / 2999.9f;
        projection._34 = 1.0f;
        projection._43 = -0.1f * 3000.0f / 2999.9f;
        projection._44 = 0.0f;
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", projection.m);
            shared->SetMatrix("g_mViewInvert", Matrix4().m);
        }
        device_->SetTransform(TsView, Matrix4().data());
        device_->SetTransform(TsProjection, projection.data());
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kWater, 1.0f, 0);
        device_->BeginScene();
        if (node_) {
            EXPECT_EQ(node_->Draw(device_), kOk);
        }
        device_->EndScene();
        return Read();
    }

    // Where the picture differs from the water.
    static std::vector<bool> Covered(const std::vector<uint32_t>& pixels) {
        std::vector<bool> covered(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            covered[i] = (pixels[i] | 0xFF000000u) != kWater;
        }
        return covered;
    }

    fx::EffectPool* pool_ = fx::CreateEffectPool();
    scenetest::ListenedDevice listened_;
    SharedHandle<AnimSequencer> sequencer_;
    SharedHandle<MeshNode> node_;
};

TEST_F(GeneratedLayeredFishDrawTest, LayeredKindCoversWhereItsBasicDrawingDoesInsideItsRectangle) {
    if (device_ == nullptr) {
        return;
    }
    LoadBasic();
    const std::vector<uint32_t> basic = DrawFrame();
    testing_support::SaveScreenshot(basic, kWidth, kHeight, "basic");
    LoadFish();
    auto* layered = dynamic_cast<LayeredMaterial*>(node_->GetMaterial().Get());
    ASSERT_NE(layered, nullptr) << "the kind's flags choose the layered material";
    ASSERT_NE(layered->Effect(), nullptr);
    ASSERT_NE(layered->NormalMap().GetResource(), nullptr) << "the -b.dds beside the skin";
    const std::vector<uint32_t> picture = DrawFrame();
    testing_support::SaveScreenshot(picture, kWidth, kHeight, "layered");

    const std::vector<bool> plain = Covered(basic);
    const std::vector<bool> drawn = Covered(picture);
    const Rect& rect = layered->ClearRect();
    size_t both = 0;
    size_t either = 0;
    size_t outside = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            both += plain[i] && drawn[i] ? 1 : 0;
            either += plain[i] || drawn[i] ? 1 : 0;
            if (drawn[i] && !rect.Contains(static_cast<int32_t>(x), static_cast<int32_t>(y))) {
                ++outside;
            }
        }
    }
    // The fish fills a good part of the picture, in the same outline as the basic drawing
    // (the skin's translucent edge may leave a few outline pixels close to the water).
    EXPECT_GT(both, static_cast<size_t>(kWidth * kHeight / 20));
    EXPECT_GT(static_cast<double>(both) / static_cast<double>(either), 0.9);
    EXPECT_EQ(outside, 0u);
}
