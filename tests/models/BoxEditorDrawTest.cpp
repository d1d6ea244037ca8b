// The box editor of a generated fish's tail wave drawn by the OpenGL device over the fish: the
// yellow wireframe box around the tail and, once a corner is picked, the red, green and blue axis
// handles at that corner; a drag along the wave's main axis stretches the box and the wave.
#include "models/BoxWaveControl.h"
#include "models/BoxWaveDeformer.h"
#include "models/DeformerSet.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"

#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/fx/ShaderProfile.h"
#include "platform/gfx/Constants.h"
#include "scene/Camera.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "support/DeviceFixture.h"
#include "support/InstalledEffects.h"
#include "support/LitFrame.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;

constexpr uint32_t kWidth = 480;
constexpr uint32_t kHeight = 320;
constexpr uint32_t kBackground = 0xFF10284Cu;

int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
bool IsEditorYellow(uint32_t p) {
    return Red(p) > 240 && Green(p) > 240 && Blue(p) > 110 && Blue(p) < 145;
}
bool IsPure(uint32_t p, int channel) {
    const int c[3] = {Red(p), Green(p), Blue(p)};
    return c[channel] > 200 && c[(channel + 1) % 3] < 40 && c[(channel + 2) % 3] < 40;
}

// The installation's effects on an OpenGL device, a generated fish loaded whole, and a camera
// looking at its side.
class BoxEditorDrawTest : public testing_support::GlDeviceFixture {
protected:
    BoxEditorDrawTest()
        : GlDeviceFixture(testing_support::DeviceShape{kWidth, kHeight, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ShaderSettings::Instance().LowerLevels(fx::GetPixelShaderProfile(device_),
                                               fx::GetVertexShaderProfile(device_));
        ASSERT_TRUE(effects_.Open(device_));
        ModelFile source("Fish\\KV10001.rsp");
        ASSERT_TRUE(source.IsOpen());
        ASSERT_TRUE(LoadModelComponents(source, attributes_, sequencer_, device_, mover_, nodes_));
        ASSERT_FALSE(nodes_.empty());
        ASSERT_TRUE(deformers_.Bind(*attributes_, nodes_));
        tail_ = dynamic_cast<BoxWaveDeformer*>(deformers_.FindDeformer("ta"));
        ASSERT_NE(tail_, nullptr) << "the tail's box wave";
        ASSERT_NE(tail_->Control(), nullptr);
        sequencer_->FrameRoot()->UpdateWorldMatrices(Matrix4());
        const BoundingBox* bounds = nodes_[0]->GetBounds();
        ASSERT_NE(bounds, nullptr);
        ASSERT_FALSE(bounds->IsEmpty());
        fish_ = *bounds;

        // The rear half of the fish from its right side, a little above and behind the tail
        // (the snout at +z).
        const BoxWaveRecord& wave = Tail().Parameters();
        const float length = fish_.max.z - fish_.min.z;
        const Vector3 target = (wave.min + wave.max) * 0.5f + Vector3{0.0f, 0.0f, 0.2f * length};
        camera_.SetProjection(3.14159265f / 4.0f, static_cast<float>(kWidth) / kHeight, 0.5f,
                              1000.0f);
        camera_.LookAt(target + Vector3{length * 0.55f, length * 0.25f, -length * 0.3f}, target,
                       {0.0f, 1.0f, 0.0f});
    }
    void TearDown() override {
        nodes_.clear();
        mover_.reset();
        sequencer_ = SharedHandle<AnimSequencer>();
        attributes_ = SharedHandle<FishAttributes>();
        effects_.Close();
        GlDeviceFixture::TearDown();
    }

    BoxWaveControl& Tail() const { return *tail_->Control(); }
    const BoxWaveEditor& Editor() const { return Tail().Editor(); }

    // Clears, draws the fish through its material, then (when given) the editor in the fixed
    // function pipeline, lit by a white ambient alone so that its colours show as they are.
    std::vector<uint32_t> DrawFrame(Deformer* editor) {
        const Matrix4 view = camera_.CameraToWorld().Inverse();
        const Matrix4 viewProjection = view * camera_.Projection();
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", viewProjection.m);
            shared->SetMatrix("g_mViewInvert", camera_.CameraToWorld().m);
            const float light[4] = {0.3f, 0.8f, -0.5f, 0.0f};
            shared->SetVector("g_vLightDir1", light);
        }
        device_->SetTransform(gfx::TsView, view.m);
        device_->SetTransform(gfx::TsProjection, camera_.Projection().m);
        testing_support::ClearLitFrame(device_, kBackground, 0xFFFFFFFFu, {-0.3f, -0.8f, 0.5f});
        device_->BeginScene();
        EXPECT_EQ(nodes_[0]->Draw(device_), kOk);
        if (editor != nullptr) {
            device_->SetVertexShader(nullptr);
            device_->SetPixelShader(nullptr);
            device_->SetTexture(0, nullptr);
            device_->SetRenderState(gfx::RsAlphaBlendEnable, 0);
            // Ambient light alone: the editor's colours show as its materials give them.
            device_->SetRenderState(gfx::RsLighting, 1);
            device_->LightEnable(0, false);
            EXPECT_EQ(editor->DrawEditor(device_), kOk);
        }
        device_->EndScene();
        return Read();
    }

