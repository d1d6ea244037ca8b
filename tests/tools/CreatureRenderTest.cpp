// Every generated kind drawn by the OpenGL device from its installed package, at rest and
// mid-swim: the mesh as the platform loads it, its frames bent by a swimming beat and the skin
// applied with its own bones and weights, textured with its own atlas. The silhouette must fill
// its projected box as a body does, show more than one colour, and move between the poses.
#include "lib/creatures/Catalogue.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/SkinInfo.h"
#include "platform/xfile/TextureFile.h"
#include "support/Camera.h"
#include "support/DeviceFixture.h"
#include "support/LitFrame.h"
#include "support/Screenshot.h"
#include "tools/CreaturePackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace creature_packages;
namespace xf = platform::xfile;
namespace gfx = platform::gfx;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 160;
constexpr uint32_t kBackground = 0xFF081830u;

struct DrawVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// The loaded mesh's vertices and the faces of its atlas (the marker subsets are never drawn).
struct Drawable {
    std::vector<DrawVertex> vertices;
    std::vector<uint16_t> indices;
};

Drawable ReadDrawable(const LoadedMesh& loaded, const std::string& atlas) {
    Drawable drawable;
    const MeshData data = ReadMeshData(loaded);
    EXPECT_EQ(data.stride, sizeof(DrawVertex)) << "position, normal, one texture coordinate";
    drawable.vertices.resize(data.vertices.size() / sizeof(DrawVertex));
    std::memcpy(drawable.vertices.data(), data.vertices.data(),
                drawable.vertices.size() * sizeof(DrawVertex));
    for (size_t i = 0; i < data.indices.size(); ++i) {
        if (loaded.Texture(data.attributes[i / 3]) == atlas) {
            drawable.indices.push_back(static_cast<uint16_t>(data.indices[i]));
        }
    }
    return drawable;
}

// Bends the chain as a swimmer's beat does: each frame turns by the change of slope of a wave
// that grows toward the tail, about x (up and down) or y (sideways).
void BendChain(FrameNode& root, bool vertical, float length) {
    std::vector<FrameNode*> chain;
    for (FrameNodeBase* node = root.FirstChild(); node != nullptr; node = node->FirstChild()) {
        chain.push_back(static_cast<FrameNode*>(node));
    }
    float previous = 0.0f;
    for (FrameNode* frame : chain) {
        const float t = 0.5f - frame->CombinedMatrix()._43 / length;
        const float slope = 0.09f * (0.24f * t + 2.64f * t * t) * 0.9f;
        const float angle = std::atan(slope) - previous;
        previous = std::atan(slope);
        Matrix4 local = frame->LocalMatrix();
        Matrix4 turn;
        turn.SetAxisAngle(vertical ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f},
                          vertical ? angle : -angle, true);
        const Vector3 translation = local.GetRow(3);
        local = turn;
        local.SetRow(3, translation);
        frame->SetLocalMatrix(local);
    }
    root.UpdateWorldMatrices(Matrix4());
}

