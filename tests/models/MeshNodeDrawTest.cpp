// The tube package's mesh node drawn by the OpenGL device, its shader levels set through the
// device caps override as a device with those shader versions would set them: the pose follows
// the bones, the two-sided flag draws the panes from behind and gives the cull mode back, and
// the transparent panes draw farthest first, ties in their previous order.
#include "models/CompanionFileReader.h"
#include "models/FishAttributes.h"
#include "models/FrameNode.h"
#include "models/FrameTreeReader.h"
#include "models/MeshNode.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "models/TransparentSubsetOrder.h"
#include "models/TubePackage.h"
#include "models/XFileReader.h"
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/fx/ShaderProfile.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/SkinInfo.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"
#include "scene/BasicMaterial.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "support/DeviceFixture.h"
#include "support/InstalledEffects.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;
using model_test::TubeLayout;

constexpr uint32_t kSize = 128;
constexpr uint32_t kBackground = 0xFF204060u;

struct Levels {
    const char* caps; // as PELAGON_DEVICE_CAPS takes it
    int effectLevel;
    int skinningLevel;
};

void PrintTo(const Levels& levels, std::ostream* out) {
    *out << levels.caps;
}

// The package's model loaded as the model loader loads a skinned model: the frame tree and the
// Mesh object from the .x data, the skinned mesh converted for indexed blending with its bones
// bound to the frames, the .x materials, the attributes (two-sided drawing by byte 31), and a
// BasicMaterial with the textures of the "-d." record.
struct LoadedTube {
    std::unique_ptr<FrameNode> root;
    SharedHandle<MeshNode> node;
    FishAttributes attributes;
};

void LoadTube(const std::string& path, gfx::Device* device, LoadedTube& tube) {
    ModelFile source(path);
    ASSERT_TRUE(source.IsOpen());
    XFileReader reader;
    ASSERT_EQ(reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    ASSERT_EQ(source.OpenXData(reader), kOk);
    std::shared_ptr<const xf::XDataObject> meshObject;
    FrameTreeReader frames([&](XFileData& mesh, FrameNode&) { meshObject = mesh.Object(); });
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        if (object->GetType() == xf::kTemplateFrame) {
            ASSERT_EQ(frames.ReadTopLevelFrame(*object), kOk);
        }
    }
    tube.root = frames.TakeRoot();
    ASSERT_NE(tube.root, nullptr);
    ASSERT_NE(meshObject, nullptr);
    tube.root->UpdateWorldMatrices(Matrix4());

    xf::DataBuffer* adjacency = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;
    xf::SkinInfo* skin = nullptr;
    xf::Mesh* mesh = nullptr;
    ASSERT_EQ(xf::LoadSkinMeshFromXof(*meshObject, xf::MeshSystemMem, device, &adjacency,
                                      &materials, &materialCount, &skin, &mesh),
              kOk);
    adjacency->Release();
    auto wrapper = MakeHandle<MeshWrapper>();
    wrapper->SetSubsets(mesh, {});
    mesh->Release();
    std::unique_ptr<MeshSkin> meshSkin = wrapper->ConvertToIndexedSkin(skin);
    skin->Release();
    ASSERT_NE(meshSkin, nullptr);
    EXPECT_EQ(meshSkin->BindBoneMatrices(*tube.root), 2u);

    const std::vector<MaterialRecord> records = MaterialRecordsFrom(materials, materialCount);
    materials->Release();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].textureFileName, "tube-d.tga");

    CompanionFileReader companions;
    source.Accept(companions);
    ASSERT_GT(companions.AttributeBytes().size, 0u);
    EXPECT_TRUE(tube.attributes.ReadFromMemory(companions.AttributeBytes().data,
                                               companions.AttributeBytes().size));

    tube.node = MakeHandle<MeshNode>();
    tube.node->SetMaterials(records);
    tube.node->SetMesh(wrapper);
    tube.node->SetSkin(SharedHandle<MeshSkin>(meshSkin.release()));
    auto material = MakeHandle<BasicMaterial>();
    material->OnCreateDevice(device);
    ASSERT_NE(source.GetTextureLoader(), nullptr);
    material->LoadTextures(device, records[0], *source.GetTextureLoader());
    EXPECT_NE(material->DiffuseTexture().GetResource(), nullptr);
    EXPECT_NE(material->NormalMap().GetResource(), nullptr) << "tube-b.dds";
    tube.node->SetMaterial(material);
    if (tube.attributes.GetByte(model_test::kTwoSidedByte) != 0) {
        wrapper->SetTwoSided(true);
    }
}

