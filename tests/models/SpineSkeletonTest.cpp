// The spine skeleton of an unskinned mesh and its skin weights, and the choice of a fish's
// material by its attribute flags.
#include "models/FishMaterialChoice.h"
#include "models/SpineSkeleton.h"

#include "models/FishAttributes.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/SkinInfo.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

std::vector<const FrameNode*> Chain(const FrameNode& first) {
    std::vector<const FrameNode*> chain;
    for (const FrameNodeBase* node = &first; node != nullptr; node = node->FirstChild()) {
        chain.push_back(node->AsFrameNode());
    }
    return chain;
}

TEST(SpineSkeletonTest, TheChainRunsFromFrontToBackInThirteenFrames) {
    const SharedHandle<FrameNode> root = BuildSpineSkeleton(0.75f, -1.25f);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "Scene_Root");
    ASSERT_NE(root->FirstChild(), nullptr);
    EXPECT_EQ(root->FirstChild()->NextSibling(), nullptr);
    const std::vector<const FrameNode*> chain = Chain(*root->FirstChild()->AsFrameNode());
    std::vector<std::string> names;
    for (const FrameNode* frame : chain) {
        names.push_back(frame->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"S01", "S01A", "S01B", "S01C", "S02", "S02A", "S02B",
                                               "S02C", "S03", "S03A", "S04", "S04A", "S05"}));
    // Length 2: the named frames at 0, 0.35, 0.65, 0.825 and 1 of it behind the front.
    const std::map<std::string, float> named = {
        {"S01", 0.75f}, {"S02", 0.05f}, {"S03", -0.55f}, {"S04", -0.9f}, {"S05", -1.25f}};
    for (const FrameNode* frame : chain) {
        const auto found = named.find(frame->Name());
        if (found != named.end()) {
            EXPECT_NEAR(frame->CombinedMatrix().m[14], found->second, 1e-5f) << frame->Name();
        }
    }
    EXPECT_NEAR(chain[1]->LocalMatrix().m[14], -0.7f / 4.0f, 1e-6f);
}

TEST(SpineSkeletonTest, AFlatMeshGetsNoSkeleton) {
    EXPECT_FALSE(BuildSpineSkeleton(0.5f, 0.5f));
    EXPECT_FALSE(BuildSpineSkeleton(0.0f, 1.0f));
}

class SpineWeightsTest : public ::testing::Test {
protected:
    // A mesh of one face and a vertex at each z (position, normal, texture coordinate).
    xf::Mesh* MeshAt(const std::vector<float>& zs) {
        xf::Mesh* mesh = nullptr;
        EXPECT_EQ(xf::CreateMeshFVF(1, static_cast<uint32_t>(zs.size()), xf::MeshSystemMem,
                                    gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1, device_.get(),
                                    &mesh),
                  0);
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        float* vertices = static_cast<float*>(data);
        for (size_t v = 0; v < zs.size(); ++v) {
            vertices[v * 8 + 2] = zs[v];
        }
        mesh->UnlockVertexBuffer();
        return mesh;
    }

    // Per bone name, the weight the bone gives each vertex (0 for none).
    static std::map<std::string, std::vector<float>> Weights(const xf::SkinInfo& info) {
        std::map<std::string, std::vector<float>> weights;
        for (uint32_t bone = 0; bone < info.GetNumBones(); ++bone) {
            std::vector<float>& row = weights[info.GetBoneName(bone)];
            row.assign(info.GetNumVertices(), 0.0f);
            const uint32_t count = info.GetNumBoneInfluences(bone);
            std::vector<uint32_t> vertices(count);
            std::vector<float> values(count);
            info.GetBoneInfluence(bone, vertices.data(), values.data());
            for (uint32_t k = 0; k < count; ++k) {
                row[vertices[k]] = values[k];
            }
        }
        return weights;
    }

    testing_support::TestDevice device_;
};

