#include "models/FrameNode.h"
#include "models/MeshNode.h"
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/BasicMaterial.h"
#include "scene/MaterialVertexElements.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

constexpr uint32_t kSize = 128;
constexpr int kRings = 17; // along x from -2 to 2
constexpr int kSides = 12;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

void RecordBox(const std::string& text, const std::string& caption) {
    ADD_FAILURE() << caption << ": " << text;
}

// A cylinder of radius 0.4 along x from -2 to 2, skinned to two bones: "S02" (the left half,
// its frame at x = -2) and "S03" (the right half, its frame at x = 0), blended over the middle
// ring. Its frames: "Scene_Root" > "S01" > "S02" > "S03" > "S04".
class MeshNodeDrawTest : public testing_support::GlDeviceFixture,
                         public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    MeshNodeDrawTest()
        : GlDeviceFixture(testing_support::DeviceShape{kSize, kSize, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (device_ == nullptr) {
            return;
        }
        startFolder_ = files::CurrentDirectory();
        files::SetCurrentDirectory(files::ToWindowsPath(std::getenv("PELAGON_PROGRAM_FOLDER")));
        ShaderSettings::Instance().folder = ".\\Shader\\";
        ShaderSettings::Instance().effectLevel = GetParam().first;
        ShaderSettings::Instance().skinningLevel = GetParam().second;
        SetEffectErrorBox(RecordBox);
        EffectCache::Instance().SetPool(pool_);
        EffectManager::Instance().OnCreateDevice(device_);
    }
    void TearDown() override {
        node_ = SharedHandle<MeshNode>();
        if (device_ != nullptr) {
            EffectManager::Instance().OnDestroyDevice();
            EffectCache::Instance().OnDestroyDevice();
            SetEffectErrorBox(nullptr);
            ShaderSettings::Instance().folder.clear();
            ShaderSettings::Instance().effectLevel = 2;
            ShaderSettings::Instance().skinningLevel = 2;
            files::SetCurrentDirectory(startFolder_);
        }
        pool_->Release();
        GlDeviceFixture::TearDown();
    }

    void Build() {
        root_ = std::make_unique<FrameNode>("Scene_Root");
        FrameNode* parent = root_.get();
        // S01 at x = -2, S02 on it, S03 2 further, S04 2 beyond that.
        for (int i = 0; i < 4; ++i) {
            auto frame = std::make_unique<FrameNode>("S0" + std::to_string(i + 1));
            Matrix4 local = *IdentityMatrix();
            local._41 = i == 0 ? -2.0f : (i == 2 ? 2.0f : (i == 3 ? 2.0f : 0.0f));
            frame->SetLocalMatrix(local);
            FrameNode* next = frame.get();
            parent->AddChild(std::move(frame));
            parent = next;
        }
        s03_ = root_->FindByName("S03", true);
        root_->UpdateWorldMatrices(*IdentityMatrix());

        VertexElementList list = MakeVertexElementList();
        AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsagePosition, 0});
        AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsageNormal, 0});
        AppendVertexElement(list, {0, 0, gfx::DeclFloat2, 0, gfx::DeclUsageTexCoord, 0});
        const uint32_t vertices = kRings * kSides;
        const uint32_t faces = (kRings - 1) * kSides * 2;
        xf::Mesh* mesh = nullptr;
        ASSERT_EQ(xf::CreateMesh(faces, vertices, xf::MeshManaged, list.data(), device_, &mesh),
                  kOk);
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        auto* v = static_cast<Vertex*>(data);
        for (int r = 0; r < kRings; ++r) {
            for (int s = 0; s < kSides; ++s) {
                const float a = 6.2831853f * static_cast<float>(s) / kSides;
                const float px = -2.0f + 4.0f * static_cast<float>(r) / (kRings - 1);
                v[r * kSides + s] = {px,          0.4f * std::cos(a), 0.4f * std::sin(a), 0,
                                     std::cos(a), std::sin(a),        px / 4.0f + 0.5f,   0.5f};
            }
        }
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &data);
        auto* idx = static_cast<uint16_t*>(data);
        for (int r = 0; r + 1 < kRings; ++r) {
            for (int s = 0; s < kSides; ++s) {
                const uint16_t a = static_cast<uint16_t>(r * kSides + s);
                const uint16_t b = static_cast<uint16_t>(r * kSides + (s + 1) % kSides);
                const uint16_t c = static_cast<uint16_t>(a + kSides);
                const uint16_t d = static_cast<uint16_t>(b + kSides);
                const uint16_t quad[6] = {a, c, b, b, c, d};
                std::copy(quad, quad + 6, idx);
                idx += 6;
            }
        }
        mesh->UnlockIndexBuffer();
        const xf::AttributeRange range{0, 0, faces, 0, vertices};
        mesh->SetAttributeTable(&range, 1);

        xf::SkinInfo* info = nullptr;
        ASSERT_EQ(xf::CreateSkinInfo(vertices, list.data(), 2, &info), kOk);
        std::vector<uint32_t> left, right;
        std::vector<float> leftW, rightW;
        for (int r = 0; r < kRings; ++r) {
            const float w = r < kRings / 2 ? 1.0f : (r == kRings / 2 ? 0.5f : 0.0f);
            for (int s = 0; s < kSides; ++s) {
                const uint32_t i = static_cast<uint32_t>(r * kSides + s);
                if (w > 0) {
                    left.push_back(i);
                    leftW.push_back(w);
                }
                if (w < 1) {
                    right.push_back(i);
                    rightW.push_back(1.0f - w);
                }
            }
        }
        info->SetBoneName(0, "S02");
        info->SetBoneName(1, "S03");
        info->SetBoneInfluence(0, static_cast<uint32_t>(left.size()), left.data(), leftW.data());
        info->SetBoneInfluence(1, static_cast<uint32_t>(right.size()), right.data(), rightW.data());
        // Offsets: the inverse of each bone's bind pose.
        for (uint32_t b = 0; b < 2; ++b) {
            const FrameNode* frame = root_->FindByName(b == 0 ? "S02" : "S03", true);
            const Matrix4 offset = frame->CombinedMatrix().Inverse();
            info->SetBoneOffsetMatrix(b, offset.m);
        }

        auto wrapper = MakeHandle<MeshWrapper>();
        ASSERT_EQ(wrapper->SetMesh(mesh), kOk);
        mesh->Release();
        std::unique_ptr<MeshSkin> skin = wrapper->ConvertToIndexedSkin(info);
        info->Release();
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->BindBoneMatrices(*root_), 2u);
        node_ = MakeHandle<MeshNode>();
        MaterialRecord record;
        record.material.diffuse = {1, 1, 1, 1};
        node_->SetMaterials({record});
        node_->SetMesh(wrapper);
        node_->SetSkin(SharedHandle<MeshSkin>(skin.release()));
        auto material = MakeHandle<BasicMaterial>();
        material->OnCreateDevice(device_);
        node_->SetMaterial(material);
    }

    std::vector<uint32_t> DrawPose(float angle) {
        Matrix4 local = *IdentityMatrix();
        local.RotateAxis(Vector3{0, 0, 1}, angle, false);
        local._41 = 2.0f;
        s03_->SetLocalMatrix(local);
        root_->UpdateWorldMatrices(*IdentityMatrix());
        // A view of x and y in -2.5..2.5 onto the whole target, depth 0.5.
        Matrix4 viewProj = *IdentityMatrix();
        viewProj._11 = 0.4f;
        viewProj._22 = 0.4f;
        viewProj._33 = 0.1f;
        viewProj._43 = 0.5f;
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", viewProj.m);
        }
        device_->SetTransform(gfx::TsView, IdentityMatrix()->m);
        device_->SetTransform(gfx::TsProjection, viewProj.m);
        device_->SetRenderState(gfx::RsCullMode, gfx::CullNone);
        device_->SetRenderState(gfx::RsLighting, 0);
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f, 0);
        device_->BeginScene();
        EXPECT_EQ(node_->Draw(device_), kOk);
        device_->EndScene();
        return Read();
    }

    // Covered: brighter than the clear colour.
    bool Covered(const std::vector<uint32_t>& pixels, float x, float y) {
        const uint32_t px = static_cast<uint32_t>((x * 0.4f + 1.0f) * 0.5f * kSize);
        const uint32_t py = static_cast<uint32_t>((1.0f - (y * 0.4f + 1.0f) * 0.5f) * kSize);
        return (Pixel(pixels, px, py) & 0xFFFFFFu) != 0;
    }

    std::string startFolder_;
    fx::EffectPool* pool_ = fx::CreateEffectPool();
    std::unique_ptr<FrameNode> root_;
    FrameNode* s03_ = nullptr;
    SharedHandle<MeshNode> node_;
};