class MeshNodeDrawTest : public testing_support::GlDeviceFixture,
                         public ::testing::WithParamInterface<Levels> {
protected:
    MeshNodeDrawTest()
        : GlDeviceFixture(testing_support::DeviceShape{kSize, kSize, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        setenv("PELAGON_DEVICE_CAPS", GetParam().caps, 1);
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ShaderSettings& settings = ShaderSettings::Instance();
        settings.LowerLevels(fx::GetPixelShaderProfile(device_),
                             fx::GetVertexShaderProfile(device_));
        ASSERT_TRUE(effects_.Open(device_));
        ASSERT_EQ(settings.effectLevel, GetParam().effectLevel);
        ASSERT_EQ(settings.skinningLevel, GetParam().skinningLevel);
        ASSERT_TRUE(folder_.Write("tube.rsp", Bytes(model_test::TubePackage())));
        LoadTube(folder_.File("tube.rsp"), device_, tube_);
    }
    void TearDown() override {
        tube_.node = SharedHandle<MeshNode>();
        effects_.Close();
        GlDeviceFixture::TearDown();
        unsetenv("PELAGON_DEVICE_CAPS");
    }

    static std::string Bytes(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }

    // S03 turned by the angle about z (the right half bends up for a positive angle).
    void Pose(float angle) {
        FrameNode* s03 = tube_.root->FindByName("S03", true);
        Matrix4 local = *IdentityMatrix();
        local.RotateAxis(Vector3{0, 0, 1}, angle, false);
        local._41 = 2.0f;
        s03->SetLocalMatrix(local);
        tube_.root->UpdateWorldMatrices(*IdentityMatrix());
    }

    // One frame of the node with its frames under a world matrix: x and y in -2.5..2.5 onto the
    // whole target, seen from the negative z side (depth 0.5 + z / 10). The cull mode is the one
    // given.
    std::vector<uint32_t> DrawFrame(uint32_t cullMode, bool depthTest = true,
                                    const Matrix4& world = Matrix4()) {
        Matrix4 viewProj = *IdentityMatrix();
        viewProj._11 = 0.4f;
        viewProj._22 = 0.4f;
        viewProj._33 = 0.1f;
        viewProj._43 = 0.5f;
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", viewProj.m);
        }
        // A skinned node is placed through its frames, whose combined matrices its palette
        // uses.
        tube_.root->UpdateWorldMatrices(world);
        device_->SetTransform(gfx::TsView, IdentityMatrix()->m);
        device_->SetTransform(gfx::TsProjection, viewProj.m);
        device_->SetRenderState(gfx::RsCullMode, cullMode);
        device_->SetRenderState(gfx::RsZEnable, depthTest ? 1 : 0);
        device_->SetRenderState(gfx::RsLighting, 0);
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kBackground, 1.0f, 0);
        device_->BeginScene();
        EXPECT_EQ(tube_.node->Draw(device_), kOk);
        EXPECT_EQ(RenderState(gfx::RsCullMode), cullMode) << "the cull mode is given back";
        device_->EndScene();
        device_->SetRenderState(gfx::RsZEnable, 1);
        return Read();
    }

    uint32_t RenderState(gfx::RenderStateType state) {
        uint32_t value = 0;
        device_->GetRenderState(state, &value);
        return value;
    }

    // The pixel at a point of the x-y plane.
    uint32_t At(const std::vector<uint32_t>& pixels, float x, float y) {
        const uint32_t px = static_cast<uint32_t>((x * 0.4f + 1.0f) * 0.5f * kSize);
        const uint32_t py = static_cast<uint32_t>((1.0f - (y * 0.4f + 1.0f) * 0.5f) * kSize);
        return Pixel(pixels, px, py);
    }
    bool Covered(const std::vector<uint32_t>& pixels, float x, float y) {
        return At(pixels, x, y) != kBackground;
    }
    // Which pane shows at a point: 'r' (red, pane A), 'b' (blue, pane B), else '-'.
    char PaneAt(const std::vector<uint32_t>& pixels, float x, float y) {
        const uint32_t p = At(pixels, x, y);
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        if (p == kBackground) {
            return '-';
        }
        return r > b + 16 ? 'r' : (b > r + 16 ? 'b' : '-');
    }

    void Save(const std::vector<uint32_t>& pixels, const std::string& name) {
        testing_support::SaveScreenshot(pixels, kSize, kSize, name);
    }

    testing_support::InstalledEffects effects_;
    testing_support::TempFolder folder_;
    LoadedTube tube_;
};

