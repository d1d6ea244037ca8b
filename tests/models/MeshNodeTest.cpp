#include "models/FaceSort.h"
#include "models/FrameNode.h"
#include "models/MeshNode.h"
#include "models/TransparentSubsetOrder.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/NullDevice.h"
#include "scene/BasicMaterial.h"
#include "scene/MaterialVertexElements.h"
#include "services/device/ShaderSettings.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
};

// A mesh with one subset per triangle, triangle i given by three points, attribute id i.
xf::Mesh* MakeTriangles(gfx::Device* device, const std::vector<std::array<Vector3, 3>>& tris) {
    VertexElementList list = MakeVertexElementList();
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsagePosition, 0});
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsageNormal, 0});
    const uint32_t n = static_cast<uint32_t>(tris.size());
    xf::Mesh* mesh = nullptr;
    EXPECT_EQ(xf::CreateMesh(n, 3 * n, xf::MeshManaged, list.data(), device, &mesh), kOk);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    auto* v = static_cast<Vertex*>(data);
    for (uint32_t t = 0; t < n; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            v[3 * t + k] = {tris[t][k].x, tris[t][k].y, tris[t][k].z, 0, 0, -1};
        }
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    auto* indices = static_cast<uint16_t*>(data);
    for (uint16_t i = 0; i < 3 * n; ++i) {
        indices[i] = i;
    }
    mesh->UnlockIndexBuffer();
    std::vector<xf::AttributeRange> table(n);
    for (uint32_t t = 0; t < n; ++t) {
        table[t] = {t, t, 1, 3 * t, 3};
    }
    mesh->SetAttributeTable(table.data(), n);
    return mesh;
}

std::array<Vector3, 3> TriangleAt(float x, float z = 0.0f) {
    return {Vector3{x, 0, z}, Vector3{x, 1, z}, Vector3{x + 0.1f, 0, z}};
}

MaterialRecord Record(float alpha, const char* texture = "") {
    MaterialRecord record;
    record.material.diffuse = {1, 1, 1, alpha};
    record.textureFileName = texture;
    return record;
}

class MeshNodeTest : public testing_support::NullDeviceFixture {
protected:
    ~MeshNodeTest() override { ShaderSettings::Instance().skinningLevel = 2; }

    SharedHandle<MeshNode> NodeOf(const std::vector<std::array<Vector3, 3>>& tris,
                                  const std::vector<MaterialRecord>& records) {
        xf::Mesh* mesh = MakeTriangles(device_, tris);
        auto wrapper = MakeHandle<MeshWrapper>();
        EXPECT_EQ(wrapper->SetMesh(mesh), kOk);
        mesh->Release();
        auto node = MakeHandle<MeshNode>();
        node->SetMaterials(records);
        node->SetMesh(wrapper);
        return node;
    }
    static std::vector<int> DrawOrder(const MeshNode& node) {
        std::vector<int> order;
        for (const MeshSubset& s : node.Wrapper()->Subsets()) {
            order.push_back(s.drawOrder);
        }
        return order;
    }
};

TEST_F(MeshNodeTest, TransparentSubsetsGoLastAndSortFarthestFirstWithStableTies) {
    SharedHandle<MeshNode> one =
        NodeOf({TriangleAt(0), TriangleAt(1), TriangleAt(2)}, {Record(1), Record(0.5f), Record(1)});
    TransparentSubsetOrder single(*one);
    EXPECT_EQ(DrawOrder(*one), (std::vector<int>{0, 2, 1}));
    single.Sort(*IdentityMatrix());
    EXPECT_EQ(DrawOrder(*one), (std::vector<int>{0, 2, 1}));

    // Subsets 1 and 3 transparent, 1 nearer the origin than 3, 2 as far as 3.
    SharedHandle<MeshNode> many =
        NodeOf({TriangleAt(0), TriangleAt(1), TriangleAt(5), TriangleAt(-5, 0)},
               {Record(1), Record(0.5f), Record(0.5f), Record(0.5f)});
    TransparentSubsetOrder order(*many);
    order.Sort(*IdentityMatrix());
    // Subsets 2 (x 5.03) and 3 (x -4.97): 2 is farther; 1 nearest.
    EXPECT_EQ(DrawOrder(*many), (std::vector<int>{0, 2, 3, 1}));
    // Moving the eye to x = +10 reverses them.
    Matrix4 eye = *IdentityMatrix();
    eye._41 = -10.0f;
    order.Sort(eye);
    EXPECT_EQ(DrawOrder(*many), (std::vector<int>{0, 3, 1, 2}));

    // Equal distances keep the order of the frame before.
    SharedHandle<MeshNode> ties =
        NodeOf({TriangleAt(3), TriangleAt(3)}, {Record(0.5f), Record(0.5f)});
    TransparentSubsetOrder tied(*ties);
    for (int frame = 0; frame < 3; ++frame) {
        tied.Sort(*IdentityMatrix());
        EXPECT_EQ(DrawOrder(*ties), (std::vector<int>{0, 1}));
    }
}