TEST_P(MeshNodeDrawTest, PoseFollowsTheBones) {
    if (device_ == nullptr) {
        return;
    }
    Build();
    const std::vector<uint32_t> straight = DrawPose(0.0f);
    testing_support::SaveScreenshot(straight, kSize, kSize, "straight");
    EXPECT_TRUE(Covered(straight, -1.5f, 0.0f));
    EXPECT_TRUE(Covered(straight, 1.5f, 0.0f));
    EXPECT_FALSE(Covered(straight, 0.2f, 1.5f));

    // S03 turned a quarter about z: the right half points up.
    const std::vector<uint32_t> bent = DrawPose(1.5707963f);
    EXPECT_TRUE(Covered(bent, -1.5f, 0.0f));
    EXPECT_FALSE(Covered(bent, 1.5f, 0.0f));
    EXPECT_TRUE(Covered(bent, 0.0f, 1.5f));
}

INSTANTIATE_TEST_SUITE_P(Levels, MeshNodeDrawTest,
                         ::testing::Values(std::make_pair(2, 2), std::make_pair(1, 2),
                                           std::make_pair(0, 2), std::make_pair(2, 0)),
                         [](const auto& info) {
                             return "effect" + std::to_string(info.param.first) + "_skinning" +
                                    std::to_string(info.param.second);
                         });

} // namespace