TEST_P(MeshNodeDrawTest, PoseFollowsTheBones) {
    const std::vector<uint32_t> straight = DrawFrame(gfx::CullCcw);
    Save(straight, "straight");
    EXPECT_TRUE(Covered(straight, -1.9f, 0.0f));
    EXPECT_TRUE(Covered(straight, 1.5f, 0.0f));
    EXPECT_FALSE(Covered(straight, 0.2f, 1.5f));

    // S03 turned a quarter about z: the right half points up.
    Pose(1.5707963f);
    const std::vector<uint32_t> bent = DrawFrame(gfx::CullCcw);
    Save(bent, "bent");
    EXPECT_TRUE(Covered(bent, -1.9f, 0.0f));
    EXPECT_FALSE(Covered(bent, 1.5f, 0.0f));
    EXPECT_TRUE(Covered(bent, 0.0f, 1.5f));
}

// Turned half a turn about y, the panes face away from the camera: drawn two-sided they still
// show; one-sided they are culled. Either way the cull mode in force afterwards is the one set
// before, so a quad drawn after the node with its back to the camera is culled.
TEST_P(MeshNodeDrawTest, TwoSidedPanesShowFromBehindAndTheCullModeIsGivenBack) {
    ASSERT_NE(tube_.attributes.GetByte(model_test::kTwoSidedByte), 0);
    Matrix4 turned = *IdentityMatrix();
    turned.RotateAxis(Vector3{0, 1, 0}, 3.14159265f, false);
    // Seen from behind, pane A lies at x in 0.5..2.0; above the cylinder at y = 0.7 only it.
    const std::vector<uint32_t> twoSided = DrawFrame(gfx::CullCcw, true, turned);
    Save(twoSided, "two-sided-from-behind");
    EXPECT_TRUE(Covered(twoSided, 1.8f, 0.7f));
    EXPECT_TRUE(Covered(twoSided, 1.8f, 0.0f)) << "the cylinder";

    tube_.node->Wrapper()->SetTwoSided(false);
    const std::vector<uint32_t> oneSided = DrawFrame(gfx::CullCcw, true, turned);
    Save(oneSided, "one-sided-from-behind");
    EXPECT_FALSE(Covered(oneSided, 1.8f, 0.7f));
    EXPECT_TRUE(Covered(oneSided, 1.8f, 0.0f)) << "the cylinder";

    // After a two-sided draw, a counter-clockwise (back-facing) quad is culled and a clockwise
    // one drawn.
    tube_.node->Wrapper()->SetTwoSided(true);
    DrawFrame(gfx::CullCcw, true, turned);
    struct Corner {
        float x, y, z, rhw;
        uint32_t colour;
    };
    const Corner back[4] = {{4, 4, 0.1f, 1, 0xFFFFFF00u},
                            {4, 28, 0.1f, 1, 0xFFFFFF00u},
                            {28, 4, 0.1f, 1, 0xFFFFFF00u},
                            {28, 28, 0.1f, 1, 0xFFFFFF00u}};
    Corner front[4] = {back[0], back[2], back[1], back[3]};
    for (Corner& c : front) {
        c.x += 96;
    }
    device_->SetTexture(0, nullptr);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetTextureStageState(0, gfx::TssColorOp, gfx::TopSelectArg1);
    device_->SetTextureStageState(0, gfx::TssColorArg1, gfx::TaDiffuse);
    device_->SetFVF(gfx::FvfXyzRhw | gfx::FvfDiffuse);
    device_->BeginScene();
    device_->DrawPrimitiveUP(gfx::PtTriangleStrip, 2, back, sizeof back[0]);
    device_->DrawPrimitiveUP(gfx::PtTriangleStrip, 2, front, sizeof front[0]);
    device_->EndScene();
    const std::vector<uint32_t> after = Read();
    Save(after, "quads-after-the-node");
    EXPECT_NE(Pixel(after, 16, 16) & 0xFFFFFFu, 0xFFFF00u) << "the back-facing quad is culled";
    EXPECT_EQ(Pixel(after, 112, 16) & 0xFFFFFFu, 0xFFFF00u) << "the front-facing quad draws";
}

