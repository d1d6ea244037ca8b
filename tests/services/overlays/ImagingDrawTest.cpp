/*
 * Draws a screen image and a line of glyph text on a real OpenGL device and checks the pixels that
 * come back. SetUp clears the target to black and opens a scene; each test draws and then calls
 * Read, which closes the scene before fetching the pixels. TearDown releases the cache and unbinds
 * what was drawn while the device still exists.
 */
#include "platform/gdi/TextFont.h"
#include "platform/gfx/Direct3D.h"
#include "services/overlays/GlyphText.h"
#include "services/overlays/ScreenImage.h"
#include "services/textures/TextureCache.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace platform::gfx;

constexpr uint32_t kSize = 64;
constexpr uint32_t kClear = 0xFF000000u;

// Screen images and glyph text drawn on the OpenGL device and read back.
class ImagingDrawTest : public testing_support::GlDeviceFixture {
protected:
    ImagingDrawTest() : GlDeviceFixture({kSize, kSize, false, FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        // The base SetUp can skip or fail the test, and returning from it does not stop this
        // function. Going on would use a device that may not be there.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        cache_.ChooseFormats(device_);
        device_->SetRenderState(RsZEnable, 0);
        device_->SetRenderState(RsLighting, 0);
        device_->Clear(0, nullptr, ClearTarget, kClear, 1.0f, 0);
        device_->BeginScene();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed, so the device may be null
        // here.
        if (device_ != nullptr) {
            cache_.ReleaseAll();
            device_->SetTexture(0, nullptr);
            device_->SetStreamSource(0, nullptr, 0, 0);
        }
        GlDeviceFixture::TearDown();
    }

    std::vector<uint32_t> Read() {
        // Ends the scene that SetUp began, so a test calls Read once, after its last draw.
        device_->EndScene();
        return GlDeviceFixture::Read();
    }

    TextureCache cache_;
};

TEST_F(ImagingDrawTest, ScreenImageLandsOnItsPixels) {
    // 20 x 10: red on the left half, blue on the right; scaled by 2 and centred on (32, 32).
    std::vector<uint32_t> pixels(20 * 10, 0xFFFF0000u);
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 10; x < 20; ++x) {
            pixels[y * 20 + x] = 0xFF0000FFu;
        }
    }
    {
        ScreenImage image;
        ASSERT_EQ(image.SetImage(device_, pixels.data(), 20, 10, FmtA8R8G8B8, nullptr, 0, 0), 1);
        image.SetPosition(32, 32);
        image.SetScale(2.0f);
        image.UpdateLayout();
        // 20 x 10 scaled by 2 is 40 x 20; centred on (32, 32) it runs from 12 to 52 across and
        // from 22 to 42 down, with right and bottom exclusive.
        ASSERT_EQ(image.ScreenRect(), (platform::Rect{12, 22, 52, 42}));
        image.Draw();
        const std::vector<uint32_t> screen = Read();
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                const bool inside = x >= 12 && x < 52 && y >= 22 && y < 42;
                // The colours meet at x = 12 + 10 * 2 = 32. An exact match on both sides also
                // shows that no filtering bleeds across the edge.
                const uint32_t expected = !inside ? kClear : x < 32 ? 0xFFFF0000u : 0xFF0000FFu;
                // Alpha is forced to opaque on the screen side, so only the colour is compared.
                ASSERT_EQ(screen[y * kSize + x] | 0xFF000000u, expected) << x << "," << y;
            }
        }
    }
}

TEST_F(ImagingDrawTest, GlyphTextIsVisibleWithinItsExtent) {
    GlyphText text;
    text.SetColor(0xFFFFFFFFu);
    text.OffsetVertices(8, 20, false);
    text.SetText(device_, "Hi!", -1, nullptr,
                 platform::TextFont::Create("DejaVu Sans", -16, platform::kFwBold));
    ASSERT_EQ(text.PageCount(), 1);
    // The glyph texels are white and carry their shape in alpha, so without blending partly
    // covered edges would come out solid.
    device_->SetRenderState(RsAlphaBlendEnable, 1);
    device_->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device_->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    text.Draw();
    const std::vector<uint32_t> screen = Read();
    const int32_t right = 8 + static_cast<int32_t>(text.ExtentWidth());
    const int32_t bottom = 20 + static_cast<int32_t>(text.ExtentHeight());
    int lit = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(kSize); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(kSize); ++x) {
            const uint32_t green = (screen[y * kSize + x] >> 8) & 0xFFu;
            // The extent is widened by one pixel to the left and top, to 7 and 19, since the
            // vertices lie half a pixel before (8, 20).
            const bool inside = x >= 7 && x <= right && y >= 19 && y <= bottom;
            if (!inside) {
                ASSERT_EQ(green, 0u) << x << "," << y;
            } else if (green > 0x80) {
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 30);
    // The texture is unbound and the text released while the device is still alive.
    device_->SetTexture(0, nullptr);
    text.Release();
}

} // namespace
