/*
 * Checks the corners of a clip-space quad and the animation of the caustics overlay, reading draws
 * recorded by a null device instead of a picture. The fixture loads the overlay's frames, zeroes
 * its shift and clears the record, so a test starts from a known state. Unless the effect level is
 * 0, a call to Draw moves the overlay on by one fixed clock step. The shift is class-wide and
 * outlives a test, so the fixture zeroes it at both ends.
 */
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/CausticsOverlay.h"
#include "scene/Environment.h"
#include "scene/WorldFixture.h"
#include "services/core/FrameClock.h"
#include "services/device/ShaderSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

TEST(ClipSpaceQuadTest, CornersRunAsATriangleStripFromTheUpperLeft) {
    struct Case {
        float width, height, offset;
        float left, top, right, bottom;
    };
    // The offset moves the upper left corner to (-1 + offset, 1 + offset), and the size is then
    // laid off right and down. In the second case left is -1 + 0.25 = -0.75, top 1.25, right -0.75
    // + 1 = 0.25 and bottom 1.25 - 0.5 = 0.75.
    for (const Case& c : {Case{2.0f, 2.0f, 0.0f, -1.0f, 1.0f, 1.0f, -1.0f},
                          Case{1.0f, 0.5f, 0.25f, -0.75f, 1.25f, 0.25f, 0.75f}}) {
        const std::array<ClipSpaceVertex, 4> quad = BuildClipSpaceQuad(c.width, c.height, c.offset);
        const float xs[4] = {c.left, c.right, c.left, c.right};
        const float ys[4] = {c.top, c.top, c.bottom, c.bottom};
        const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad[i].x, xs[i]);
            EXPECT_FLOAT_EQ(quad[i].y, ys[i]);
            EXPECT_EQ(quad[i].z, 0.0f);
            EXPECT_EQ(quad[i].w, 1.0f);
            EXPECT_EQ(quad[i].u, us[i]);
            EXPECT_EQ(quad[i].v, vs[i]);
        }
    }
}

// The world's overlay on the null device, its frames loaded by a reset, at a steady 1/30 s.
class CausticsOverlayTest : public scenetest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lines below would run on a half-built world.
        if (HasFatalFailure()) {
            return;
        }
        FrameClock::Instance().Reset(30.0);
        CausticsOverlay::SetShift(0.0f);
        ASSERT_EQ(overlay().OnResetDevice(device_, &backBuffer_), kOk);
        null_->ClearRecord();
    }
    void TearDown() override {
        overlay().OnLostDevice();
        CausticsOverlay::SetShift(0.0f);
        WorldFixture::TearDown();
    }

    CausticsOverlay& overlay() { return world().Surroundings().caustics; }

    // The overlay alone, inside a scene.
    HResult Draw() {
        device_->BeginScene();
        const HResult result = overlay().Render(device_);
        device_->EndScene();
        return result;
    }

    // The overlay's draws among the recorded ones.
    std::vector<RecordedDraw> OverlayDraws() const {
        std::vector<RecordedDraw> draws;
        for (const RecordedDraw& draw : null_->Draws()) {
            if (draw.fvf == kClipSpaceVertexFvf) {
                draws.push_back(draw);
            }
        }
        return draws;
    }

    // Which frame a texture is (-1: none of them).
    int FrameOf(BaseTexture* texture) {
        // Needs loaded frames: with empty ones a null texture would match frame 0.
        for (int i = 0; i < CausticsOverlay::kFrameCount; ++i) {
            if (overlay().FrameTexture(i).GetResource() == texture) {
                return i;
            }
        }
        return -1;
    }

    float ShiftSeenByTheEffect() {
        // The shifts in these tests are not negative, so -1 coming back means the effect was not
        // found, and the comparison fails.
        float shift = -1.0f;
        fx::Effect* effect = EffectHandle("WaterFog.fx").GetEffect();
        if (effect != nullptr) {
            effect->GetFloat("l_fShiftY", shift);
        }
        return shift;
    }
};

TEST_F(CausticsOverlayTest, ResetLoadsAllFramesAndLossEmptiesThem) {
    for (int i = 0; i < CausticsOverlay::kFrameCount; ++i) {
        EXPECT_NE(overlay().FrameTexture(i).GetResource(), nullptr) << i;
    }
    EXPECT_NE(overlay().FrameTexture(0).GetResource(), overlay().FrameTexture(31).GetResource());
    EXPECT_EQ(overlay().OnLostDevice(), kOk);
    for (int i = 0; i < CausticsOverlay::kFrameCount; ++i) {
        EXPECT_EQ(overlay().FrameTexture(i).GetResource(), nullptr) << i;
    }
}

