/*
 * Checks mesh nodes on a recording null device, so what is asserted is draw calls, render states,
 * transforms and effect parameters, not pixels. Helpers build a mesh of separate triangles, wrap
 * it in a node with material records, and may add a three-bone skin whose matrices are easy to
 * predict. The tests then sort, clone, bake, destroy or draw the node and compare the outcome with
 * hand-computed values. Drawing takes the shader or the fixed-function path according to the
 * skinning level in the ShaderSettings singleton, which tests share, so the fixture puts it back
 * after each one.
 */
#include "models/FaceSort.h"
#include "models/FrameNode.h"
#include "models/MeshNode.h"
#include "models/TransparentSubsetOrder.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/NullDevice.h"
#include "scene/BasicMaterial.h"
#include "scene/MaterialVertexElements.h"
#include "services/device/ShaderSettings.h"
#include "services/math/MathExpect.h"
#include "support/DeviceFixture.h"
#include "support/InstalledEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

// Written straight into the locked vertex buffer, so its layout has to match the declaration built
// in MakeTriangles: a float3 position followed by a float3 normal, 24 bytes in all.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
};

// A mesh with one subset per triangle, triangle i given by three points, attribute id i.
xf::Mesh* MakeTriangles(gfx::Device* device, const std::vector<std::array<Vector3, 3>>& tris) {
    // No vertex is shared between triangles: n triangles take 3 * n vertices, and the index buffer
    // simply counts up. The caller receives a reference to the mesh and has to release it.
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
            // The normal points to negative z, the same for every vertex.
            v[3 * t + k] = {tris[t][k].x, tris[t][k].y, tris[t][k].z, 0, 0, -1};
        }
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    auto* indices = static_cast<uint16_t*>(data);
    // Both the counter and the indices are 16-bit, so 3 * n may be at most 65535; above that the
    // counter would wrap to 0 and the loop would not end.
    for (uint16_t i = 0; i < 3 * n; ++i) {
        indices[i] = i;
    }
    mesh->UnlockIndexBuffer();
    std::vector<xf::AttributeRange> table(n);
    for (uint32_t t = 0; t < n; ++t) {
        // Attribute id, first face, face count, first vertex, vertex count. Triangle 2 gives {2,
        // 2, 1, 6, 3}: face 2 alone, on vertices 6 to 8.
        table[t] = {t, t, 1, 3 * t, 3};
    }
    mesh->SetAttributeTable(table.data(), n);
    return mesh;
}

// The mean of the three points lies at x + 0.033, not at x, so triangles at 5 and -5 are not
// equally far from the origin: 5.03 against 4.97. Tests that need a true tie use the same x twice.
std::array<Vector3, 3> TriangleAt(float x, float z = 0.0f) {
    return {Vector3{x, 0, z}, Vector3{x, 1, z}, Vector3{x + 0.1f, 0, z}};
}

// The diffuse alpha decides whether a subset counts as transparent: the tests use 1 for opaque and
// 0.5 for transparent. The texture name matters to the face sort, which looks for "-d.".
MaterialRecord Record(float alpha, const char* texture = "") {
    MaterialRecord record;
    record.material.diffuse = {1, 1, 1, alpha};
    record.textureFileName = texture;
    return record;
}

class MeshNodeTest : public testing_support::NullDeviceFixture {
protected:
    // Some tests set the level to 0 in the singleton. Without this reset, tests that run later in
    // the same process would draw through the fixed-function path.
    ~MeshNodeTest() override { ShaderSettings::Instance().skinningLevel = 2; }

