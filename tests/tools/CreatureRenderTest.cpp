// Every generated kind drawn by the OpenGL device as a model entity of the scene: loaded from its
// installed package (the model loader's attributes, frame tree, skinned mesh node, material,
// sequencer and mover or swimmer, the deformer set bound) and placed; each frame the clock ticks,
// the entity updates (its mover swims) and renders (the sequencer poses the frame tree, the
// deformers move the fins, the mesh node draws through its material with its bone palette). A
// camera rides beside the creature. At rest and mid-swim the silhouette must lie in the model's
// projected box, fill its own outline as a body does, show more than one colour, and move
// between the poses. A glowing kind's light must not wash out the creature it lights.
#include "lib/creatures/Catalogue.h"
#include "lib/creatures/SkinPainter.h"
#include "models/FishAttributes.h"
#include "models/MeshNode.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/base/Clock.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/Camera.h"
#include "scene/LightParams.h"
#include "scene/ModelEntity.h"
#include "scene/PostProcessSupport.h"
#include "services/core/FrameClock.h"
#include "services/device/EffectCache.h"
#include "support/Camera.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"
#include "tools/CreaturePackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 160;
constexpr uint32_t kBackground = 0xFF081830u;
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr int kSwimFrames = 12; // mid-swim: 0.4 s after the first frame

class CreatureRenderTest : public testing_support::GlDeviceFixture {
protected:
    CreatureRenderTest() : GlDeviceFixture({kWidth, kHeight, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The device as the scene graph passes it to the owners of device memory (the effect
        // manager, the screen-space materials' shared render targets).
        EffectCache::Instance().SetPool(pool_);
        listened_.Start(device_, kWidth, kHeight);
        FrameClock::Instance().ReinitialiseForTest();
        FrameClock::Instance().Reset(1.0 / kFrameSeconds);
    }
    void TearDown() override {
        listened_.Stop();
        pool_->Release();
        FrameClock::Instance().Reset(30.0);
        GlDeviceFixture::TearDown();
    }

    // One frame: the clock ticks, the entity updates (its body and mover move it) and renders
    // (the sequencer poses the tree, the deformers move the fins, the mesh node draws through
    // its material). The camera rides at eyeOffset in the entity's frame, looking at its origin.
    // Answers the frame, with the pixel box the model's box projects into.
    std::vector<uint32_t> Frame(ModelEntity& creature, float length, const Vector3& eyeOffset,
                                int box[4]) {
        clock_.Advance(kFrameSeconds);
        FrameClock::Instance().Tick(0.0f);
        creature.Update();
        const Matrix4& placed = creature.worldMatrix;
        Vector3 eye;
        TransformPoint(eye, eyeOffset, placed);
        Vector3 target;
        TransformPoint(target, Vector3{}, placed);
        const Matrix4 view = testing_support::LookAtView(eye, target);
        const Matrix4 projection = testing_support::PerspectiveFov(
            3.14159265f / 3.0f, kWidth, kHeight, 0.1f * length, 10.0f * length);
        const Matrix4 viewProj = view * projection;
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", viewProj.m);
        }
        device_->SetTransform(gfx::TsView, view.data());
        device_->SetTransform(gfx::TsProjection, projection.data());
        device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kBackground, 1.0f, 0);
        device_->BeginScene();
        Camera camera;
        camera.LookAt(eye, target, Vector3{0.0f, 1.0f, 0.0f});
        EXPECT_EQ(creature.Render(device_, camera), kOk);
        device_->EndScene();

        const BoundingBox& bounds = *creature.GetBounds();
        box[0] = box[1] = INT_MAX;
        box[2] = box[3] = INT_MIN;
        for (int corner = 0; corner < 8; ++corner) {
            Vector4 p{(corner & 1) ? bounds.max.x : bounds.min.x,
                      (corner & 2) ? bounds.max.y : bounds.min.y,
                      (corner & 4) ? bounds.max.z : bounds.min.z, 1.0f};
            p.Transform(placed * viewProj);
            const int x = static_cast<int>((p.x / p.w + 1.0f) * 0.5f * kWidth);
            const int y = static_cast<int>((1.0f - p.y / p.w) * 0.5f * kHeight);
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x + 1);
            box[3] = std::max(box[3], y + 1);
        }
        return Read();
    }

    fx::EffectPool* pool_ = fx::CreateEffectPool();
    scenetest::ListenedDevice listened_;
    ManualTimeSource clock_;
    ScopedTimeSource scope_{clock_};
};

// The body's pixels (those not of the background): the share of their bounding rectangle they
// fill, how many colours they show, and how many lie outside the model's projected box.
struct Silhouette {
    float coverage = 0.0f;
    size_t colours = 0;
    int outside = 0;
    int covered = 0;
};

Silhouette Measure(const std::vector<uint32_t>& pixels, const int box[4]) {
    Silhouette s;
    std::set<uint32_t> seen;
    int rect[4] = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
        for (int x = 0; x < static_cast<int>(kWidth); ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
            if (p == kBackground) {
                continue;
            }
            ++s.covered;
            seen.insert(p);
            s.outside += x < box[0] || x >= box[2] || y < box[1] || y >= box[3];
            rect[0] = std::min(rect[0], x);
            rect[1] = std::min(rect[1], y);
            rect[2] = std::max(rect[2], x + 1);
            rect[3] = std::max(rect[3], y + 1);
        }
    }
    const int area = s.covered > 0 ? (rect[2] - rect[0]) * (rect[3] - rect[1]) : 0;
    s.coverage = area > 0 ? static_cast<float>(s.covered) / static_cast<float>(area) : 0.0f;
    s.colours = seen.size();
    return s;
}