TEST_F(CausticsOverlayTest, FramesStepAtFifteenASecondAndWrapAfterSixtyFourDraws) {
    std::vector<int> frames;
    for (int draw = 0; draw < 66; ++draw) {
        ASSERT_EQ(Draw(), kOk);
        const std::vector<RecordedDraw> draws = OverlayDraws();
        // The record is not cleared between draws, so it holds one more entry after each; the
        // assertion also keeps back() off an empty vector.
        ASSERT_EQ(draws.size(), static_cast<size_t>(draw + 1));
        frames.push_back(FrameOf(draws.back().textures[0]));
    }
    // A draw moves the position by 15 / 30 = 0.5 before the frame is picked. Draw 0 stands at 0.5
    // and shows frame 0, draw 1 at 1.0 shows frame 1, draw 62 at 31.5 shows frame 31, and draw 63
    // reaches 32 and wraps to 0.
    for (int draw = 0; draw < 63; ++draw) {
        EXPECT_EQ(frames[draw], (draw + 1) / 2) << draw;
    }
    EXPECT_EQ(frames[63], 0);
    EXPECT_EQ(frames[64], 0);
    EXPECT_EQ(frames[65], 1);

    // One full-screen strip of two triangles from memory, 24 bytes a vertex.
    const std::vector<RecordedDraw> all = OverlayDraws();
    const RecordedDraw& last = all.back();
    EXPECT_EQ(last.call.type, PtTriangleStrip);
    EXPECT_EQ(last.call.primitiveCount, 2u);
    EXPECT_EQ(last.call.userStride, 24u);
    ASSERT_EQ(last.userVertexBytes.size(), 96u);
    const std::array<ClipSpaceVertex, 4> screen = BuildClipSpaceQuad(2.0f, 2.0f, 0.0f);
    EXPECT_EQ(std::memcmp(last.userVertexBytes.data(), screen.data(), 96), 0);
}

TEST_F(CausticsOverlayTest, ShiftGrowsByAFifthASecondAndWrapsAtAHundred) {
    ASSERT_EQ(Draw(), kOk);
    EXPECT_NEAR(CausticsOverlay::Shift(), 0.2f / 30.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ShiftSeenByTheEffect(), CausticsOverlay::Shift());

    CausticsOverlay::SetShift(99.999f);
    ASSERT_EQ(Draw(), kOk);
    // The sum, about 100.00567, wraps to 0.00567: the excess over 100 is kept, not dropped to 0.
    // The tolerance is wider because floats near 100 are coarser.
    EXPECT_NEAR(CausticsOverlay::Shift(), 99.999f + 0.2f / 30.0f - 100.0f, 1e-4f);
    EXPECT_GT(CausticsOverlay::Shift(), 0.0f);
    EXPECT_FLOAT_EQ(ShiftSeenByTheEffect(), CausticsOverlay::Shift());
}

TEST_F(CausticsOverlayTest, LevelZeroNeitherDrawsNorMoves) {
    ShaderSettings::Instance().effectLevel = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Draw(), kOk);
    }
    EXPECT_TRUE(OverlayDraws().empty());
    EXPECT_EQ(overlay().Frame(), 0.0f);
    EXPECT_EQ(CausticsOverlay::Shift(), 0.0f);
    // Nor does a frame of the world.
    Frame();
    EXPECT_TRUE(OverlayDraws().empty());

    ShaderSettings::Instance().effectLevel = 2;
    Frame();
    EXPECT_EQ(OverlayDraws().size(), 1u);
}

TEST_F(CausticsOverlayTest, AMissingPackageLeavesTheFramesEmptyAndTheQuadStillDrawn) {
    testing_support::TempFolder empty;
    const std::string folder = files::CurrentDirectory();
    // The current directory belongs to the whole process, so the old one is put back before an
    // assertion can end the test; the reset in between is checked with EXPECT, which does not
    // return.
    files::SetCurrentDirectory(empty.Folder());
    EXPECT_EQ(overlay().OnResetDevice(device_, &backBuffer_), kOk);
    files::SetCurrentDirectory(folder);
    for (int i = 0; i < CausticsOverlay::kFrameCount; ++i) {
        EXPECT_EQ(overlay().FrameTexture(i).GetResource(), nullptr) << i;
    }
    ASSERT_EQ(Draw(), kOk);
    const std::vector<RecordedDraw> draws = OverlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].textures[0], nullptr);
}

} // namespace