    // Record i belongs to triangle i through the attribute id, so both lists should have the same
    // length.
    SharedHandle<MeshNode> NodeOf(const std::vector<std::array<Vector3, 3>>& tris,
                                  const std::vector<MaterialRecord>& records) {
        xf::Mesh* mesh = MakeTriangles(device_, tris);
        auto wrapper = MakeHandle<MeshWrapper>();
        EXPECT_EQ(wrapper->SetMesh(mesh), kOk);
        // Gives up the reference from MakeTriangles; the wrapper goes on using the mesh, as
        // SkinnedNode shows by asking it for the declaration.
        mesh->Release();
        auto node = MakeHandle<MeshNode>();
        node->SetMaterials(records);
        node->SetMesh(wrapper);
        return node;
    }
    // One triangle skinned on three bones, each vertex weighted equally by the bones used.
    // Bone b's frame (under root_) sits at x = 10 (b + 1), and its offset scales by b + 2.
    SharedHandle<MeshNode> SkinnedNode(const std::vector<uint32_t>& used) {
        SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
        VertexElementList list = MakeVertexElementList();
        // The skin info is created with the mesh's own declaration and its vertex count of 3, so
        // that the two agree when the mesh is converted.
        node->Wrapper()->GetMesh()->GetDeclaration(list.data());
        xf::SkinInfo* info = nullptr;
        EXPECT_EQ(xf::CreateSkinInfo(3, list.data(), 3, &info), kOk);
        root_ = std::make_unique<FrameNode>("root");
        for (uint32_t b = 0; b < 3; ++b) {
            const std::string name = "bone" + std::to_string(b);
            // The same name goes to the bone and to its frame, since binding finds the frames by
            // name.
            info->SetBoneName(b, name.c_str());
            const float s = static_cast<float>(b + 2);
            const Matrix4 offset(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
            info->SetBoneOffsetMatrix(b, offset.m);
            auto frame = std::make_unique<FrameNode>(name);
            Matrix4 local;
            local._41 = 10.0f * static_cast<float>(b + 1);
            frame->SetLocalMatrix(local);
            root_->AddChild(std::move(frame));
        }
        // Combines the local matrices down the tree, so that each frame's world matrix holds its x
        // of 10, 20 or 30 before the node is drawn.
        root_->UpdateWorldMatrices(Matrix4());
        const uint32_t all[3] = {0, 1, 2};
        // The weights of a vertex add up to 1: one bone gets 1, two bones get 0.5 each.
        const float weight = 1.0f / static_cast<float>(used.size());
        const float weights[3] = {weight, weight, weight};
        for (uint32_t bone : used) {
            info->SetBoneInfluence(bone, 3, all, weights);
        }
        std::unique_ptr<MeshSkin> skin = node->Wrapper()->ConvertToIndexedSkin(info);
        info->Release();
        EXPECT_NE(skin, nullptr);
        if (skin) {
            // Three bones are bound even when fewer weigh the vertices; binding does not depend on
            // influence.
            EXPECT_EQ(skin->BindBoneMatrices(*root_), 3u);
            node->SetSkin(SharedHandle<MeshSkin>(skin.release()));
        }
        return node;
    }
    // The palette matrix of bone b: its offset (scale b + 2) and then its frame (x 10 (b + 1)).
    static Matrix4 BoneMatrix(uint32_t b) {
        // Bone 1 gives scale 3 and x 20. Vectors are rows, so the offset on the left acts first
        // and the frame's translation stays unscaled; the opposite order would give x 60.
        const float s = static_cast<float>(b + 2);
        return Matrix4(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 10.0f * static_cast<float>(b + 1), 0, 0,
                       1);
    }

    // Entry i names the subset drawn at position i, not the position of subset i: {0, 2, 3, 1}
    // draws subset 2 second and subset 1 last.
    static std::vector<int> DrawOrder(const MeshNode& node) {
        std::vector<int> order;
        for (const MeshSubset& s : node.Wrapper()->Subsets()) {
            order.push_back(s.drawOrder);
        }
        return order;
    }

    // Kept in the fixture because the skin is bound to these frames and the node is drawn after
    // SkinnedNode returns. Each call replaces the tree, so a node from an earlier call must not be
    // drawn any more.
    std::unique_ptr<FrameNode> root_;
};

TEST_F(MeshNodeTest, TransparentSubsetsGoLastAndSortFarthestFirstWithStableTies) {
    SharedHandle<MeshNode> one =
        NodeOf({TriangleAt(0), TriangleAt(1), TriangleAt(2)}, {Record(1), Record(0.5f), Record(1)});
    // Constructing the order already moves the transparent subset behind the opaque ones, before
    // any Sort; sorting a single transparent subset then changes nothing.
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
    // The matrix takes the node into space relative to the eye, so an eye at +10 is a translation
    // of -10. Subset 3 then lies 14.97 away, subset 1 8.97 and subset 2 4.97, which gives 3, 1, 2
    // behind the opaque subset 0.
    eye._41 = -10.0f;
    order.Sort(eye);
    EXPECT_EQ(DrawOrder(*many), (std::vector<int>{0, 3, 1, 2}));

    // Equal distances keep the order of the frame before.
    SharedHandle<MeshNode> ties =
        NodeOf({TriangleAt(3), TriangleAt(3)}, {Record(0.5f), Record(0.5f)});
    TransparentSubsetOrder tied(*ties);
    // Each Sort starts from the order the last one left, so a sort that swapped equal elements
    // would show up within the repeats.
    for (int frame = 0; frame < 3; ++frame) {
        tied.Sort(*IdentityMatrix());
        EXPECT_EQ(DrawOrder(*ties), (std::vector<int>{0, 1}));
    }
}

// Negative x in the second triangle makes sure that the reach is taken as an absolute value. The
// fourth triangle stretches the box to -2 and 2 without taking part in the sort.
TEST_F(MeshNodeTest, FaceSortOrdersDeformableTrianglesByTheirReach) {
    // One "-d." subset of three triangles reaching |x| 0.5, 0.9 and 1.5 in a box from -2 to 2
    // (W = 1, M = 2), and a second subset that is not sorted.
    xf::Mesh* mesh =
        MakeTriangles(device_, {{Vector3{0.5f, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 0}},
                                {Vector3{-0.9f, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 0}},
                                {Vector3{1.5f, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 0}},
                                {Vector3{-2, 0, 0}, Vector3{2, 0, 0}, Vector3{0, 1, 0}}});
    // Replaces the one-subset-per-triangle table: faces 0 to 2 on vertices 0 to 8 become subset 0,
    // and face 3 on vertices 9 to 11 becomes subset 1. This happens before the wrapper is given
    // the mesh.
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
    // The triangle reaching 0.9 comes first, then 0.5, and the one at 1.5, beyond W, stays last.
    // Indices 9 to 11 belong to "eye.tga" and do not move.
    EXPECT_EQ(indices, (std::vector<uint32_t>{3, 4, 5, 0, 1, 2, 6, 7, 8, 9, 10, 11}));
    // The sort object holds the nine indices of the sorted subset in the order they had before the
    // run.
    EXPECT_EQ(*sort.Indices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MeshNodeTest, TwoSidedSubsetDrawsBothWaysAndGivesTheCullModeBack) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    node->Wrapper()->SetTwoSided(true);
    // CullNone is used by neither of the two draws, so finding it afterwards proves that the mode
    // was restored and not merely left over from the second draw.
    device_->SetRenderState(gfx::RsCullMode, gfx::CullNone);
    const size_t before = null_->Draws().size();
    ASSERT_EQ(node->Wrapper()->DrawSubset(0, device_), kOk);
    ASSERT_EQ(null_->Draws().size(), before + 2);
    // Culling clockwise faces first draws the back faces, and the second draw puts the front faces
    // over them, which is the order blending needs.
    EXPECT_EQ(null_->Draws()[before].renderStates[gfx::RsCullMode], gfx::CullCw);
    EXPECT_EQ(null_->Draws()[before + 1].renderStates[gfx::RsCullMode], gfx::CullCcw);
    EXPECT_EQ(RenderState(gfx::RsCullMode), static_cast<uint32_t>(gfx::CullNone));
}

// Derives from BasicMaterial but reports itself to visitors as a lightmap material, so the
// fixed-function path has to refuse it by the visitor call and not by its C++ base class.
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
    // The refusal is reported as a failure and must come before any draw call reaches the device.
    EXPECT_EQ(node->Draw(device_), kFail);
    EXPECT_EQ(null_->Draws().size(), before);