// The vertices skinned by the frames' current pose: each bone's offset times its frame's
// combined matrix, weighted.
std::vector<DrawVertex> Skin(const Drawable& rest, const xf::SkinInfo& skin, FrameNode& root) {
    std::vector<DrawVertex> out(rest.vertices.size());
    std::vector<float> weights(rest.vertices.size(), 0.0f);
    for (DrawVertex& v : out) {
        v = {};
    }
    for (uint32_t b = 0; b < skin.GetNumBones(); ++b) {
        const FrameNode* frame = root.FindByName(skin.GetBoneName(b), true);
        if (frame == nullptr) {
            ADD_FAILURE() << skin.GetBoneName(b);
            continue;
        }
        Matrix4 offset;
        std::memcpy(offset.m, skin.GetBoneOffsetMatrix(b), sizeof offset.m);
        const Matrix4 bone = offset * frame->CombinedMatrix();
        const uint32_t count = skin.GetNumBoneInfluences(b);
        std::vector<uint32_t> vertices(count);
        std::vector<float> boneWeights(count);
        skin.GetBoneInfluence(b, vertices.data(), boneWeights.data());
        for (uint32_t i = 0; i < count; ++i) {
            const DrawVertex& in = rest.vertices[vertices[i]];
            Vector3 p;
            Vector3 n;
            TransformPoint(p, {in.x, in.y, in.z}, bone);
            TransformVector(n, {in.nx, in.ny, in.nz}, bone);
            DrawVertex& o = out[vertices[i]];
            const float w = boneWeights[i];
            o.x += w * p.x;
            o.y += w * p.y;
            o.z += w * p.z;
            o.nx += w * n.x;
            o.ny += w * n.y;
            o.nz += w * n.z;
            weights[vertices[i]] += w;
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(weights[i], 1.0f, 1e-3f) << "vertex " << i;
        out[i].u = rest.vertices[i].u;
        out[i].v = rest.vertices[i].v;
    }
    return out;
}

class CreatureRenderTest : public testing_support::GlDeviceFixture {
protected:
    CreatureRenderTest() : GlDeviceFixture({kWidth, kHeight, true, gfx::FmtA8R8G8B8}) {}

    // A camera on the creature's right, a little above and ahead, framing its length.
    void LookAtSide(float length) {
        const Vector3 eye{0.8f * length, 0.2f * length, 0.12f * length};
        view_ = testing_support::LookAtView(eye, Vector3{});
        projection_ = testing_support::PerspectiveFov(3.14159265f / 3.0f, kWidth, kHeight,
                                                      0.1f * length, 10.0f * length);
        device_->SetTransform(gfx::TsView, view_.data());
        device_->SetTransform(gfx::TsProjection, projection_.data());
        device_->SetTransform(gfx::TsWorld, Matrix4().data());
    }

    // Draws the vertices and returns the frame, with the pixel box the vertices project into.
    std::vector<uint32_t> Draw(const std::vector<DrawVertex>& vertices,
                               const std::vector<uint16_t>& indices, gfx::Texture* texture,
                               int box[4]) {
        testing_support::ClearLitFrame(device_, kBackground, 0xFF606060u, {-0.3f, -0.9f, 0.2f});
        gfx::Material material;
        material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        device_->SetMaterial(&material);
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, gfx::TssColorOp, gfx::TopModulate);
        device_->SetTextureStageState(0, gfx::TssColorArg1, gfx::TaTexture);
        device_->SetTextureStageState(0, gfx::TssColorArg2, gfx::TaCurrent);
        device_->SetFVF(gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1);
        device_->BeginScene();
        EXPECT_GE(device_->DrawIndexedPrimitiveUP(
                      gfx::PtTriangleList, 0, static_cast<uint32_t>(vertices.size()),
                      static_cast<uint32_t>(indices.size() / 3), indices.data(), gfx::FmtIndex16,
                      vertices.data(), sizeof(DrawVertex)),
                  0);
        device_->EndScene();
        device_->SetTexture(0, nullptr);
        box[0] = box[1] = INT32_MAX;
        box[2] = box[3] = INT32_MIN;
        for (const DrawVertex& v : vertices) {
            Vector4 p{v.x, v.y, v.z, 1.0f};
            p.Transform(view_ * projection_);
            const int x = static_cast<int>((p.x / p.w + 1.0f) * 0.5f * kWidth);
            const int y = static_cast<int>((1.0f - p.y / p.w) * 0.5f * kHeight);
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x + 1);
            box[3] = std::max(box[3], y + 1);
        }
        return Read();
    }

    Matrix4 view_;
    Matrix4 projection_;
};

// The share of the box's pixels that the body covers, and how many colours it shows.
void Silhouette(const std::vector<uint32_t>& pixels, const int box[4], float& coverage,
                size_t& colours) {
    std::set<uint32_t> seen;
    int covered = 0;
    int area = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], static_cast<int>(kHeight)); ++y) {
        for (int x = std::max(box[0], 0); x < std::min(box[2], static_cast<int>(kWidth)); ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
            ++area;
            if (p != kBackground) {
                ++covered;
                seen.insert(p);
            }
        }
    }
    coverage = area > 0 ? static_cast<float>(covered) / static_cast<float>(area) : 0.0f;
    colours = seen.size();
}

