// The OpenGL device sends a state only when it changed and presents the back buffer straight
// from the window where it can: states changed between the draws of one frame, programs that
// take turns, GL names handed out again after their objects went, and the automatic depth
// buffer and back buffer pixels that move between the window and the offscreen buffers.

#include "GlFixture.h"

#include "platform/gfx/Device.h"

#include <cstring>
#include <functional>
#include <string>

using namespace platform;
using namespace platform::gfx;
using testing_support::DrawScreenQuad;

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A texture of one texel of the colour.
Texture* SolidTexture(Device* device, uint32_t color) {
    Texture* texture = nullptr;
    LockedRect locked;
    // The second test runs only once creation succeeded, so a null texture is never locked.
    if (Failed(device->CreateTexture(1, 1, 1, 0, FmtA8R8G8B8, PoolManaged, &texture)) ||
        Failed(texture->LockRect(0, &locked, nullptr, 0))) {
        return texture;
    }
    std::memcpy(locked.bits, &color, 4);
    texture->UnlockRect(0);
    return texture;
}

// The device's colour target 0 and its level 0 surface of a 64 x 64 render-target texture.
struct TargetTexture {
    Texture* texture = nullptr;
    Surface* level = nullptr;
    // Both pointers start as null and the level is fetched only from a texture that was made, so a
    // test needs to check just the level before it draws.
    explicit TargetTexture(Device* device) {
        if (Succeeded(device->CreateTexture(64, 64, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault,
                                            &texture))) {
            texture->GetSurfaceLevel(0, &level);
        }
    }
    // GetSurfaceLevel handed out a reference of its own, so the level and the texture are each
    // released. The target must no longer be set on the device if this is to free them.
    ~TargetTexture() {
        if (level) {
            level->Release();
        }
        if (texture) {
            texture->Release();
        }
    }
};

// Holds a reference to whatever colour target 0 is when it is constructed. It must therefore be
// made before SetRenderTarget replaces the back buffer, and its surface is what a test sets again
// afterwards.
struct BackBuffer {
    Surface* surface = nullptr;
    explicit BackBuffer(Device* device) { device->GetRenderTarget(0, &surface); }
    ~BackBuffer() { surface->Release(); }
};

