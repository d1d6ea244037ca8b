/*
 * Checks rendering into textures and surfaces, state blocks, device reset and loss, the device
 * cursor, texture addressing and surface copies on the OpenGL device. A typical test draws flat
 * colours with sharp edges, reads the surface back with Read and compares exact rectangles. Tests
 * that change the colour target keep a reference to the back buffer to set it again, and release
 * what they created before the fixture checks the device's reference count.
 */
#include "GlFixture.h"

#include "platform/gfx/Device.h"

#include <cstring>

using namespace platform;
using namespace platform::gfx;

namespace {

using testing_support::DrawScreenQuad;

// Undoes what Read does for an FmtR32F surface, which stores the bits of each float unchanged in a
// uint32_t. Copying the bytes keeps the bit pattern, where a cast would convert the number.
float AsFloat(uint32_t bits) {
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(GlDeviceTest, RenderTargetTextureIsDrawnIntoAndSampledBack) {
    Texture* target = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(32, 16, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &target),
        kOk);
    Surface* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    Surface* backBuffer = nullptr;
    device_->GetRenderTarget(0, &backBuffer);

    ASSERT_EQ(device_->SetRenderTarget(0, level), kOk);
    // Setting a colour target also sets the viewport to the full size of that target, with no call
    // to SetViewport.
    Viewport vp;
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.width, 32u);
    EXPECT_EQ(vp.height, 16u);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF0000FF, 1.0f, 0);
    device_->BeginScene();
    DrawScreenQuad(device_, 16, 0, 32, 16, 0xFFFFFF00); // Right half yellow.
    device_->EndScene();
    std::vector<uint32_t> inTarget = Read(level);
    // The last argument is the row length of the vector. The target is 32 pixels wide, so the
    // default would index the wrong rows.
    ExpectRect(inTarget, 0, 0, 16, 16, 0xFF0000FF, 32);
    ExpectRect(inTarget, 16, 0, 32, 16, 0xFFFFFF00, 32);

    // The target's texture stretched over the whole back buffer.
    device_->SetRenderTarget(0, backBuffer);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, target);
    // The quad is white, so blue and yellow on screen can only come from the texture.
    device_->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    device_->BeginScene();
    DrawScreenQuad(device_, 0, 0, 64, 64, 0xFFFFFFFF);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    std::vector<uint32_t> px = Read();
    // The target's 32 texels cover 64 pixels, two each, so the edge at texel 16 falls on pixel 32.
    ExpectRect(px, 0, 0, 32, 64, 0xFF0000FF);
    ExpectRect(px, 32, 0, 64, 64, 0xFFFFFF00);
    backBuffer->Release();
    level->Release();
    target->Release();
}

// Draws once with a shader that has two outputs, one to a colour target and one to a float target,
// then reads both back.
TEST_F(GlDeviceTest, TwoTargetsAtOnceAndAFloatTargetReadBack) {
    Texture* color = nullptr;
    Texture* depth = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(64, 64, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &color),
        kOk);
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, UsageRenderTarget, FmtR32F, PoolDefault, &depth),
              kOk);
    Surface* s0 = nullptr;
    Surface* s1 = nullptr;
    color->GetSurfaceLevel(0, &s0);
    depth->GetSurfaceLevel(0, &s1);
    Surface* backBuffer = nullptr;
    device_->GetRenderTarget(0, &backBuffer);
    device_->SetRenderTarget(0, s0);
    device_->SetRenderTarget(1, s1);
    // Clearing clears both targets.
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    // The first output passes the vertex colour on and the second writes the pixel's x position
    // divided by the width, a value that differs from column to column.
    Shader* ps = nullptr;
    ASSERT_EQ(device_->CreatePixelShader("#version 330\n"
                                         "in vec4 v_color0;\n"
                                         "out vec4 o_color0;\nout vec4 o_color1;\n"
                                         "void main() { o_color0 = v_color0;\n"
                                         "    o_color1 = vec4(gl_FragCoord.x / 64.0); }\n",
                                         &ps),
              kOk);
    device_->SetPixelShader(ps);
    device_->BeginScene();
    // Covers the left half only, which leaves the right half to show what the clear did to both
    // targets.
    DrawScreenQuad(device_, 0, 0, 32, 64, 0xFF00FF00);
    device_->EndScene();
    device_->SetPixelShader(nullptr);
    ps->Release();
    // Target 1 is taken off as well, or later drawing would still have it bound next to the back
    // buffer.
    device_->SetRenderTarget(1, nullptr);
    device_->SetRenderTarget(0, backBuffer);

    std::vector<uint32_t> c = Read(s0);
    ExpectRect(c, 0, 0, 32, 64, 0xFF00FF00);
    ExpectRect(c, 32, 0, 64, 64, 0xFF000000);
    std::vector<uint32_t> f = Read(s1);
    // gl_FragCoord lies at pixel centres, so column 7 gives 7.5 / 64 = 0.1171875, which a float
    // holds exactly.
    EXPECT_FLOAT_EQ(AsFloat(Pixel(f, 7, 20)), 7.5f / 64.0f);
    EXPECT_FLOAT_EQ(AsFloat(Pixel(f, 31, 50)), 31.5f / 64.0f);
    EXPECT_FLOAT_EQ(AsFloat(Pixel(f, 40, 20)), 0.0f) << "cleared, not drawn";
    backBuffer->Release();
    s0->Release();
    s1->Release();
    color->Release();
    depth->Release();
}

