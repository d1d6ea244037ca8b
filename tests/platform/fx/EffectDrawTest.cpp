/*
 * Draws with effects loaded from the program folder on an OpenGL device and compares the resulting
 * pixels with exact colours. SetUp loads two effects into one pool, clears the target and opens
 * the scene; a test then chooses a technique, brackets its drawing with Begin, BeginPass, EndPass
 * and End, and reads the target back. Where a colour is set on one effect and drawn by the other,
 * the pool carries it across. Areas that should have stayed clear are checked along with the drawn
 * ones.
 */
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Direct3D.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::gfx;
using platform::fx::Effect;
using platform::fx::EffectPool;

namespace {

// Side of the target in pixels, and the row length used to index what is read back. Clip space
// from -1 to 1 spans it, so clip 0 falls on pixel 32.
constexpr uint32_t kSize = 64;
constexpr uint32_t kClear = 0xFF000000;

struct ScreenVertex {
    float x, y, z, rhw;
    float u, v;
};
struct SpaceVertex {
    float x, y, z;
};

// Effects from the installation drawn on the OpenGL device, read back pixel by pixel.
class EffectDrawTest : public testing_support::GlDeviceFixture {
protected:
    void SetUp() override {
        GlDeviceFixture::SetUp();
        // A skip or failure in the base SetUp returns from that function alone, so it has to be
        // looked at here before the device is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        pool_ = platform::fx::CreateEffectPool();
        global_ = Load("GlobalParameter.fxo");
        probe_ = Load("Probe.fxo");
        ASSERT_NE(global_, nullptr);
        ASSERT_NE(probe_, nullptr);
        // The pool keeps the first effect's value of a shared parameter, and
        // "GlobalParameter.fx" gives the view-projection matrix no default.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Set on one effect, the matrix holds for the other in the same pool. Identity lets the
        // tests give vertices directly in clip space.
        global_->SetMatrix("g_mViewProj", identity);
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kClear, 1.0f, 0);
        device_->BeginScene();
    }
    void TearDown() override {
        // Without a device SetUp stopped early, and there is nothing here to release.
        if (device_ == nullptr) {
            GlDeviceFixture::TearDown();
            return;
        }
        device_->EndScene();
        for (Effect* effect : {global_, probe_}) {
            if (effect != nullptr) {
                effect->Release();
            }
        }
        pool_->Release();
        device_->SetTexture(0, nullptr);
        GlDeviceFixture::TearDown();
    }

    // The environment variable has to be set, as a string cannot be built from null. The load
    // result is not looked at: a failure shows as a null effect, which SetUp asserts against.
    Effect* Load(const std::string& name) {
        const std::string path = platform::files::ToWindowsPath(
            std::string(std::getenv("PELAGON_PROGRAM_FOLDER")) + "/Shader/" + name);
        Effect* effect = nullptr;
        platform::fx::CreateEffectFromFile(device_, path, pool_, &effect, nullptr);
        return effect;
    }

    // A square of clip space from (x0, y0) to (x1, y1) (y up), wound as Direct3D sees it
    // clockwise (kept under the default culling) or counter-clockwise.
    void DrawSpaceQuad(float x0, float y0, float x1, float y1, bool clockwise) {
        // The order is top left, top right, bottom left, bottom right. Swapping the middle two
        // covers the same square with the opposite winding.
        SpaceVertex strip[4] = {{x0, y1, 0.5f}, {x1, y1, 0.5f}, {x0, y0, 0.5f}, {x1, y0, 0.5f}};
        if (!clockwise) {
            std::swap(strip[1], strip[2]);
        }
        device_->SetFVF(FvfXyz);
        device_->DrawPrimitiveUP(PtTriangleStrip, 2, strip, sizeof(SpaceVertex));
    }

    // Counts the pixels of [x0, x1) x [y0, y1) that are not the colour.
    static int Wrong(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t y0, uint32_t x1,
                     uint32_t y1, uint32_t color) {
        int wrong = 0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                wrong += pixels[y * kSize + x] != color ? 1 : 0;
            }
        }
        return wrong;
    }

    EffectPool* pool_ = nullptr;
    Effect* global_ = nullptr;
    Effect* probe_ = nullptr;
};

