// A generated fish loaded by the model loader, its deformer set bound, drawn by the OpenGL device
// through its own material at rest (no animation), at two times: only the vertices the
// deformers move change between the frames. The screenshots are kept in pairs.
#include "models/BoxWaveDeformer.h"
#include "models/DeformerSet.h"
#include "models/HingeDeformer.h"
#include "models/LookAroundDeformer.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "platform/base/Clock.h"
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/fx/ShaderProfile.h"
#include "platform/gfx/Constants.h"
#include "services/core/FrameClock.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "support/Camera.h"
#include "support/DeviceFixture.h"
#include "support/InstalledEffects.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kBackground = 0xFF102038u;
// The yellowfin tuna: a school fish with a caudal fin, dorsal, anal and pectoral fins and eyes.
constexpr char kKind[] = "Fish/event/KV20034.rsp";

// A rectangle of pixels [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = kWidth;
    int y0 = kHeight;
    int x1 = 0;
    int y1 = 0;

    void Add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
    }
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    PixelBox Grown(int margin) const {
        return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
    }
};

class FishDeformerDrawTest : public testing_support::GlDeviceFixture {
protected:
    FishDeformerDrawTest()
        : GlDeviceFixture(testing_support::DeviceShape{kWidth, kHeight, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ShaderSettings::Instance().LowerLevels(fx::GetPixelShaderProfile(device_),
                                               fx::GetVertexShaderProfile(device_));
        ASSERT_TRUE(effects_.Open(device_));
        ModelFile source(
            files::ToWindowsPath(std::string(std::getenv("PELAGON_PROGRAM_FOLDER")) + "/" + kKind));
        ASSERT_TRUE(LoadModelComponents(source, attributes_, sequencer_, device_, mover_, nodes_));
        ASSERT_TRUE(deformers_.Bind(*attributes_, nodes_));
        FrameClock::Instance().Reset(30.0);
    }
    void TearDown() override {
        FrameClock::Instance().Reset(30.0);
        nodes_.clear();
        mover_.reset();
        sequencer_ = SharedHandle<AnimSequencer>();
        attributes_ = SharedHandle<FishAttributes>();
        effects_.Close();
        GlDeviceFixture::TearDown();
    }

    // The camera looks down on the fish from above and a little to its right, the whole body in
    // view (the snout at +z).
    void Aim(const Vector3& eye, const Vector3& target, float fov) {
        view_ = testing_support::LookAtView(eye, target);
        projection_ = testing_support::PerspectiveFov(fov, kWidth, kHeight, 1.0f, 1000.0f);
        viewProjection_ = view_ * projection_;
    }

    // Goes to time t (seconds since the clock's reset), runs the deformers (all, or the named
    // ones) and draws one frame at rest.
    std::vector<uint32_t> DrawAt(double t, const std::vector<std::string>& only = {}) {
        time_.Advance(t - FrameClock::Instance().Time());
        FrameClock::Instance().Tick(0.0f);
        xf::Mesh* mesh = nodes_[0]->Wrapper()->GetMesh();
        if (only.empty()) {
            EXPECT_TRUE(deformers_.Apply(mesh));
        }
        for (const std::string& name : only) {
            Deformer* deformer = deformers_.FindDeformer(name);
            EXPECT_NE(deformer, nullptr) << name;
            if (deformer != nullptr) {
                EXPECT_TRUE(deformer->Apply(mesh));
            }
        }
        EffectHandle global("GlobalParameter.fx");
        if (fx::Effect* shared = global.GetEffect()) {
            shared->SetMatrix("g_mViewProj", viewProjection_.m);
            const Matrix4 viewInverse = view_.Inverse();
            shared->SetMatrix("g_mViewInvert", viewInverse.m);
        }
        sequencer_->FrameRoot()->UpdateWorldMatrices(*IdentityMatrix());
        device_->SetTransform(gfx::TsView, view_.m);
        device_->SetTransform(gfx::TsProjection, projection_.m);
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kBackground, 1.0f, 0);
        device_->BeginScene();
        EXPECT_EQ(nodes_[0]->Draw(device_), kOk);
        device_->EndScene();
        frames_.push_back(MeshPositions());
        return Read();
    }

    std::vector<Vector3> MeshPositions() const {
        xf::Mesh* mesh = nodes_[0]->Wrapper()->GetMesh();
        const LockedPositions locked(mesh, true);
        std::vector<Vector3> positions;
        for (uint32_t i = 0; locked.Locked() && i < mesh->GetNumVertices(); ++i) {
            positions.push_back(locked.Get(i));
        }
        return positions;
    }

    // The vertices a deformer writes.
    static std::vector<uint16_t> WrittenVertices(Deformer* deformer) {
        std::vector<uint16_t> indices;
        const std::vector<DeformedVertex>* records = nullptr;
        if (auto* wave = dynamic_cast<BoxWaveDeformer*>(deformer)) {
            records = &wave->Records();
        } else if (auto* hinge = dynamic_cast<HingeDeformer*>(deformer)) {
            records = &hinge->Records();
        } else if (auto* eyes = dynamic_cast<LookAroundDeformer*>(deformer)) {
            records = &eyes->Records();
        }
        for (size_t i = 0; records != nullptr && i < records->size(); ++i) {
            indices.push_back((*records)[i].index);
        }
        return indices;
    }