TEST_F(CreatureRenderTest, EveryKindAtRestAndMidSwimFillsItsBoxAndMoves) {
    const std::vector<tools::creatures::KindPlan> kinds = tools::creatures::CreatureKinds();
    std::vector<uint32_t> sheet(static_cast<size_t>(kWidth) * 2 * kHeight * kinds.size(), 0u);
    size_t row = 0;
    for (const tools::creatures::KindPlan& plan : kinds) {
        SCOPED_TRACE(plan.stem);
        const std::string folder = plan.folder == "Fish" ? "Fish\\" : "fish\\event\\";
        ModelEntity creature;
        ModelFile source(creature_packages::ProgramFolder() + folder + plan.stem + ".rsp");
        ASSERT_EQ(creature.Load(source, device_), kOk);
        ASSERT_TRUE(creature.meshNode->GetMaterial());
        ASSERT_TRUE(creature.meshNode->Skin());
        // Placed at the origin heading +z, as the scene graph places an entity.
        creature.SetWorldMatrix(Matrix4());
        // On the creature's right, a little ahead, framing its length; above enough that a
        // sideways beat shows. A creature broader than it is long (a ray's disc) is framed by
        // its span and seen from above: from the side a level wing reaching toward the camera
        // is foreshortened into a drooping wedge and the far one shows only its edge.
        const BoundingBox& bounds = *creature.GetBounds();
        const float span = bounds.max.x - bounds.min.x;
        const float size = std::max(plan.length, span);
        const bool sideways = plan.beat == tools::creatures::Beat::kSideways;
        const Vector3 eye =
            span > plan.length
                ? Vector3{0.4f * size, 1.0f * size, 0.4f * size}
                : Vector3{0.8f * size, (sideways ? 0.5f : 0.2f) * size, 0.12f * size};
        int restBox[4] = {};
        int swimBox[4] = {};
        const std::vector<uint32_t> atRest = Frame(creature, size, eye, restBox);
        for (int i = 1; i < kSwimFrames; ++i) {
            Frame(creature, size, eye, swimBox);
        }
        const std::vector<uint32_t> midSwim = Frame(creature, size, eye, swimBox);
        testing_support::SaveScreenshot(atRest, kWidth, kHeight, plan.stem + "-rest");
        testing_support::SaveScreenshot(midSwim, kWidth, kHeight, plan.stem + "-swim");
        for (const auto* frame : {&atRest, &midSwim}) {
            const Silhouette s = Measure(*frame, frame == &atRest ? restBox : swimBox);
            EXPECT_GT(s.coverage, 0.15f);
            EXPECT_LT(s.coverage, 0.85f);
            EXPECT_GT(s.colours, 20u);
            EXPECT_LT(s.outside, s.covered / 20) << "the body stays inside its box";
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

// The mean colour of the body's pixels (those not of the background), 0..255 per channel.
std::array<float, 3> MeanBodyColour(const std::vector<uint32_t>& pixels) {
    std::array<double, 3> sum{};
    size_t covered = 0;
    for (uint32_t p : pixels) {
        if (p == kBackground) {
            continue;
        }
        ++covered;
        for (int c = 0; c < 3; ++c) {
            sum[c] += static_cast<double>((p >> (16 - 8 * c)) & 0xFF);
        }
    }
    std::array<float, 3> mean{};
    for (int c = 0; c < 3; ++c) {
        mean[c] = covered > 0 ? static_cast<float>(sum[c] / static_cast<double>(covered)) : 0.0f;
    }
    return mean;
}

SharedHandle<Material> PlainMaterial(gfx::Device* device, const FishAttributes*) {
    return ChooseFishMaterial(device, nullptr);
}

// A glowing kind's light is markings on its own skin: drawn through the material the loader
// chooses, at its brightest pulse (the pulse held there), its body keeps about the colour it has
// drawn plainly.
TEST_F(CreatureRenderTest, GlowingKindsKeepTheirOwnColourAtTheirBrightestPulse) {
    for (const tools::creatures::KindPlan& plan : tools::creatures::CreatureKinds()) {
        if (!tools::creatures::NeedsLightMaps(plan)) {
            continue;
        }
        SCOPED_TRACE(plan.stem);
        const std::string path = creature_packages::ProgramFolder() + "Fish\\" + plan.stem + ".rsp";
        std::array<float, 3> means[2];
        for (int plain = 0; plain < 2; ++plain) {
            ModelEntity creature;
            ModelFile source(path);
            ASSERT_EQ(creature.Load(source, device_), kOk);
            FishAttributes& attributes = *creature.attributes;
            attributes.SetFloat(LightParams::kLowPulseOffset,
                                attributes.GetFloat(LightParams::kHighPulseOffset));
            SetFishMaterial(device_, *creature.meshNode, attributes, source.GetTextureLoader(),
                            plain == 1 ? PlainMaterial : ChooseFishMaterial);
            creature.SetWorldMatrix(Matrix4());
            int box[4] = {};
            const Vector3 eye{0.8f * plan.length, 0.2f * plan.length, 0.12f * plan.length};
            means[plain] = MeanBodyColour(Frame(creature, plan.length, eye, box));
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_GT(means[1][c], 10.0f) << "the plain body is drawn";
            EXPECT_NEAR(means[0][c], means[1][c], 20.0f) << "channel " << c;
        }
    }
}

} // namespace