TEST_F(EffectDrawTest, ChosenTechniqueDrawsWithASharedParameterSetOnAnotherEffect) {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(global_->SetVector("g_cDiffuseColor1", red), platform::kOk);
    ASSERT_EQ(probe_->SetTechnique("Solid"), platform::kOk);
    uint32_t passes = 0;
    ASSERT_EQ(probe_->Begin(&passes, 0), platform::kOk);
    ASSERT_EQ(probe_->BeginPass(0), platform::kOk);
    // The upper left quarter of the target.
    DrawSpaceQuad(-1.0f, 0.0f, 0.0f, 1.0f, true);
    probe_->EndPass();
    probe_->End();
    const std::vector<uint32_t> pixels = Read();
    // Clip y points up while pixel rows go down, so y from 0 to 1 is rows 0 to 32. The two checks
    // below cover the other three quarters.
    EXPECT_EQ(Wrong(pixels, 0, 0, 32, 32, 0xFFFF0000), 0);
    EXPECT_EQ(Wrong(pixels, 32, 0, 64, 64, kClear), 0);
    EXPECT_EQ(Wrong(pixels, 0, 32, 32, 64, kClear), 0);
}

TEST_F(EffectDrawTest, EndRestoresTheCullingBeginSaved) {
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    global_->SetVector("g_cDiffuseColor1", green);
    device_->SetRenderState(RsCullMode, CullCcw);
    probe_->SetTechnique("Solid");
    uint32_t passes = 0;
    probe_->Begin(&passes, 0);
    probe_->BeginPass(0);
    // The pass draws without culling: a counter-clockwise quad shows (left half).
    DrawSpaceQuad(-1.0f, -1.0f, 0.0f, 1.0f, false);
    probe_->EndPass();
    probe_->End();
    // After End the device culls counter-clockwise triangles again (right half stays clear).
    device_->SetRenderState(RsLighting, 0);
    // This quad is drawn outside the effect. Lit without a light it could come out black like the
    // background and pass for culled, which is why lighting is off.
    DrawSpaceQuad(0.0f, -1.0f, 1.0f, 1.0f, false);
    uint32_t cull = 0;
    device_->GetRenderState(RsCullMode, &cull);
    EXPECT_EQ(cull, static_cast<uint32_t>(CullCcw));
    const std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(Wrong(pixels, 0, 0, 32, 64, 0xFF00FF00), 0);
    EXPECT_EQ(Wrong(pixels, 32, 0, 64, 64, kClear), 0);
}

TEST_F(EffectDrawTest, FragmentOnlyPassDrawsWherePreTransformedQuadIs) {
    // Four texels, one colour each, sampled with point filtering.
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &texture),
              platform::kOk);
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    LockedRect locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Rows are copied one at a time because the pitch may be wider than the 8 bytes of two texels.
    for (uint32_t y = 0; y < 2; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, texels + y * 2, 8);
    }
    texture->UnlockRect(0);
    probe_->SetTexture("sourceTexture", texture);
    // The effect holds its own reference, so the test's can go before drawing.
    texture->Release();
    probe_->SetFloat("scale", 1.0f);

    ASSERT_EQ(probe_->SetTechnique("ScreenQuad"), platform::kOk);
    uint32_t passes = 0;
    probe_->Begin(&passes, 0);
    ASSERT_EQ(probe_->BeginPass(0), platform::kOk);
    // Pixels [8, 40) x [16, 48); the reciprocal w of 0 counts as 1.
    const ScreenVertex quad[4] = {{7.5f, 15.5f, 0.0f, 0.0f, 0.0f, 0.0f},
                                  {39.5f, 15.5f, 0.0f, 0.0f, 1.0f, 0.0f},
                                  {7.5f, 47.5f, 0.0f, 0.0f, 0.0f, 1.0f},
                                  {39.5f, 47.5f, 0.0f, 0.0f, 1.0f, 1.0f}};
    // Direct3D 9 puts pixel centres on whole coordinates, so edges at 7.5 and 39.5 take in the
    // centres 8 to 39.
    device_->SetFVF(FvfXyzRhw | FvfTex1);
    ASSERT_EQ(device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(ScreenVertex)),
              platform::kOk);
    probe_->EndPass();
    probe_->End();

    const std::vector<uint32_t> pixels = Read();
    // Two texels over 32 pixels with point filtering make sharp blocks of 16 pixels, the first
    // texture row on top.
    EXPECT_EQ(Wrong(pixels, 8, 16, 24, 32, texels[0]), 0);
    EXPECT_EQ(Wrong(pixels, 24, 16, 40, 32, texels[1]), 0);
    EXPECT_EQ(Wrong(pixels, 8, 32, 24, 48, texels[2]), 0);
    EXPECT_EQ(Wrong(pixels, 24, 32, 40, 48, texels[3]), 0);
    // Four strips above, below, left and right of the quad cover the rest of the target.
    EXPECT_EQ(Wrong(pixels, 0, 0, 64, 16, kClear), 0);
    EXPECT_EQ(Wrong(pixels, 0, 48, 64, 64, kClear), 0);
    EXPECT_EQ(Wrong(pixels, 0, 16, 8, 48, kClear), 0);
    EXPECT_EQ(Wrong(pixels, 40, 16, 64, 48, kClear), 0);
}

} // namespace