// Draws one narrow column per case within a single scene, so that a state the device failed to
// send, or failed to put back, shows up as a wrong colour in that case's column or in a later one.
TEST_F(GlDeviceTest, StatesChangedBetweenTheDrawsOfOneFrameAllTakeEffect) {
    Texture* blue = SolidTexture(device_, kBlue);
    Texture* yellow = SolidTexture(device_, kYellow);
    ASSERT_TRUE(blue && yellow);
    Device* d = device_;
    // The case "texture" has an empty undo, so the next case goes from the blue texture straight
    // to the yellow one with no untextured draw between them.
    const auto textured = [d](Texture* texture) {
        d->SetTexture(0, texture);
        d->SetTextureStageState(0, TssColorOp, TopSelectArg1);
        d->SetTextureStageState(0, TssColorArg1, TaTexture);
    };
    const auto untextured = [d] {
        // The baseline of the test: the vertex colour alone decides the pixel. It is set before
        // the first draw and again after the second texture case.
        d->SetTexture(0, nullptr);
        d->SetTextureStageState(0, TssColorOp, TopSelectArg1);
        d->SetTextureStageState(0, TssColorArg1, TaDiffuse);
    };
    struct Case {
        const char* what;
        uint32_t color; // Of the quad.
        std::function<void()> set;
        std::function<void()> undo;
        uint32_t expected; // In the quad's column.
    };
    // Each case draws one column and puts its states back for the next, all in one frame.
    const Case cases[] = {
        {"plain", kRed, [] {}, [] {}, kRed},
        {"alpha blending", 0x80FFFFFF,
         [d] {
             // The source alpha 0x80 is 128/255. Colour becomes 255 * 128/255 + 0 = 128, or 0x80,
             // and alpha 128 * 128/255 + 255 * 127/255 = 191, or 0xBF.
             d->SetRenderState(RsAlphaBlendEnable, 1);
             d->SetRenderState(RsSrcBlend, BlendSrcAlpha);
             d->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
         },
         // Half of white over black; alpha blends too: half of half plus half of opaque.
         [d] { d->SetRenderState(RsAlphaBlendEnable, 0); }, 0xBF808080},
        {"blending off again", kGreen, [] {}, [] {}, kGreen},
        {"red written only", kWhite, [d] { d->SetRenderState(RsColorWriteEnable, 0x1 | 0x8); },
         [d] { d->SetRenderState(RsColorWriteEnable, 0xF); }, kRed},
        {"clockwise culled", kWhite, [d] { d->SetRenderState(RsCullMode, CullCw); },
         [d] { d->SetRenderState(RsCullMode, CullNone); }, kBlack},
        {"texture", kWhite, [&] { textured(blue); }, [] {}, kBlue},
        {"another texture", kWhite, [&] { textured(yellow); }, untextured, kYellow},
        {"texture factor", kWhite,
         [d] {
             // The undo puts back only the argument and leaves the factor set, so the following
             // untextured draws must not be affected by it.
             d->SetRenderState(RsTextureFactor, 0xFFFF00FF);
             d->SetTextureStageState(0, TssColorArg1, TaTFactor);
         },
         [d] { d->SetTextureStageState(0, TssColorArg1, TaDiffuse); }, 0xFFFF00FF},
        {"another texture factor", kWhite,
         [d] {
             // Differs from the case before in the value of the factor alone. A factor that was
             // not sent again would leave this column at 0xFFFF00FF.
             d->SetRenderState(RsTextureFactor, 0xFF00FFFF);
             d->SetTextureStageState(0, TssColorArg1, TaTFactor);
         },
         [d] { d->SetTextureStageState(0, TssColorArg1, TaDiffuse); }, 0xFF00FFFF},
        {"scissored away", kWhite,
         [d] {
             // Covers just the first column, x from 0 to 4. This is case 9, drawn at x 36 to 40,
             // so the scissor rejects its whole quad and the cleared black stays.
             const Rect elsewhere{0, 0, 4, 4};
             d->SetScissorRect(&elsewhere);
             d->SetRenderState(RsScissorTestEnable, 1);
         },
         [d] { d->SetRenderState(RsScissorTestEnable, 0); }, kBlack},
        {"depth test never", kWhite, [d] { d->SetRenderState(RsZFunc, CmpNever); },
         [d] { d->SetRenderState(RsZFunc, CmpLessEqual); }, kBlack},
        {"stencil test never", kWhite,
         [d] {
             d->SetRenderState(RsStencilEnable, 1);
             // Never passes whatever the stencil buffer holds, so the result doesn't depend on the
             // value it was cleared to.
             d->SetRenderState(RsStencilFunc, CmpNever);
         },
         [d] { d->SetRenderState(RsStencilEnable, 0); }, kBlack},
        {"alpha test", 0x40FFFFFF,
         [d] {
             d->SetRenderState(RsAlphaTestEnable, 1);
             d->SetRenderState(RsAlphaFunc, CmpGreater);
             // The quad's alpha 0x40 is not greater than 0x80, so its pixels are dropped and the
             // black stays.
             d->SetRenderState(RsAlphaRef, 0x80);
         },
         [d] { d->SetRenderState(RsAlphaTestEnable, 0); }, kBlack},
        {"all back to plain", kBlue, [] {}, [] {}, kBlue},
    };
    constexpr uint32_t kColumn = 4;
    // With 14 cases the columns take 56 of the 64 pixels. A seventeenth case would run past the
    // right edge and stops the build here.
    static_assert(std::size(cases) * kColumn <= kWidth, "the columns fit the back buffer");
    // Culling starts off, so that the "clockwise culled" case is a real change and its undo
    // returns to this same value.
    device_->SetRenderState(RsCullMode, CullNone);
    device_->SetRenderState(RsLighting, 0);
    untextured();
    // Depth is cleared to the far end and stencil to 0 once for the whole frame; the columns don't
    // overlap, so no case sees depth written by another.
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer | ClearStencil, kBlack, 1.0f, 0);
    device_->BeginScene();
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].set();
        const float x = static_cast<float>(i * kColumn);
        EXPECT_EQ(DrawScreenQuad(device_, x, 0, x + kColumn, kHeight, cases[i].color), kOk)
            << cases[i].what;
        // Undone right after the draw, before the next set, so the change back is tested by the
        // next column as well.
        cases[i].undo();
    }
    device_->EndScene();
    const std::vector<uint32_t> px = Read();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const uint32_t x = static_cast<uint32_t>(i * kColumn);
        // Samples one pixel inside the column. A difference of 1 per channel is let through
        // because blending may round 127.5 or 191.25 either way.
        EXPECT_LE(ColorDistance(Pixel(px, x + 1, 32), cases[i].expected), 1)
            << std::hex << Pixel(px, x + 1, 32);
        // The top left and bottom right pixels of the column must agree, which catches a quad that
        // covers only part of its column or a neighbour that spills into it.
        EXPECT_EQ(Pixel(px, x, 0), Pixel(px, x + kColumn - 1, kHeight - 1));
    }
    // Unbound first, so that the device doesn't hold on to a texture the test is about to release.
    device_->SetTexture(0, nullptr);
    blue->Release();
    yellow->Release();
}

