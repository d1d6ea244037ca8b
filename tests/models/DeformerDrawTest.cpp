#include "models/BoxWaveControl.h"
#include "models/DeformerSet.h"
#include "models/FishAttributes.h"
#include "platform/base/Clock.h"
#include "services/core/FrameClock.h"
#include "support/DeviceFixture.h"

#include "DeformerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace deformer_test;
using platform::kOk;

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 80;
constexpr float kHalfPi = 1.5707964f;

// A left-handed orthographic view of x -2 .. 2 and y -1.25 .. 1.25, looking along +z.
Matrix4 Orthographic() {
    Matrix4 m;
    m._11 = 2.0f / 4.0f;
    m._22 = 2.0f / 2.5f;
    m._33 = 1.0f / 10.0f;
    m._43 = 0.5f;
    return m;
}

// A box wave that moves the whole tail by +size (speed pi / 2) or -size (speed -pi / 2) along x
// at t = 1.
ControlHandle ShiftingWave(float speed) {
    auto* control = new BoxWaveControl;
    BoxWaveRecord& r = control->Parameters();
    r.iMainAxie = 1;
    r.iWaveSizeAxie = 0;
    r.iFalloffAxie = 2;
    r.min = {-0.1f, -1, -1};
    r.max = {0.1f, 1, 1};
    r.fMainLength = 2.0f;
    r.fWaveSize = 0.4f;
    r.fSpeed = speed;
    r.fFreq = 0.0f;
    return ControlHandle(control);
}

class DeformerDrawTest : public testing_support::GlDeviceFixture {
protected:
    DeformerDrawTest() : GlDeviceFixture({kWidth, kHeight, true, platform::gfx::FmtA8R8G8B8}) {}

    void TearDown() override {
        nodes_.clear();
        GlDeviceFixture::TearDown();
    }

    // The mean column of the lit pixels in [x0, x1), -1 when there are none.
    static float MeanColumn(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t x1) {
        double sum = 0.0;
        int count = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                if ((pixels[y * kWidth + x] & 0xFFFFFFu) > 0x808080u) {
                    sum += x + 0.5;
                    ++count;
                }
            }
        }
        return count > 0 ? static_cast<float>(sum / count) : -1.0f;
    }

    std::vector<SharedHandle<MeshNode>> nodes_;
};

TEST_F(DeformerDrawTest, TwoEntitiesOfOneMeshEachDrawTheirOwnPose) {
    // A tail bar 0.2 wide and 2 high, its marker over copies of its vertices; two entities bind
    // it with waves that shift it opposite ways, and share its vertex buffer.
    const SubsetSpec bar = Quad("", {-0.1f, -1, 0}, {0.2f, 0, 0}, {0, 2, 0});
    nodes_ = {MakeNode(device_, {Marked("fish-d.tga", bar), Marked("0000-ta.bmp", bar)})};
    FishAttributes rightwards;
    rightwards.FindOrInsertControl("ta") = ShiftingWave(kHalfPi);
    FishAttributes leftwards;
    leftwards.FindOrInsertControl("ta") = ShiftingWave(-kHalfPi);
    DeformerSet first;
    DeformerSet second;
    ASSERT_TRUE(first.Bind(rightwards, nodes_));
    ASSERT_TRUE(second.Bind(leftwards, nodes_));

    platform::ManualTimeSource time;
    const platform::ScopedTimeSource scoped(time);
    FrameClock::Instance().Reset(30.0);
    time.Advance(1.0);
    FrameClock::Instance().Tick(0.0f);

    namespace gfx = platform::gfx;
    device_->SetRenderState(gfx::RsLighting, 0);
    device_->SetRenderState(gfx::RsCullMode, gfx::CullNone);
    device_->SetRenderState(gfx::RsZEnable, 0);
    device_->SetTransform(gfx::TsView, IdentityMatrix()->data());
    device_->SetTransform(gfx::TsProjection, Orthographic().data());
    device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device_->BeginScene(), kOk);
    xf::Mesh* mesh = nodes_[0]->Wrapper()->GetMesh();
    // Entity one at x = -1 shifted to -0.6, entity two at x = +1 shifted to +0.6.
    for (const auto& [entity, x] : {std::pair<DeformerSet*, float>{&first, -1.0f},
                                    std::pair<DeformerSet*, float>{&second, 1.0f}}) {
        Matrix4 world;
        world.Translate({x, 0, 0});
        device_->SetTransform(gfx::TsWorld, world.data());
        ASSERT_TRUE(entity->Apply());
        ASSERT_EQ(nodes_[0]->Wrapper()->DrawSubset(0, device_), kOk);
    }
    device_->EndScene();
    const std::vector<uint32_t> pixels = Read();
    // Column of x: (x + 2) / 4 x 128.
    EXPECT_NEAR(MeanColumn(pixels, 0, kWidth / 2), 44.8f, 1.5f);
    EXPECT_NEAR(MeanColumn(pixels, kWidth / 2, kWidth), 83.2f, 1.5f);
    FrameClock::Instance().Reset(30.0);

    // Each draw uploaded only the vertices a deformer wrote (the tail's four, not the marker's).
    gfx::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&buffer), kOk);
    const auto& uploads = static_cast<gfx::CoreVertexBuffer*>(buffer)->Uploads();
    EXPECT_EQ(uploads.lastBegin, 0u);
    EXPECT_EQ(uploads.lastEnd, 4 * sizeof(TestVertex));
    buffer->Release();
}

} // namespace