// Captures a set of states, overwrites three of them and applies the block. The triangle drawn
// afterwards gets the expected colour only if culling, the texture factor and the colour operation
// all came back.
TEST_F(GlDeviceTest, StateBlockRestoresWhatItCaptured) {
    device_->SetRenderState(RsCullMode, CullNone);
    device_->SetRenderState(RsTextureFactor, 0xFF123456);
    device_->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    device_->SetTextureStageState(0, TssColorArg1, TaTFactor);
    device_->SetTextureStageState(0, TssAlphaOp, TopSelectArg1);
    device_->SetTextureStageState(0, TssAlphaArg1, TaTFactor);
    StateBlock* block = nullptr;
    ASSERT_EQ(device_->CreateStateBlock(SbtAll, &block), kOk);
    // Each of these three would spoil the result: this one drops the triangle, and the next two
    // change its colour.
    device_->SetRenderState(RsCullMode, CullCcw);
    device_->SetRenderState(RsTextureFactor, 0xFFFFFFFF);
    device_->SetTextureStageState(0, TssColorOp, TopModulate);
    ASSERT_EQ(block->Apply(), kOk);
    block->Release();
    // Counter-clockwise on screen: drawn only because the block turned culling off again, in
    // the captured texture factor.
    const ScreenVertex ccw[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(FvfXyzRhw | FvfDiffuse | FvfTex1);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PtTriangleList, 1, ccw, sizeof(ScreenVertex));
    device_->EndScene();
    std::vector<uint32_t> px = Read();
    // The point (5, 5) lies inside the triangle, as 5 + 5 is less than 64. The vertices are white,
    // so this colour can only be the captured factor; its alpha comes through the alpha stage set
    // above.
    EXPECT_EQ(Pixel(px, 5, 5), 0xFF123456u);
}

// Resets the device to 48 x 32 and draws with a texture made before the reset, then takes the
// device through a simulated loss and back.
TEST_F(GlDeviceTest, ResetKeepsManagedTexturesAndAppliesTheNewSize) {
    Texture* managed = nullptr;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, FmtX8R8G8B8, PoolManaged, &managed), kOk);
    LockedRect locked;
    managed->LockRect(0, &locked, nullptr, 0);
    const uint32_t texel = 0x00336699; // Sampled as opaque.
    std::memcpy(locked.bits, &texel, 4);
    managed->UnlockRect(0);
    Texture* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &target),
              kOk);
    PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = 48;
    pp.backBufferHeight = 32;
    pp.backBufferFormat = FmtA8R8G8B8;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = FmtD24S8;
    pp.presentationInterval = PresentIntervalImmediate;
    // Resources in the default pool must be released before a reset. The same parameters succeed
    // below once the target is gone, so the target was the reason for the refusal.
    EXPECT_EQ(device_->Reset(&pp), kErrInvalidCall) << "a render target lives";
    target->Release();
    ASSERT_EQ(device_->Reset(&pp), kOk);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    // Not filled again after the reset: a managed texture has to bring its contents along by
    // itself.
    device_->SetTexture(0, managed);
    device_->BeginScene();
    DrawScreenQuad(device_, 0, 0, 24, 32, 0xFFFFFFFF);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    managed->Release();
    std::vector<uint32_t> px = Read();
    // Stops the test on a wrong size before the rectangles below index the vector with rows of 48.
    ASSERT_EQ(px.size(), 48u * 32u);
    ExpectRect(px, 0, 0, 24, 32, 0xFF336699, 48);
    ExpectRect(px, 24, 0, 48, 32, 0xFF000000, 48);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    // Two stages of loss: while lost, Present reports it; once the device is ready to be reset,
    // Reset succeeds and TestCooperativeLevel returns to kOk.
    SimulateDeviceLoss(device_, DeviceLoss::Lost);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kErrDeviceLost);
    SimulateDeviceLoss(device_, DeviceLoss::NotReset);
    EXPECT_EQ(device_->Reset(&pp), kOk);
    EXPECT_EQ(device_->TestCooperativeLevel(), kOk);
}

} // namespace