    // Where a world point shows, in pixels.
    void ToPixels(const Vector3& point, int& x, int& y) const {
        Vector4 p{point.x, point.y, point.z, 1.0f};
        p.Transform(camera_.CameraToWorld().Inverse() * camera_.Projection());
        x = static_cast<int>((p.x / p.w + 1.0f) * 0.5f * kWidth);
        y = static_cast<int>((1.0f - p.y / p.w) * 0.5f * kHeight);
    }
    // An event at a world point's place on the screen, moved by pixels (right and up).
    EditorMouseEvent Event(int kind, const Vector3& point, float right = 0.0f,
                           float up = 0.0f) const {
        Vector4 p{point.x, point.y, point.z, 1.0f};
        p.Transform(camera_.CameraToWorld().Inverse() * camera_.Projection());
        EditorMouseEvent event;
        event.kind = kind;
        event.x = p.x / p.w + right * 2.0f / kWidth;
        event.y = p.y / p.w + up * 2.0f / kHeight;
        event.viewportWidth = kWidth;
        event.viewportHeight = kHeight;
        event.camera = &camera_;
        return event;
    }

    // Whether an editor-yellow pixel lies within 2 pixels of a point.
    static bool YellowNear(const std::vector<uint32_t>& pixels, int x, int y) {
        for (int py = y - 2; py <= y + 2; ++py) {
            for (int px = x - 2; px <= x + 2; ++px) {
                if (px >= 0 && py >= 0 && px < static_cast<int>(kWidth) &&
                    py < static_cast<int>(kHeight) &&
                    IsEditorYellow(pixels[static_cast<size_t>(py) * kWidth + px])) {
                    return true;
                }
            }
        }
        return false;
    }
    static int Count(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t)) {
        int count = 0;
        for (uint32_t p : pixels) {
            count += test(p) ? 1 : 0;
        }
        return count;
    }

    testing_support::InstalledEffects effects_;
    SharedHandle<FishAttributes> attributes_;
    SharedHandle<AnimSequencer> sequencer_;
    std::unique_ptr<Mover> mover_;
    MeshNodeList nodes_;
    DeformerSet deformers_;
    BoxWaveDeformer* tail_ = nullptr; // one of deformers_
    BoundingBox fish_;
    Camera camera_;
};

