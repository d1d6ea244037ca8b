#include "platform/gfx/Constants.h"
#include "scene/PostProcessChain.h"
#include "scene/PostProcessSupport.h"
#include "scene/RenderTarget.h"
#include "scene/RenderTargetPool.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr uint32_t kSize = 128;
constexpr uint32_t kMarker = 0xFF203050u;

// The quad light-map material's chain on the OpenGL device, over targets of the back buffer's
// size, so the filters' taps land on texel centres.
class PostProcessDrawTest : public testing_support::GlDeviceFixture {
protected:
    PostProcessDrawTest() : GlDeviceFixture({kSize, kSize, true, FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        listened_.Start(device_, kSize, kSize);
        for (const char* name :
             {"PostProcess\\PP_ColorDownFilter4.fx", "PostProcess\\PP_ColorGBlurH.fx",
              "PostProcess\\PP_ColorGBlurV.fx", "PostProcess\\PP_ColorGBlurH.fx",
              "PostProcess\\PP_ColorGBlurV.fx", "PostProcess\\PP_ColorUpFilter4.fx"}) {
            chain_.Append(name).OnResetDevice(device_, &listened_.BackBuffer());
        }
        source_ = std::make_unique<RenderTarget>(kSize, kSize, device_, FmtA8R8G8B8);
        output_ = std::make_unique<RenderTarget>(kSize, kSize, device_, FmtA8R8G8B8);
        ASSERT_FALSE(source_->IsEmpty() || output_->IsEmpty());
    }
    void TearDown() override {
        source_.reset();
        output_.reset();
        chain_.~PostProcessChain();
        new (&chain_) PostProcessChain();
        listened_.Stop();
        GlDeviceFixture::TearDown();
    }

    // Fills a target with a colour and then a rectangle of it with another.
    void Paint(RenderTarget& target, uint32_t background, const Rect& spot, uint32_t color) {
        device_->SetRenderTarget(0, target.GetSurface());
        device_->Clear(0, nullptr, ClearTarget, background, 1.0f, 0);
        device_->Clear(1, &spot, ClearTarget, color, 1.0f, 0);
    }

    static int Grey(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

    scenetest::ListenedDevice listened_;
    PostProcessChain chain_;
    std::unique_ptr<RenderTarget> source_;
    std::unique_ptr<RenderTarget> output_;
};

TEST_F(PostProcessDrawTest, OneBrightPixelComesOutBlurredInsideTheRectangleOnly) {
    // One white pixel of the quarter-size image (a 4 x 4 block on its grid; a single pixel at
    // full size would fade below one step of 8-bit colour) close to the right edge of the
    // rectangle, so that its glow would reach beyond it.
    const Rect spot{104, 60, 108, 64};
    const ScreenRect rect{48, 32, 112, 96, kSize, kSize};
    Paint(*source_, 0xFF000000u, spot, 0xFFFFFFFFu);
    Paint(*output_, kMarker, Rect{0, 0, 0, 0}, kMarker);
    device_->BeginScene();
    chain_.SetOutput(rect, output_.get());
    const HResult result = chain_.Run(device_, source_->GetTexture());
    device_->EndScene();
    ASSERT_EQ(result, kOk);
    // The back buffer shows the output, for the test's own screenshot.
    Surface* back = nullptr;
    device_->GetBackBuffer(0, 0, BackBufferMono, &back);
    device_->SetRenderTarget(0, back);
    EXPECT_EQ(device_->StretchRect(output_->GetSurface(), nullptr, back, nullptr, TexfNone), kOk);
    back->Release();

    const std::vector<uint32_t> out = Read(output_->GetSurface());
    ASSERT_EQ(out.size(), static_cast<size_t>(kSize * kSize));
    std::vector<uint32_t> bright(out);
    for (uint32_t& p : bright) {
        const uint32_t g = std::min(255u, static_cast<uint32_t>(Grey(p)) * 4u);
        p = p == kMarker ? kMarker : 0xFF000000u | g << 16 | g << 8 | g;
    }
    testing_support::SaveScreenshot(Read(source_->GetSurface()), kSize, kSize, "source");
    testing_support::SaveScreenshot(out, kSize, kSize, "output");
    testing_support::SaveScreenshot(bright, kSize, kSize, "output-x4");

    // Outside the rectangle (with its cleared border) and outside the quarter-size working
    // area the chain wrote nothing: the marker stays.
    Rect written;
    rect.ToPixelRect(written);
    const Rect working{11, 7, 30, 26};
    int touched = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const int32_t ix = static_cast<int32_t>(x);
            const int32_t iy = static_cast<int32_t>(y);
            if (!written.Contains(ix, iy) && !working.Contains(ix, iy) &&
                Pixel(out, x, y) != kMarker && touched++ < 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") was written";
            }
        }
    }
    EXPECT_EQ(touched, 0);

    // Inside, a grey glow peaks at the spot, far below the spot's white, spreads evenly up and
    // down and is gone far from it.
    const int peak = Grey(Pixel(out, 106, 62));
    EXPECT_GT(peak, 16);
    EXPECT_LT(peak, 64) << "a blurred pixel is much dimmer than the spot";
    for (uint32_t x : {98u, 106u}) {
        const uint32_t p = Pixel(out, x, 62);
        EXPECT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF) << "white stays grey";
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    }
    EXPECT_GT(Grey(Pixel(out, 98, 62)), 0) << "the glow reaches 8 pixels left";
    EXPECT_LT(Grey(Pixel(out, 98, 62)), peak);
    EXPECT_GT(Grey(Pixel(out, 106, 54)), 0) << "and 8 pixels up";
    EXPECT_NEAR(Grey(Pixel(out, 106, 54)), Grey(Pixel(out, 106, 69)), 4) << "as far as down";
    EXPECT_EQ(Grey(Pixel(out, 80, 62)), 0) << "far left of the spot";
    EXPECT_EQ(Grey(Pixel(out, 106, 36)), 0) << "far above the spot";
    // At the rectangle's right edge the glow is cut: it still shows on its last pixel, the
    // border the last pass cleared is black, and beyond it the marker stays.
    EXPECT_GT(Grey(Pixel(out, 111, 62)), 0);
    EXPECT_EQ(Pixel(out, 113, 62), 0u);
    EXPECT_EQ(Pixel(out, 116, 62), kMarker);
}

} // namespace