    node->SetMaterial(MakeHandle<BasicMaterial>());
    before = null_->Draws().size();
    EXPECT_EQ(node->Draw(device_), kOk);
    ASSERT_EQ(null_->Draws().size(), before + 1);
    // Element 13 of the flat matrix is row 4, column 2, the same value as _42 set above.
    EXPECT_EQ(null_->Draws().back().world[13], 7.0f);
}

// A material of two passes, of which the second cannot begin. It counts the passes begun and
// ended, keeps the bone palette the shared effect holds when a pass begins, and writes its device
// events (and its own end) into a log.
class RecordingMaterial : public Material {
public:
    // The log is optional and not owned; it has to outlive the material, because the destructor
    // still writes to it.
    explicit RecordingMaterial(std::vector<std::string>* log = nullptr) : log_(log) {}
    ~RecordingMaterial() override { Note("released"); }

    platform::HResult OnCreateDevice(gfx::Device*) override { return kOk; }
    platform::HResult OnDestroyDevice() override {
        Note("destroy");
        return destroyResult;
    }
    platform::HResult OnResetDevice(gfx::Device*, const gfx::SurfaceDesc*) override { return kOk; }
    platform::HResult OnLostDevice() override {
        Note("lost");
        return kOk;
    }
    Material* Clone() const override { return nullptr; }
    platform::HResult LoadTextures(gfx::Device*, const MaterialRecord&, TextureLoader&) override {
        return kOk;
    }
    platform::HResult PrepareMesh(xf::Mesh*&) override { return kOk; }
    // Announces two passes so that the node also tries pass 1, which BeginPass refuses.
    platform::HResult Begin(uint32_t* passes, uint32_t) override {
        *passes = 2;
        return kOk;
    }
    platform::HResult End() override { return kOk; }
    platform::HResult BeginPass(uint32_t pass) override {
        if (pass != 0) {
            return kFail;
        }
        ++begun;
        // Reads the parameters at the moment a pass begins, so the test sees only what the node
        // had set by then. If the shared effect is not available, the palette stays empty and the
        // bone count stays -1.
        EffectHandle global("GlobalParameter.fx");
        if (platform::fx::Effect* shared = global.GetEffect()) {
            // Zeros, unlike the identity expected in unused slots, so a slot that is not read back
            // cannot pass for a correct one.
            palette.assign(20, Matrix4::Zero());
            shared->GetMatrixArray("mWorldMatrixArray", palette[0].m, 20);
            shared->GetInt("g_iNumBones", bones);
        }
        return kOk;
    }
    platform::HResult EndPass() override {
        ++ended;
        return kOk;
    }
    int Accept(MaterialVisitor&) override { return 0; }