TEST_F(CreatureRenderTest, EveryKindAtRestAndMidSwimFillsItsBoxAndMoves) {
    const std::vector<tools::creatures::KindPlan> kinds = tools::creatures::CreatureKinds();
    std::vector<uint32_t> sheet(static_cast<size_t>(kWidth) * 2 * kHeight * kinds.size(), 0u);
    size_t row = 0;
    for (const tools::creatures::KindPlan& plan : kinds) {
        SCOPED_TRACE(plan.stem);
        const std::string folder = plan.folder == "Fish" ? "Fish\\" : "fish\\event\\";
        const Package package =
            ReadPackage(ProgramFolder() + folder + plan.stem + ".rsp", plan.stem);
        const std::vector<uint8_t>* text = Entry(package, plan.stem + ".x");
        ASSERT_NE(text, nullptr);
        const Model model = ReadModel(*text);
        ASSERT_NE(model.mesh, nullptr);
        LoadedMesh loaded;
        ASSERT_TRUE(LoadSkinned(model, device_, loaded));
        const std::string atlasName = plan.stem + "-d.tga";
        const std::vector<uint8_t>* atlas = Entry(package, atlasName);
        ASSERT_NE(atlas, nullptr);
        gfx::Texture* texture = nullptr;
        ASSERT_GE(
            xf::CreateTextureFromFileInMemory(device_, atlas->data(), atlas->size(), &texture), 0);
        const Drawable rest = ReadDrawable(loaded, atlasName);
        const bool skinned = loaded.skin != nullptr && loaded.skin->GetNumBones() > 0;
        // At rest, then mid-swim: the chain bent and the skin applied (an unskinned kind is bent
        // by its vertices' own z, as the loader's generated spine would).
        std::vector<DrawVertex> posed = rest.vertices;
        const bool vertical = plan.beat == tools::creatures::Beat::kVertical;
        if (skinned) {
            posed = Skin(rest, *loaded.skin, *model.root);
            BendChain(*model.root, vertical, plan.length);
            posed = Skin(rest, *loaded.skin, *model.root);
        } else {
            for (DrawVertex& v : posed) {
                const float t = 0.5f - v.z / plan.length;
                v.x += 0.09f * plan.length * (0.12f + 0.88f * t * t);
            }
        }
        LookAtSide(plan.length);
        int restBox[4] = {};
        int swimBox[4] = {};
        const std::vector<uint32_t> atRest = Draw(rest.vertices, rest.indices, texture, restBox);
        const std::vector<uint32_t> midSwim = Draw(posed, rest.indices, texture, swimBox);
        texture->Release();
        testing_support::SaveScreenshot(atRest, kWidth, kHeight, plan.stem + "-rest");
        testing_support::SaveScreenshot(midSwim, kWidth, kHeight, plan.stem + "-swim");
        for (const auto* frame : {&atRest, &midSwim}) {
            float coverage = 0.0f;
            size_t colours = 0;
            Silhouette(*frame, frame == &atRest ? restBox : swimBox, coverage, colours);
            EXPECT_GT(coverage, 0.15f);
            EXPECT_LT(coverage, 0.85f);
            EXPECT_GT(colours, 20u);
        }
        size_t changed = 0;
        for (size_t i = 0; i < atRest.size(); ++i) {
            changed += atRest[i] != midSwim[i];
        }
        EXPECT_GT(changed, atRest.size() / 100) << "the pose moves the body";
        for (uint32_t y = 0; y < kHeight; ++y) {
            std::copy_n(&atRest[static_cast<size_t>(y) * kWidth], kWidth,
                        &sheet[(row * kHeight + y) * 2 * kWidth]);
            std::copy_n(&midSwim[static_cast<size_t>(y) * kWidth], kWidth,
                        &sheet[(row * kHeight + y) * 2 * kWidth + kWidth]);
        }
        ++row;
    }
    EXPECT_FALSE(testing_support::SaveScreenshot(sheet, 2 * kWidth,
                                                 kHeight * static_cast<uint32_t>(kinds.size()),
                                                 "contact-sheet")
                     .empty());
}

} // namespace