// A quad of transformed vertices: the unit square, placed by the world matrix.
struct ColorVertex {
    float x, y, z;
    uint32_t color;
};
// Describes the fields of ColorVertex in their memory order, 12 bytes of position and then 4 of
// colour. The two must change together, since sizeof(ColorVertex) is the stride of the draw.
constexpr uint32_t kColorFvf = FvfXyz | FvfDiffuse;

// Scales on the diagonal and moves in the last row, as Direct3D's row vectors need: with x = 16, y
// = 0 and size = 16 the corner (1, 1) lands on (32, 16). The world matrix is set anew in each
// call. The vertices are always green, so any other colour on screen came from the texture factor.
void DrawUnitSquare(Device* device, float x, float y, float size) {
    const ColorVertex square[4] = {
        {0, 0, 0.5f, kGreen}, {1, 0, 0.5f, kGreen}, {0, 1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}};
    const float world[16] = {size, 0, 0, 0, 0, size, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    device->SetTransform(TsWorld, world);
    device->SetFVF(kColorFvf);
    device->DrawPrimitiveUP(PtTriangleStrip, 2, square, sizeof(ColorVertex));
}

// Switches from one texture stage setup to another and back, changing the factor, world and view
// in between. A device that remembers sent values without regard to the program in use would draw
// the third square with the values of the first.
TEST_F(GlDeviceTest, FixedFunctionUniformsFollowTheProgramThatDraws) {
    // Pixel coordinates: x right and y down over the 64 x 64 back buffer.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Maps pixels to clip space: x = 32 gives 32 * 2/64 - 1 = 0, and y = 16 gives 16 * -2/64 + 1 =
    // 0.5. The negative y scale turns y downwards.
    const float pixels[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    device_->SetTransform(TsView, identity);
    device_->SetTransform(TsProjection, pixels);
    device_->SetRenderState(RsLighting, 0);
    device_->SetRenderState(RsCullMode, CullNone);
    device_->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    const auto byFactor = [this] { device_->SetTextureStageState(0, TssColorArg1, TaTFactor); };
    const auto byVertex = [this] { device_->SetTextureStageState(0, TssColorArg1, TaDiffuse); };
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kBlack, 1.0f, 0);
    device_->BeginScene();
    device_->SetRenderState(RsTextureFactor, kRed);
    byFactor();
    DrawUnitSquare(device_, 0, 0, 16);
    byVertex(); // Another program, while the first one's uniforms change.
    DrawUnitSquare(device_, 16, 0, 16);
    // Changed while the vertex colour is still selected, so the factor isn't used by the setup in
    // force when it is set.
    device_->SetRenderState(RsTextureFactor, kBlue);
    // Moves everything 32 pixels down, so the square drawn at (32, 0) must appear at (32, 32).
    const float farther[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 32, 0, 1};
    device_->SetTransform(TsView, farther);
    byFactor(); // The first program again: the new factor, world and view.
    DrawUnitSquare(device_, 32, 0, 16);
    device_->EndScene();
    const std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 16, 16, kRed);
    ExpectRect(px, 16, 0, 32, 16, kGreen);
    ExpectRect(px, 32, 32, 48, 48, kBlue);
    // This strip includes the place where the third square would land if the old view were still
    // in force.
    ExpectRect(px, 32, 0, 48, 32, kBlack);
}