// Without the depth test the last pane drawn shows where they overlap (x in -1.5..-0.5). The
// order is sorted for an eye moved along x: the nearer pane is drawn last; with the eye between
// them (equal distances) the order of the frame before is kept.
TEST_P(MeshNodeDrawTest, TransparentPanesDrawFarthestFirstAndTiesKeepTheirOrder) {
    ASSERT_NE(tube_.attributes.GetByte(model_test::kDepthOrderByte), 0);
    TransparentSubsetOrder order(*tube_.node);
    ASSERT_EQ(order.Transparent().size(), 2u);
    const struct {
        float eyeX;
        char shows; // the pane on top in the overlap
        const char* name;
    } frames[] = {
        {-4.0f, 'r', "eye-left-red-nearer"}, {-1.0f, 'r', "tie-after-red"},
        {-1.0f, 'r', "tie-again"},           {3.0f, 'b', "eye-right-blue-nearer"},
        {-1.0f, 'b', "tie-after-blue"},      {-4.0f, 'r', "eye-left-again"},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        Matrix4 relative = *IdentityMatrix();
        relative.SetRow(3, Vector3{0.0f, 0.0f, 0.0f} - Vector3{f.eyeX, 0.0f, -6.0f});
        order.Sort(relative);
        const std::vector<uint32_t> pixels = DrawFrame(gfx::CullCcw, false);
        Save(pixels, f.name);
        EXPECT_EQ(PaneAt(pixels, -1.8f, 0.7f), 'r') << "pane A alone";
        EXPECT_EQ(PaneAt(pixels, -0.2f, 0.7f), 'b') << "pane B alone";
        EXPECT_EQ(PaneAt(pixels, -1.0f, 0.7f), f.shows);
    }
}

// The panes' "glass-D.tga" (a capital D) names no normal map: a material loaded from their
// record draws with "RenderDiffuse", the cylinder's "tube-d.tga" with "RenderBump" over
// "tube-b.dds".
TEST_P(MeshNodeDrawTest, TheCapitalDTextureDrawsWithoutANormalMap) {
    const std::vector<MaterialRecord>& records = tube_.node->Materials();
    ModelFile source(folder_.File("tube.rsp"));
    ASSERT_NE(source.GetTextureLoader(), nullptr);
    const struct {
        size_t record;
        const char* technique;
    } cases[] = {{0, "RenderBump"}, {2, "RenderDiffuse"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(records[c.record].textureFileName);
        auto material = MakeHandle<BasicMaterial>();
        material->OnCreateDevice(device_);
        material->LoadTextures(device_, records[c.record], *source.GetTextureLoader());
        EXPECT_NE(material->DiffuseTexture().GetResource(), nullptr);
        tube_.node->SetMaterial(material);
        const std::vector<uint32_t> pixels = DrawFrame(gfx::CullCcw);
        Save(pixels, c.technique);
        EXPECT_TRUE(Covered(pixels, 1.5f, 0.0f));
        if (GetParam().skinningLevel > 0) {
            ASSERT_NE(material->Technique(), nullptr);
            EXPECT_STREQ(material->Technique(), c.technique);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, MeshNodeDrawTest,
                         ::testing::Values(Levels{"ps=2.0,vs=2.0", 2, 2},
                                           Levels{"ps=1.4,vs=2.0", 1, 2},
                                           Levels{"ps=0.0,vs=2.0", 0, 2},
                                           Levels{"ps=2.0,vs=0.0", 2, 0}),
                         [](const auto& info) {
                             return "effect" + std::to_string(info.param.effectLevel) +
                                    "_skinning" + std::to_string(info.param.skinningLevel);
                         });

} // namespace