    int begun = 0;
    int ended = 0;
    std::vector<Matrix4> palette; // at the last pass begun
    int32_t bones = -1;
    platform::HResult destroyResult = kOk;

private:
    void Note(const char* what) {
        if (log_ != nullptr) {
            log_->push_back(what);
        }
    }
    std::vector<std::string>* log_;
};

TEST_F(MeshNodeTest, SubsetsWhosePassCannotBeginAreSkipped) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0), TriangleAt(1)}, {Record(1), Record(1)});
    auto material = MakeHandle<RecordingMaterial>();
    node->SetMaterial(material);
    const size_t before = null_->Draws().size();
    EXPECT_EQ(node->Draw(device_), kOk);
    // Two subsets times two passes make four attempts, of which two begin. The refused passes draw
    // nothing, and Draw still returns kOk.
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
    // Bit 0 asks for a new wrapper and bit 1 for a new material; a part whose bit is clear is
    // shared with the source node.
    for (const Case& c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        SharedHandle<MeshNode> clone = node->Clone(c.flags);
        EXPECT_EQ(clone->Wrapper() != node->Wrapper(), c.newWrapper) << c.flags;
        EXPECT_EQ(clone->GetMaterial() != node->GetMaterial(), c.newMaterial) << c.flags;
        EXPECT_EQ(clone->NodeBounds(), node->NodeBounds());
        EXPECT_EQ(clone->Wrapper()->Subsets().size(), 1u);
    }
}