TEST_F(SpineWeightsTest, VerticesBlendBetweenNeighbouringBones) {
    // Length 1 from 0.5 to -0.5: S01 at 0.5, S01A 0.0875 below it; S02 at 0.15, S02A 0.075
    // below it; S04A at -0.4125, S05 at -0.5.
    const SharedHandle<FrameNode> root = BuildSpineSkeleton(0.5f, -0.5f);
    ASSERT_TRUE(root);
    const FrameNode& s01 = *root->FirstChild()->AsFrameNode();
    xf::Mesh* mesh = MeshAt({
        0.5f,             // 0: at S01, the first bone: S01 whole
        0.15f,            // 1: at S02: half S02, half S01C
        0.15f - 0.0375f,  // 2: middle of S02's first segment: S02 whole
        0.15f - 0.01875f, // 3: a quarter into it: smoothstep(0.75) on S02, the rest on S01C
        0.15f - 0.05625f, // 4: three quarters: smoothstep(0.75) on S02, the rest on S02A
        -0.46f,           // 5: past the middle of the last segment: S04A whole
        -0.6f,            // 6: behind the back: the walk stops at the last bone, S04A whole
    });
    xf::SkinInfo* info = nullptr;
    ASSERT_EQ(ComputeSpineSkinWeights(s01, mesh, &info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetNumBones(), 13u);
    std::map<std::string, std::vector<float>> w = Weights(*info);
    const float near = 0.84375f;
    const std::map<std::string, std::vector<float>> expected = {
        {"S01", {1, 0, 0, 0, 0, 0, 0}},          {"S01C", {0, 0.5f, 0, 1 - near, 0, 0, 0}},
        {"S02", {0, 0.5f, 1, near, near, 0, 0}}, {"S02A", {0, 0, 0, 0, 1 - near, 0, 0}},
        {"S04A", {0, 0, 0, 0, 0, 1, 1}},         {"S05", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [bone, row] : expected) {
        for (size_t v = 0; v < row.size(); ++v) {
            EXPECT_NEAR(w[bone][v], row[v], 1e-4f) << bone << " vertex " << v;
        }
    }
    // Offsets undo the bones' combined matrices.
    EXPECT_STREQ(info->GetBoneName(4), "S02");
    EXPECT_NEAR(info->GetBoneOffsetMatrix(4)[14], -0.15f, 1e-5f);
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    info->GetDeclaration(declaration);
    EXPECT_EQ(declaration[3].usage, gfx::DeclUsageBlendWeight);
    EXPECT_EQ(declaration[4].offset, 44);
    info->Release();
    mesh->Release();
}

TEST_F(SpineWeightsTest, AChainOfOneFrameIsRefused) {
    FrameNode lone("S01");
    xf::Mesh* mesh = MeshAt({0.0f, 0.0f, 0.0f});
    xf::SkinInfo* info = nullptr;
    EXPECT_EQ(ComputeSpineSkinWeights(lone, mesh, &info), platform::kInvalidArg);
    EXPECT_EQ(info, nullptr);
    mesh->Release();
}

TEST(FishMaterialChoiceTest, TheFlagsChooseTheMaterial) {
    using Kind = FishMaterialKind;
    struct Case {
        int twoSided, lightmap, layered, quad;
        Kind kind;
    };
    const Case cases[] = {
        {1, 1, 1, 1, Kind::kBasic},
        {1, 0, 1, 0, Kind::kBasic},
        {0, 1, 1, 1, Kind::kMultiTextureQuadLightmap},
        {0, 1, 1, 0, Kind::kMultiTextureLightmap},
        {0, 1, 0, 1, Kind::kQuadLightmap},
        {0, 1, 0, 0, Kind::kLightmap},
        {0, 0, 1, 1, Kind::kLayered},
        {0, 0, 1, 0, Kind::kLayered},
        {0, 0, 0, 1, Kind::kBasic},
        {0, 0, 0, 0, Kind::kBasic},
    };
    for (const Case& c : cases) {
        FishAttributes attributes;
        attributes.SetByte(fish_material::kTwoSidedFlag, static_cast<uint8_t>(c.twoSided));
        attributes.SetByte(fish_material::kLightmapFlag, static_cast<uint8_t>(c.lightmap));
        attributes.SetByte(fish_material::kLayeredFlag, static_cast<uint8_t>(c.layered));
        attributes.SetByte(fish_material::kQuadFlag, static_cast<uint8_t>(c.quad));
        EXPECT_EQ(ChooseFishMaterialKind(&attributes), c.kind)
            << c.twoSided << c.lightmap << c.layered << c.quad;
    }
    EXPECT_EQ(ChooseFishMaterialKind(nullptr), Kind::kBasic);
    EXPECT_TRUE(UsesLightmap(Kind::kQuadLightmap));
    EXPECT_FALSE(UsesLightmap(Kind::kLayered));
}

} // namespace