TEST_F(MeshNodeTest, FaceSortOrdersDeformableTrianglesByTheirReach) {
    // One "-d." subset of three triangles reaching |x| 0.5, 0.9 and 1.5 in a box from -2 to 2
    // (W = 1, M = 2), and a second subset that is not sorted.
    xf::Mesh* mesh =
        MakeTriangles(device_, {{Vector3{0.5f, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 0}},
                                {Vector3{-0.9f, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 0}},
                                {Vector3{1.5f, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 0}},
                                {Vector3{-2, 0, 0}, Vector3{2, 0, 0}, Vector3{0, 1, 0}}});
    std::vector<xf::AttributeRange> table = {{0, 0, 3, 0, 9}, {1, 3, 1, 9, 3}};
    mesh->SetAttributeTable(table.data(), 2);
    auto wrapper = MakeHandle<MeshWrapper>();
    ASSERT_EQ(wrapper->SetMesh(mesh), kOk);
    mesh->Release();
    MeshNode node;
    node.SetMaterials({Record(1, "fish-d.tga"), Record(1, "eye.tga")});
    node.SetMesh(wrapper);
    FaceSort sort;
    ASSERT_TRUE(sort.Run(node));
    const std::vector<uint32_t> indices = wrapper->ReadIndices();
    EXPECT_EQ(indices, (std::vector<uint32_t>{3, 4, 5, 0, 1, 2, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(*sort.Indices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MeshNodeTest, TwoSidedSubsetDrawsBothWaysAndGivesTheCullModeBack) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    node->Wrapper()->SetTwoSided(true);
    device_->SetRenderState(gfx::RsCullMode, gfx::CullNone);
    const size_t before = null_->Draws().size();
    ASSERT_EQ(node->Wrapper()->DrawSubset(0, device_), kOk);
    ASSERT_EQ(null_->Draws().size(), before + 2);
    EXPECT_EQ(null_->Draws()[before].renderStates[gfx::RsCullMode], gfx::CullCw);
    EXPECT_EQ(null_->Draws()[before + 1].renderStates[gfx::RsCullMode], gfx::CullCcw);
    EXPECT_EQ(RenderState(gfx::RsCullMode), static_cast<uint32_t>(gfx::CullNone));
}

class OtherMaterial : public BasicMaterial {
public:
    int Accept(MaterialVisitor& visitor) override { return visitor.VisitLightmap(*this); }
};

TEST_F(MeshNodeTest, FixedFunctionDrawsOnlyBasicMaterialsAndSetsTheWorld) {
    ShaderSettings::Instance().skinningLevel = 0;
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    Matrix4 world = *IdentityMatrix();
    world._42 = 7.0f;
    node->SetWorldMatrix(world);

    node->SetMaterial(MakeHandle<OtherMaterial>());
    size_t before = null_->Draws().size();
    EXPECT_EQ(node->Draw(device_), kFail);
    EXPECT_EQ(null_->Draws().size(), before);

    node->SetMaterial(MakeHandle<BasicMaterial>());
    before = null_->Draws().size();
    EXPECT_EQ(node->Draw(device_), kOk);
    ASSERT_EQ(null_->Draws().size(), before + 1);
    EXPECT_EQ(null_->Draws().back().world[13], 7.0f);
}

// Two passes, of which the second cannot begin; counts the passes begun and ended.
class SecondPassFails : public Material {
public:
    platform::HResult OnCreateDevice(gfx::Device*) override { return kOk; }
    platform::HResult OnDestroyDevice() override { return kOk; }
    platform::HResult OnResetDevice(gfx::Device*, const gfx::SurfaceDesc*) override { return kOk; }
    platform::HResult OnLostDevice() override { return kOk; }
    Material* Clone() const override { return nullptr; }
    platform::HResult LoadTextures(gfx::Device*, const MaterialRecord&, TextureLoader&) override {
        return kOk;
    }
    platform::HResult PrepareMesh(xf::Mesh*&) override { return kOk; }
    platform::HResult Begin(uint32_t* passes, uint32_t) override {
        *passes = 2;
        return kOk;
    }
    platform::HResult End() override { return kOk; }
    platform::HResult BeginPass(uint32_t pass) override {
        return pass == 0 ? (++begun, kOk) : kFail;
    }
    platform::HResult EndPass() override {
        ++ended;
        return kOk;
    }
    int Accept(MaterialVisitor&) override { return 0; }

    int begun = 0;
    int ended = 0;
};

TEST_F(MeshNodeTest, SubsetsWhosePassCannotBeginAreSkipped) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0), TriangleAt(1)}, {Record(1), Record(1)});
    auto material = MakeHandle<SecondPassFails>();
    node->SetMaterial(material);
    const size_t before = null_->Draws().size();
    EXPECT_EQ(node->Draw(device_), kOk);
    EXPECT_EQ(null_->Draws().size(), before + 2) << "both subsets in pass 0, none in pass 1";
    EXPECT_EQ(material->begun, 2);
    EXPECT_EQ(material->ended, 2) << "no EndPass for a pass that did not begin";
}