TEST_F(MeshNodeTest, DestroyingTheDeviceLosesThenDestroysTheMaterialThenDropsMeshAndMaterial) {
    SharedHandle<MeshNode> node = NodeOf({TriangleAt(0)}, {Record(1)});
    std::vector<std::string> log;
    {
        auto material = MakeHandle<RecordingMaterial>(&log);
        // A result other than kOk, so that the value returned by the node can be traced to the
        // material.
        material->destroyResult = kFalse;
        // The local handle ends with this block, leaving the node as the last owner; "released"
        // therefore enters the log exactly when the node lets the material go.
        node->SetMaterial(material);
    }
    EXPECT_EQ(node->OnDestroyDevice(), kFalse) << "the material's result";
    EXPECT_EQ(log, (std::vector<std::string>{"lost", "destroy", "released"}));
    EXPECT_FALSE(node->Wrapper());
    EXPECT_FALSE(node->GetMaterial());
    const size_t before = null_->Draws().size();
    // A node without mesh and material draws nothing, and that is no error.
    EXPECT_EQ(node->Draw(device_), kOk);
    EXPECT_EQ(null_->Draws().size(), before);
    EXPECT_EQ(node->OnDestroyDevice(), kOk) << "nothing left to destroy";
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
    // Only the last bone has influence, and its number lies beyond the 20 palette slots, so it can
    // be drawn only if slots are assigned by use and not by bone number.
    info->SetBoneInfluence(24, 3, all, weights);
    std::unique_ptr<MeshSkin> skin = node->Wrapper()->ConvertToIndexedSkin(info);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->PaletteSize(), 20u);
    EXPECT_EQ(skin->MaxVertexInfluences(), 1u);
    // The limit of 20 applies to the palette, not to binding: all 25 bones find their frames.
    EXPECT_EQ(skin->BindBoneMatrices(root), 25u);
    node->SetSkin(SharedHandle<MeshSkin>(skin.release()));

    Matrix4 move = *IdentityMatrix();
    move._41 = 3.0f;
    ASSERT_TRUE(node->BakeFrameTransform(move));
    // Baking a move of +3 in x puts the inverse into the bone offsets, so element 12, the x
    // translation, becomes -3. The skin works on this same info object, which is why the test
    // keeps its reference until after the check.
    EXPECT_FLOAT_EQ(info->GetBoneOffsetMatrix(24)[12], -3.0f);
    info->Release();
}

// Palette slots take the bones in order of first use; the bones that weigh the vertices.
struct SkinCase {
    std::vector<uint32_t> used;
    // Counts the weights stored per vertex, one fewer than the bones, because the last weight is
    // what remains to 1: one bone needs Vbf0Weights, two need Vbf1Weights.
    uint32_t vertexBlend;
};
const SkinCase kSkinCases[] = {{{2}, gfx::Vbf0Weights}, {{1, 2}, gfx::Vbf1Weights}};