TEST_F(BoxEditorDrawTest, TheTailWavesBoxAndHandlesDrawOverTheFish) {
    const std::vector<uint32_t> fishOnly = DrawFrame(nullptr);
    testing_support::SaveScreenshot(fishOnly, kWidth, kHeight, "fish");
    int fishPixels = 0;
    for (uint32_t p : fishOnly) {
        fishPixels += p != kBackground ? 1 : 0;
    }
    EXPECT_GT(fishPixels, static_cast<int>(kWidth * kHeight / 20)) << "the fish shows";
    EXPECT_EQ(Count(fishOnly, IsEditorYellow), 0);

    // The tail wave's box, in step with its control: most of its twelve edges show in yellow
    // along their middles (some may lie behind the body).
    const std::vector<uint32_t> boxOnly = DrawFrame(tail_);
    testing_support::SaveScreenshot(boxOnly, kWidth, kHeight, "box");
    const int yellow = Count(boxOnly, IsEditorYellow);
    EXPECT_GT(yellow, 150) << "the box's edges";
    EXPECT_EQ(Count(boxOnly, [](uint32_t p) { return IsPure(p, 0); }), 0) << "no handles yet";
    int edgesShown = 0;
    for (int c = 0; c < 8; ++c) {
        for (int bit : {4, 2, 1}) {
            if ((c & bit) != 0) {
                continue;
            }
            int x = 0;
            int y = 0;
            ToPixels((Editor().CornerPosition(c) + Editor().CornerPosition(c | bit)) * 0.5f, x, y);
            edgesShown += YellowNear(boxOnly, x, y) ? 1 : 0;
        }
    }
    EXPECT_GE(edgesShown, 8);

    // A press on the corner nearest the camera (high x and y, low z), through the deformer's
    // hook, picks it (or the first corner as near the cursor, where the box is thin): the
    // handles show there, red along x, green along y, blue along z, drawn solid, all within
    // their length of the corner.
    ASSERT_TRUE(
        tail_->HandleEditorMouse(Event(EditorMouseEvent::kButtonDown, Editor().CornerPosition(6))));
    ASSERT_TRUE(Editor().IsCornerPicked());
    const int pickedCorner = Editor().PickedCorner();
    const Vector3 corner = Editor().CornerPosition(pickedCorner);
    DrawFrame(tail_); // the first draw sizes the handles
    const std::vector<uint32_t> picked = DrawFrame(tail_);
    testing_support::SaveScreenshot(picked, kWidth, kHeight, "picked");
    const int counts[3] = {Count(picked, [](uint32_t p) { return IsPure(p, 0); }),
                           Count(picked, [](uint32_t p) { return IsPure(p, 1); }),
                           Count(picked, [](uint32_t p) { return IsPure(p, 2); })};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GT(counts[axis], 30) << axis;
    }
    EXPECT_GT(Count(picked, IsEditorYellow), yellow / 2) << "the box still shows";
    int x = 0;
    int y = 0;
    ToPixels(corner, x, y);
    int stray = 0;
    for (int py = 0; py < static_cast<int>(kHeight); ++py) {
        for (int px = 0; px < static_cast<int>(kWidth); ++px) {
            const uint32_t p = picked[static_cast<size_t>(py) * kWidth + px];
            if ((IsPure(p, 0) || IsPure(p, 1) || IsPure(p, 2)) &&
                std::abs(px - x) + std::abs(py - y) > 80) {
                ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0) << "handle pixels far from the corner";

    // A drag on the handle of the wave's main axis, outward from the box on the screen,
    // lengthens the box and the wave.
    const BoxWaveRecord before = Tail().Parameters();
    const int main = static_cast<int>(before.iMainAxie);
    ASSERT_LE(main, 2);
    Vector3 along;
    (main == 0   ? along.x
     : main == 1 ? along.y
                 : along.z) = (pickedCorner & BoxManipulator::AxisBit(main)) != 0 ? 1.0f : -1.0f;
    const Vector3 onHandle = corner + along * (3.0f * Editor().HandleScale());
    ASSERT_TRUE(tail_->HandleEditorMouse(Event(EditorMouseEvent::kButtonDown, onHandle)));
    ASSERT_EQ(Editor().SelectedAxis(), main);
    int x1 = 0;
    int y1 = 0;
    ToPixels(corner + along * before.fMainLength, x1, y1);
    const float sx = static_cast<float>(x1 - x);
    const float sy = static_cast<float>(y - y1);
    const float pixels = std::sqrt(sx * sx + sy * sy);
    ASSERT_GT(pixels, 5.0f) << "the axis shows on the screen";
    ASSERT_TRUE(tail_->HandleEditorMouse(
        Event(EditorMouseEvent::kMove, onHandle, 40.0f * sx / pixels, 40.0f * sy / pixels)));
    const std::vector<uint32_t> dragging = DrawFrame(tail_);
    testing_support::SaveScreenshot(dragging, kWidth, kHeight, "dragging");
    int handlePixels[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        for (uint32_t p : dragging) {
            handlePixels[axis] += IsPure(p, axis) ? 1 : 0;
        }
    }
    EXPECT_GT(handlePixels[main], 30) << "the dragged handle";
    EXPECT_EQ(handlePixels[(main + 1) % 3] + handlePixels[(main + 2) % 3], 0)
        << "only the dragged handle shows";
    EXPECT_GT(Tail().Parameters().fMainLength, before.fMainLength * 1.05f);
    EXPECT_LT((Editor().CornerPosition(pickedCorner) - Editor().HandlePosition()).Length(),
              1e-3f * before.fMainLength)
        << "the handles follow the corner";
    EXPECT_TRUE(tail_->HandleEditorMouse(Event(EditorMouseEvent::kButtonUp, onHandle)));
    DrawFrame(tail_); // kept by the fixture: the longer box with its three handles
}

} // namespace