namespace {

TEST_F(GlDeviceTest, DeviceCursorTakesAnArgbSurfaceAndShowsIt) {
    Surface* image = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(32, 32, FmtA8R8G8B8, PoolScratch, &image), kOk);
    ASSERT_EQ(device_->ColorFill(image, nullptr, 0xFFFF00FF), kOk);
    // The image is 32 pixels wide, so x = 40 lies outside it. The call below differs just in the
    // hot spot and is accepted.
    EXPECT_EQ(device_->SetCursorProperties(40, 0, image), kErrInvalidCall) << "hot spot outside";
    ASSERT_EQ(device_->SetCursorProperties(3, 4, image), kOk);
    // Released before the cursor is shown, so the device has to manage without the test's
    // reference.
    image->Release();
    // ShowCursor returns whether the cursor was visible before the call: hidden at first, then
    // shown by this very call.
    EXPECT_FALSE(device_->ShowCursor(true));
    EXPECT_TRUE(device_->ShowCursor(false));
    Surface* wrong = nullptr;
    device_->CreateOffscreenPlainSurface(16, 16, FmtR5G6B5, PoolScratch, &wrong);
    // The hot spot (0, 0) is inside the image, so it's the 16-bit format that is refused.
    EXPECT_EQ(device_->SetCursorProperties(0, 0, wrong), kErrInvalidCall);
    wrong->Release();
}

} // namespace

namespace {

TEST_F(GlDeviceTest, AddressModesWrapOrClampTextureCoordinates) {
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    LockedRect locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Two texels of 4 bytes in a single row, so the pitch plays no part.
    std::memcpy(locked.bits, texels, 8);
    texture->UnlockRect(0);
    struct Case {
        uint32_t address;
        uint32_t bands[4]; // Colours of the four 16-pixel bands for u from -0.5 to 1.5.
    };
    // The coordinate u grows by 1 over 32 pixels, so a band spans half a unit, which is one texel.
    // In the first band u runs from -0.5 to 0: wrapping moves it to 0.5 to 1, texel 1, and
    // clamping holds it at texel 0. The last band, from 1 to 1.5, is the mirror case.
    const Case cases[] = {
        {TaddressWrap, {texels[1], texels[0], texels[1], texels[0]}},
        {TaddressClamp, {texels[0], texels[0], texels[1], texels[1]}},
    };
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
        device_->SetTexture(0, texture);
        device_->SetSamplerState(0, SampAddressU, c.address);
        // Point filtering keeps the bands in pure texel colours, with no blend between red and
        // green.
        device_->SetSamplerState(0, SampMinFilter, TexfPoint);
        device_->SetSamplerState(0, SampMagFilter, TexfPoint);
        // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift makes the
        // quad cover pixels 0 to 63 exactly.
        const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, -0.5f, 0},
                                      {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1.5f, 0},
                                      {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, -0.5f, 1},
                                      {63.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 1.5f, 1}};
        device_->SetFVF(FvfXyzRhw | FvfDiffuse | FvfTex1);
        device_->BeginScene();
        device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(ScreenVertex));
        device_->EndScene();
        std::vector<uint32_t> px = Read();
        for (uint32_t band = 0; band < 4; ++band) {
            // Leaves out one pixel at either side of a band, where rounding of u could pick the
            // neighbouring texel; band 1 is checked from 17 to 30.
            ExpectRect(px, band * 16 + 1, 0, band * 16 + 15, 64, c.bands[band]);
        }
    }
    device_->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlDeviceTest, ColorFillAndStretchRectCopyBetweenTargets) {
    Surface* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(16, 16, FmtA8R8G8B8, 0, 0, false, &target), kOk);
    ASSERT_EQ(device_->ColorFill(target, nullptr, 0xFFFF0000), kOk);
    // The rectangle's right and bottom are exclusive, so this is the last quarter of the 16 x 16
    // target.
    const Rect corner{8, 8, 16, 16};
    ASSERT_EQ(device_->ColorFill(target, &corner, 0xFF00FF00), kOk);
    Surface* backBuffer = nullptr;
    device_->GetRenderTarget(0, &backBuffer);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    const Rect dest{0, 0, 32, 32};
    // Enlarges 16 x 16 to 32 x 32, so the green corner that starts at (8, 8) must start at (16,
    // 16) in the back buffer.
    ASSERT_EQ(device_->StretchRect(target, nullptr, backBuffer, &dest, TexfPoint), kOk);
    std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 32, 16, 0xFFFF0000);
    ExpectRect(px, 0, 16, 16, 32, 0xFFFF0000);
    ExpectRect(px, 16, 16, 32, 32, 0xFF00FF00);
    ExpectRect(px, 32, 0, 64, 64, 0xFF000000);
    // Reaches to 20 in a surface of 16; the fill is refused as a whole instead of being cut to
    // fit.
    const Rect outside{10, 10, 20, 20};
    EXPECT_EQ(device_->ColorFill(target, &outside, 0), kErrInvalidCall);
    backBuffer->Release();
    target->Release();
}

} // namespace