TEST_F(MeshNodeTest, ShadersGetTheWholePaletteOfTwentyMatricesPerSubset) {
    testing_support::InstalledEffects effects;
    ASSERT_TRUE(effects.Open(device_));
    platform::fx::Effect* global = EffectHandle("GlobalParameter.fx").GetEffect();
    ASSERT_NE(global, nullptr);
    for (const SkinCase& c : kSkinCases) {
        SCOPED_TRACE(c.used.size());
        SharedHandle<MeshNode> node = SkinnedNode(c.used);
        ASSERT_TRUE(node->Skin());
        EXPECT_EQ(node->Skin()->PaletteSize(), 3u);
        auto material = MakeHandle<RecordingMaterial>();
        node->SetMaterial(material);
        // What an earlier creature left in the palette.
        const std::vector<Matrix4> stale(20, Matrix4::Zero());
        global->SetMatrixArray("mWorldMatrixArray", stale[0].m, 20);
        ASSERT_EQ(node->Draw(device_), kOk);
        ASSERT_EQ(material->palette.size(), 20u);
        // The count covers the bones in use, 1 or 2, although the skin has three.
        EXPECT_EQ(material->bones, static_cast<int32_t>(c.used.size()));
        for (uint32_t slot = 0; slot < 20; ++slot) {
            // For {1, 2}, slot 0 holds bone 1 (scale 3, x 20) and slot 1 bone 2 (scale 4, x 30);
            // slots 2 to 19 must be identity.
            const Matrix4 expected = slot < c.used.size() ? BoneMatrix(c.used[slot]) : Matrix4();
            SCOPED_TRACE(slot);
            ExpectMatrixNear(material->palette[slot], expected, 1e-6f);
        }
    }
    // An unskinned node gives its world matrix instead.
    SharedHandle<MeshNode> rigid = NodeOf({TriangleAt(0)}, {Record(1)});
    rigid->SetMaterial(MakeHandle<RecordingMaterial>());
    const Matrix4 world = BoneMatrix(0);
    rigid->SetWorldMatrix(world);
    ASSERT_EQ(rigid->Draw(device_), kOk);
    // Starts at -1 so that the 0 can only come from the effect, where the skinned draw before had
    // left 2.
    int32_t bones = -1;
    global->GetInt("g_iNumBones", bones);
    EXPECT_EQ(bones, 0);
    Matrix4 given = Matrix4::Zero();
    global->GetMatrix("g_WorldMatrix", given.m);
    ExpectMatrixNear(given, world, 1e-6f);
}

TEST_F(MeshNodeTest, FixedFunctionSkinningBlendsOnTheWorldMatricesAndResetsTheStates) {
    ShaderSettings::Instance().skinningLevel = 0;
    for (const SkinCase& c : kSkinCases) {
        SCOPED_TRACE(c.used.size());
        SharedHandle<MeshNode> node = SkinnedNode(c.used);
        node->SetMaterial(MakeHandle<BasicMaterial>());
        // A recognisable filler for the world matrix slots. Unlike the shader path, this one
        // leaves the slots the subset does not use as they were, so the filler must survive there.
        const Matrix4 unused(5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5);
        for (uint32_t slot = 0; slot < 20; ++slot) {
            device_->SetTransform(gfx::TsWorldMatrix(slot), unused.m);
        }
        // Drops the calls recorded during setup, so the draw count and LastCall below refer to
        // this Draw alone.
        null_->ClearRecord();
        ASSERT_EQ(node->Draw(device_), kOk);
        ASSERT_EQ(null_->Draws().size(), 1u);
        const gfx::RecordedDraw& draw = null_->Draws().back();
        // These states are the ones recorded with the draw call; the same two are read from the
        // device at the end of the loop, when blending must be off again so that later unskinned
        // draws are not blended.
        EXPECT_EQ(draw.renderStates[gfx::RsVertexBlend], c.vertexBlend);
        EXPECT_EQ(draw.renderStates[gfx::RsIndexedVertexBlendEnable], 1u);
        const gfx::RecordedCall* software = null_->LastCall("SetSoftwareVertexProcessing");
        ASSERT_NE(software, nullptr);
        EXPECT_EQ(software->args, (std::vector<uint64_t>{1}));
        for (uint32_t slot = 0; slot < 20; ++slot) {
            Matrix4 set = Matrix4::Zero();
            device_->GetTransform(gfx::TsWorldMatrix(slot), set.m);
            const Matrix4 expected = slot < c.used.size() ? BoneMatrix(c.used[slot]) : unused;
            SCOPED_TRACE(slot);
            ExpectMatrixNear(set, expected, 1e-6f);
        }
        EXPECT_EQ(RenderState(gfx::RsVertexBlend), static_cast<uint32_t>(gfx::VbfDisable));
        EXPECT_EQ(RenderState(gfx::RsIndexedVertexBlendEnable), 0u);
    }
}

} // namespace