TEST_F(MeshNodeTest, CloneFlagsChooseWhatIsCopied) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    node->SetMaterial(MakeHandle<BasicMaterial>());
    struct Case {
        uint32_t flags;
        bool newWrapper, newMaterial;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        SharedHandle<MeshNode> clone = node->Clone(c.flags);
        EXPECT_EQ(clone->Wrapper() != node->Wrapper(), c.newWrapper) << c.flags;
        EXPECT_EQ(clone->GetMaterial() != node->GetMaterial(), c.newMaterial) << c.flags;
        EXPECT_EQ(clone->NodeBounds(), node->NodeBounds());
        EXPECT_EQ(clone->Wrapper()->Subsets().size(), 1u);
    }
}

TEST_F(MeshNodeTest, DestroyingTheDeviceDropsMeshAndMaterial) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    node->SetMaterial(MakeHandle<BasicMaterial>());
    EXPECT_EQ(node->OnDestroyDevice(), kOk);
    EXPECT_FALSE(node->Wrapper());
    EXPECT_FALSE(node->GetMaterial());
    const size_t before = null_->Draws().size();
    EXPECT_EQ(node->Draw(device_), kOk);
    EXPECT_EQ(null_->Draws().size(), before);
}

TEST_F(MeshNodeTest, SkinOfTwentyFiveBonesGetsAPaletteOfTwentyAndBakesOffsets) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    VertexElementList list = MakeVertexElementList();
    node->Wrapper()->GetMesh()->GetDeclaration(list.data());
    xf::SkinInfo* info = nullptr;
    ASSERT_EQ(xf::CreateSkinInfo(3, list.data(), 25, &info), kOk);
    FrameNode root("root");
    for (uint32_t b = 0; b < 25; ++b) {
        const std::string name = "bone" + std::to_string(b);
        info->SetBoneName(b, name.c_str());
        root.AddChild(std::make_unique<FrameNode>(name));
    }
    const uint32_t all[3] = {0, 1, 2};
    const float weights[3] = {1, 1, 1};
    info->SetBoneInfluence(24, 3, all, weights);
    std::unique_ptr<MeshSkin> skin = node->Wrapper()->ConvertToIndexedSkin(info);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->PaletteSize(), 20u);
    EXPECT_EQ(skin->MaxVertexInfluences(), 1u);
    EXPECT_EQ(skin->BindBoneMatrices(root), 25u);
    node->SetSkin(SharedHandle<MeshSkin>(skin.release()));

    Matrix4 move = *IdentityMatrix();
    move._41 = 3.0f;
    ASSERT_TRUE(node->BakeFrameTransform(move));
    EXPECT_FLOAT_EQ(info->GetBoneOffsetMatrix(24)[12], -3.0f);
    info->Release();
}

} // namespace