// Makes, uses and releases two buffers, two textures and two targets in turn. If the device took a
// new object for the one just released, the second of a pair would show the first one's colour or
// nothing.
TEST_F(GlDeviceTest, ObjectsMadeAfterOthersWentDrawWithTheirOwnContents) {
    // GL hands the names of deleted objects out again; each new object must still be used.
    device_->SetRenderState(RsLighting, 0);
    device_->SetRenderState(RsCullMode, CullNone);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kBlack, 1.0f, 0);
    device_->BeginScene();
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first buffer" : "buffer made after the first went");
        const uint32_t color = round == 0 ? kRed : kGreen;
        const auto quad =
            testing_support::ScreenQuad(0, 16.0f * round, 16, 16.0f * round + 16, color);
        VertexBuffer* buffer = nullptr;
        void* data = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(sizeof(quad), UsageWriteOnly,
                                              testing_support::kScreenVertexFvf, PoolManaged,
                                              &buffer),
                  kOk);
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, quad.data(), sizeof(quad));
        buffer->Unlock();
        device_->SetFVF(testing_support::kScreenVertexFvf);
        device_->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        EXPECT_EQ(device_->DrawPrimitive(PtTriangleStrip, 0, 2), kOk);
        // The stream is cleared before the release so that the device keeps no hold on the buffer
        // when the next round creates another.
        device_->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();
    }
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first texture" : "texture made after the first went");
        Texture* texture = SolidTexture(device_, round == 0 ? kBlue : kYellow);
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, TssColorOp, TopSelectArg1);
        device_->SetTextureStageState(0, TssColorArg1, TaTexture);
        const float y = 16.0f * round;
        EXPECT_EQ(DrawScreenQuad(device_, 16, y, 32, y + 16, kWhite), kOk);
        // As with the buffers, the binding goes first, so the next texture is made after this one
        // is gone.
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
    device_->EndScene();
    // Back to the vertex colour, which the quads drawn into the targets rely on now that no
    // texture is bound.
    device_->SetTextureStageState(0, TssColorArg1, TaDiffuse);
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first target" : "target made after the first went");
        // Declared before the target and so destroyed after it. It also has to read colour target
        // 0 before the target is set below.
        BackBuffer back(device_);
        TargetTexture target(device_);
        ASSERT_TRUE(target.level);
        device_->SetRenderTarget(0, target.level);
        device_->Clear(0, nullptr, ClearTarget, kBlue, 1.0f, 0);
        device_->BeginScene();
        DrawScreenQuad(device_, 0, 0, 32, 32, round == 0 ? kRed : kGreen);
        device_->EndScene();
        const std::vector<uint32_t> inTarget = Read(target.level);
        ExpectRect(inTarget, 0, 0, 32, 32, round == 0 ? kRed : kGreen);
        ExpectRect(inTarget, 32, 0, 64, 64, kBlue);
        // The back buffer returns before the target's destructor runs at the end of the round, so
        // the surface is no longer in use when it is released.
        device_->SetRenderTarget(0, back.surface);
    }
    // Read after both target rounds, so this also checks that drawing into the targets left the
    // back buffer's pixels alone.
    const std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 16, 16, kRed);
    ExpectRect(px, 0, 16, 16, 32, kGreen);
    ExpectRect(px, 16, 0, 32, 16, kBlue);
    ExpectRect(px, 16, 16, 32, 32, kYellow);
    ExpectRect(px, 32, 0, 64, 64, kBlack);
}

TEST_F(GlDeviceTest, BackBufferAndTargetsShareTheAutomaticDepthBuffer) {
    BackBuffer back(device_);
    TargetTexture target(device_);
    ASSERT_TRUE(target.level);
    device_->SetRenderState(RsLighting, 0);
    // Near on the left half of the back buffer.
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kBlack, 1.0f, 0);
    device_->BeginScene();
    DrawScreenQuad(device_, 0, 0, 32, 64, kWhite, 0.25f);
    device_->EndScene();
    // The target is drawn behind what the back buffer's drawing left in the depth buffer, and
    // leaves its own depth on the right.
    device_->SetRenderTarget(0, target.level);
    // Clears colour only. Clearing depth here would wipe the 0.25 that the next quad has to fail
    // against.
    device_->Clear(0, nullptr, ClearTarget, kBlue, 1.0f, 0);
    device_->BeginScene();
    // At 0.5 it fails against 0.25 on the left and passes against 1.0 on the right, where it
    // writes 0.5.
    DrawScreenQuad(device_, 0, 0, 64, 64, kRed, 0.5f);
    device_->EndScene();
    const std::vector<uint32_t> inTarget = Read(target.level);
    ExpectRect(inTarget, 0, 0, 32, 64, kBlue);
    ExpectRect(inTarget, 32, 0, 64, 64, kRed);
    // Back on the back buffer: the depth the target's drawing left holds here too.
    device_->SetRenderTarget(0, back.surface);
    device_->BeginScene();
    DrawScreenQuad(device_, 0, 0, 64, 64, kGreen, 0.75f); // Behind everything.
    DrawScreenQuad(device_, 0, 0, 64, 64, kYellow, 0.4f); // Behind the left half only.
    device_->EndScene();
    const std::vector<uint32_t> px = Read();
    // The left stays white because 0.75 and 0.4 both lie behind 0.25. On the right 0.75 fails
    // against 0.5 and 0.4 passes, which gives yellow.
    ExpectRect(px, 0, 0, 32, 64, kWhite);
    ExpectRect(px, 32, 0, 64, 64, kYellow);
}