    // The screen box of where a deformer's vertices were in every frame drawn so far.
    PixelBox Swept(const std::string& group) const {
        PixelBox box;
        for (uint16_t v : WrittenVertices(deformers_.FindDeformer(group))) {
            for (const std::vector<Vector3>& frame : frames_) {
                if (v < frame.size()) {
                    const auto [x, y] = ToScreen(frame[v]);
                    box.Add(x, y);
                }
            }
        }
        return box;
    }

    std::pair<int, int> ToScreen(const Vector3& p) const {
        Vector4 clip{p.x, p.y, p.z, 1.0f};
        clip.Transform(viewProjection_);
        return {static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kWidth),
                static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kHeight)};
    }

    // The pixels that differ between two frames by more than a little.
    static std::vector<std::pair<int, int>> Changed(const std::vector<uint32_t>& a,
                                                    const std::vector<uint32_t>& b) {
        std::vector<std::pair<int, int>> changed;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                if (testing_support::ColorDistance(a[y * kWidth + x], b[y * kWidth + x]) > 24) {
                    changed.emplace_back(static_cast<int>(x), static_cast<int>(y));
                }
            }
        }
        return changed;
    }

    static int CountInside(const std::vector<std::pair<int, int>>& pixels, const PixelBox& box) {
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](const auto& p) {
            return box.Holds(p.first, p.second);
        }));
    }

    void Save(const std::vector<uint32_t>& pixels, const std::string& name) {
        testing_support::SaveScreenshot(pixels, kWidth, kHeight, name);
    }

    testing_support::InstalledEffects effects_;
    ManualTimeSource time_;
    ScopedTimeSource scopedTime_{time_};
    SharedHandle<FishAttributes> attributes_;
    SharedHandle<AnimSequencer> sequencer_;
    std::unique_ptr<Mover> mover_;
    MeshNodeList nodes_;
    DeformerSet deformers_;
    Matrix4 view_;
    Matrix4 projection_;
    Matrix4 viewProjection_;
    // The mesh's positions after each frame's deformers.
    std::vector<std::vector<Vector3>> frames_;
};

TEST_F(FishDeformerDrawTest, OnlyTheTailMovesWhenOnlyItsDeformerRuns) {
    ASSERT_NE(deformers_.FindDeformer("ta"), nullptr);
    Aim({26, 22, 2}, {0, 0, -1}, 0.9f);
    const std::vector<uint32_t> first = DrawAt(0.5, {"ta"});
    const std::vector<uint32_t> second = DrawAt(0.7, {"ta"});
    Save(first, "tail-first");
    Save(second, "tail-second");

    const std::vector<std::pair<int, int>> changed = Changed(first, second);
    const PixelBox tail = Swept("ta").Grown(2);
    EXPECT_GT(changed.size(), 30u) << "the tail moves";
    EXPECT_EQ(CountInside(changed, tail), static_cast<int>(changed.size()))
        << "nothing but the tail moves";
}

TEST_F(FishDeformerDrawTest, WithEveryDeformerTheFinsAndEyesMoveToo) {
    Aim({26, 22, 2}, {0, 0, -1}, 0.9f);
    auto* eyes = dynamic_cast<LookAroundDeformer*>(deformers_.FindDeformer("ey"));
    ASSERT_NE(eyes, nullptr);
    // The eyes look up-forward in the first frame and down-forward in the second; they may also
    // pick a direction of their own, which only adds motion.
    eyes->SetLookDirection({0.0f, 0.6f, 0.8f});
    const std::vector<uint32_t> first = DrawAt(0.5);
    eyes->SetLookDirection({0.0f, -0.6f, 0.8f});
    const std::vector<uint32_t> second = DrawAt(1.0);
    Save(first, "all-first");
    Save(second, "all-second");

    const std::vector<std::pair<int, int>> changed = Changed(first, second);
    // Tail, dorsal, anal and pelvic fins, the near pectoral and the eyes each change pixels (the
    // far pectoral, "pel", is behind the body from this side); the mouth's one-key morph and the
    // body do not move.
    for (const char* group : {"ta", "do", "ab", "py", "per", "ey"}) {
        if (deformers_.FindDeformer(group) == nullptr) {
            ADD_FAILURE() << group << " has no deformer";
            continue;
        }
        EXPECT_GT(CountInside(changed, Swept(group)), 0) << group << " moves";
    }
    std::vector<PixelBox> moving;
    for (const auto& [name, deformer] : deformers_.Deformers()) {
        if (name != "mo") {
            moving.push_back(Swept(name).Grown(2));
        }
    }
    const auto outside = std::count_if(changed.begin(), changed.end(), [&](const auto& p) {
        return std::none_of(moving.begin(), moving.end(),
                            [&](const PixelBox& box) { return box.Holds(p.first, p.second); });
    });
    EXPECT_EQ(outside, 0) << "of " << changed.size() << " changed pixels";
}

} // namespace
