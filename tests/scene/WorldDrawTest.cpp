#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/WorldFixture.h"
#include "services/device/ShaderSettings.h"
#include "support/BackBuffer.h"
#include "support/Screenshot.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

// The world on the OpenGL device: what its frame leaves in the back buffer, and the pooled
// parameters as an effect of the same pool reads them.
class WorldDrawTest : public scenetest::WorldFixture {
protected:
    WorldDrawTest() : WorldFixture(Backend::OpenGl, 320, 240) {}

    // Draws one 40 x 40 quad at (x, y) showing the pooled value of the probe's mode.
    void DrawProbe(fx::Effect* probe, int mode, float x, float y) {
        const float quad[4][6] = {{x - 0.5f, y - 0.5f, 0, 1, 0, 0},
                                  {x + 39.5f, y - 0.5f, 0, 1, 1, 0},
                                  {x - 0.5f, y + 39.5f, 0, 1, 0, 1},
                                  {x + 39.5f, y + 39.5f, 0, 1, 1, 1}};
        ASSERT_EQ(probe->SetInt("mode", mode), kOk);
        uint32_t passes = 0;
        ASSERT_EQ(probe->Begin(&passes, 0), kOk);
        ASSERT_EQ(probe->BeginPass(0), kOk);
        device_->SetFVF(FvfXyzRhw | FvfTex1);
        device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof quad[0]);
        probe->EndPass();
        probe->End();
    }

    // A frame of the world with the five probes over it; the pixels read back.
    std::vector<uint32_t> FrameWithProbes(const std::string& screenshot) {
        clock_.Advance(kFrameSeconds);
        world().UpdateFrame(static_cast<float>(kFrameSeconds));
        device_->BeginScene();
        world().RenderFrame(device_);
        fx::Effect* probe = ShaderSettings::Instance().LoadSharedEffect(device_, "WorldProbe.fx");
        EXPECT_NE(probe, nullptr);
        if (probe != nullptr) {
            EXPECT_EQ(probe->SetTechnique("PoolValues"), kOk);
            for (int mode = 0; mode < 5; ++mode) {
                DrawProbe(probe, mode, 20.0f + 60.0f * static_cast<float>(mode), 20.0f);
            }
            probe->Release();
        }
        device_->EndScene();
        testing_support::SaveScreenshot(device_, screenshot);
        uint32_t width = 0;
        uint32_t height = 0;
        return testing_support::ReadBackBuffer(device_, width, height);
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)];
    }
    // The middle of probe quad i.
    static uint32_t Probe(const std::vector<uint32_t>& pixels, int i) {
        return At(pixels, 40 + 60 * i, 40);
    }
};

// 0xFFRRGGBB of three channels in 0..1, rounded as the device writes them.
uint32_t Rgb(float r, float g, float b) {
    auto channel = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

void ExpectColourNear(uint32_t actual, uint32_t expected) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_NEAR(a, e, 1) << std::hex << actual << " vs " << expected;
    }
}

TEST_F(WorldDrawTest, TheFrameClearsToTheWaterAndThePoolCarriesFogAndLight) {
    std::vector<uint32_t> pixels = FrameWithProbes("water");
    ASSERT_EQ(pixels.size(), 320u * 240u);
    // Nothing of the scene is drawn yet: the water colour fills the frame, lit by the caustics
    // overlay (same hue, each channel at most 1.9 times as bright).
    const auto isLitWater = [](uint32_t pixel) {
        const int r = static_cast<int>((pixel >> 16) & 0xFF);
        const int g = static_cast<int>((pixel >> 8) & 0xFF);
        const int b = static_cast<int>(pixel & 0xFF);
        return r >= 0x19 - 2 && r <= 0x19 * 19 / 10 + 2 && g >= 0x39 - 2 &&
               g <= 0x39 * 19 / 10 + 2 && b >= 0xA0 - 2 && b <= 0xA0 * 19 / 10 + 2 && b > g &&
               g > r;
    };
    EXPECT_TRUE(isLitWater(At(pixels, 160, 160))) << std::hex << At(pixels, 160, 160);
    EXPECT_TRUE(isLitWater(At(pixels, 319, 239))) << std::hex << At(pixels, 319, 239);
    EXPECT_TRUE(isLitWater(At(pixels, 0, 100))) << std::hex << At(pixels, 0, 100);
    ExpectColourNear(Probe(pixels, 0), 0xFF1939A0u);           // fog colour
    ExpectColourNear(Probe(pixels, 1), Rgb(0.6f, 0.6f, 0.6f)); // light intensity
    const float k = std::pow(0.6f, 0.3f);
    ExpectColourNear(Probe(pixels, 2), Rgb(k, k, k));             // diffuse light
    ExpectColourNear(Probe(pixels, 3), Rgb(0.25f, 0.25f, 0.25f)); // ambient light
    ExpectColourNear(Probe(pixels, 4), Rgb(0.5f, 1.0f, 0.5f));    // toward the light: up

    // The settings window's day light: a white background.
    world().SetBackgroundColor(0x00FFFFFFu);
    pixels = FrameWithProbes("white");
    EXPECT_EQ(At(pixels, 160, 160), 0xFFFFFFFFu);
    ExpectColourNear(Probe(pixels, 0), 0xFFFFFFFFu);
    ExpectColourNear(Probe(pixels, 1), Rgb(0.7f, 0.7f, 0.7f));
    const float white = std::pow(0.7f, 0.3f);
    ExpectColourNear(Probe(pixels, 2), Rgb(white, white, white));
}

} // namespace