// OpenGL counts window rows from the bottom and Direct3D from the top. The red and green patches
// sit at opposite ends with different columns, so a copy or fill that turned the rows over would
// put them in the wrong place.
TEST_F(GlDeviceTest, BackBufferCopiesAndFillsKeepItsRowsInOrder) {
    BackBuffer back(device_);
    TargetTexture target(device_);
    ASSERT_TRUE(target.level);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kBlack, 1.0f, 0);
    const Rect topLeft{0, 0, 32, 16};
    ASSERT_EQ(device_->ColorFill(back.surface, &topLeft, kRed), kOk);
    device_->BeginScene();
    DrawScreenQuad(device_, 32, 48, 64, 64, kGreen); // Bottom right.
    device_->EndScene();
    // The whole back buffer into the target, as a post-processing pass takes the frame.
    ASSERT_EQ(device_->StretchRect(back.surface, nullptr, target.level, nullptr, TexfPoint), kOk);
    const std::vector<uint32_t> copy = Read(target.level);
    ExpectRect(copy, 0, 0, 32, 16, kRed);
    ExpectRect(copy, 32, 48, 64, 64, kGreen);
    ExpectRect(copy, 0, 16, 64, 48, kBlack);
    // The target's top half back into the back buffer's bottom half.
    const Rect top{0, 0, 64, 32};
    // The same size as the source, so rows 0 to 32 move to 32 to 64 unscaled and the red of rows 0
    // to 16 lands on 32 to 48.
    const Rect bottom{0, 32, 64, 64};
    ASSERT_EQ(device_->StretchRect(target.level, &top, back.surface, &bottom, TexfPoint), kOk);
    const std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 32, 16, kRed);
    ExpectRect(px, 0, 32, 32, 48, kRed);
    // The green quad was here at the bottom right; the copied half is black in these columns and
    // must have replaced it.
    ExpectRect(px, 32, 32, 64, 64, kBlack);
    ExpectRect(px, 0, 16, 64, 32, kBlack);
}

// Changes the depth surface in the middle of a scene. What was drawn before the change has to stay
// in the frame, and what follows has to be tested against the new surface.
TEST_F(GlDeviceTest, FrameKeepsItsPixelsWhenTheBackBufferGetsADepthBufferOfItsOwn) {
    Surface* depth = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(64, 64, FmtD24S8, 0, 0, false, &depth), kOk);
    Surface* autoDepth = nullptr;
    // Takes a reference to the automatic depth buffer while it is still set, so it can be put back
    // for the second frame.
    device_->GetDepthStencilSurface(&autoDepth);
    device_->SetRenderState(RsLighting, 0);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kRed, 1.0f, 0);
    device_->BeginScene();
    DrawScreenQuad(device_, 0, 0, 32, 32, kGreen);
    device_->SetDepthStencilSurface(depth);
    // The clear colour 0 isn't used, as only depth is cleared. The frame's colours must come
    // through this untouched.
    device_->Clear(0, nullptr, ClearZBuffer, 0, 0.5f, 0);
    DrawScreenQuad(device_, 32, 32, 64, 64, kBlue, 0.25f);  // In front of 0.5.
    DrawScreenQuad(device_, 32, 0, 64, 32, kYellow, 0.75f); // Behind it.
    device_->EndScene();
    std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 32, 32, kGreen);
    ExpectRect(px, 32, 32, 64, 64, kBlue);
    // Still the cleared red: 0.75 fails against the 0.5 of the new surface, while against the 1.0
    // in the automatic one it would have passed and shown yellow.
    ExpectRect(px, 32, 0, 64, 32, kRed);
    ExpectRect(px, 0, 32, 32, 64, kRed);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    // Later frames draw as well, with the automatic depth buffer again.
    device_->SetDepthStencilSurface(autoDepth);
    // Clears depth as well, so the values the first frame left in the automatic buffer don't
    // count.
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kBlack, 1.0f, 0);
    device_->BeginScene();
    DrawScreenQuad(device_, 16, 16, 48, 48, kWhite, 0.5f);
    // Covers the whole back buffer behind the white square, so white survives in the middle only
    // if depth testing works with the restored buffer.
    DrawScreenQuad(device_, 0, 0, 64, 64, kRed, 0.75f);
    device_->EndScene();
    px = Read();
    ExpectRect(px, 16, 16, 48, 48, kWhite);
    ExpectRect(px, 0, 0, 64, 16, kRed);
    // Gives back the references from GetDepthStencilSurface and CreateDepthStencilSurface. The
    // surface made here is no longer set by now.
    autoDepth->Release();
    depth->Release();
}

} // namespace
