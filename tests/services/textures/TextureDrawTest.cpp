/*
 * Draws textures loaded from a package on an OpenGL device and compares single pixels with the
 * picture they were made from. The test packs one four-quadrant picture as TGA and as DXT1, loads
 * each through PackTexture, and passes the texture to DrawAndCheck. That helper draws a quad over
 * part of the back buffer, copies the buffer to system memory and reads pixels inside and outside
 * the quad.
 */
#include "services/textures/TextureLoader.h"
#include "services/textures/TextureStore.h"

#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "platform/gfx/Direct3D.h"
#include "services/storage/ResourcePack.h"
#include "support/DeviceFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace gfx = platform::gfx;
using tools::ArgbImage;

// The field order must match the vertex format set below: position with rhw, then one texture
// coordinate pair. The struct's size is passed as the vertex stride.
struct QuadVertex {
    float x, y, z, rhw;
    float u, v;
};

// Draws the texture as a quad over pixels 0..31 and checks its four quadrants.
void DrawAndCheck(gfx::Device* device, gfx::Texture* texture) {
    device->Clear(0, nullptr, gfx::ClearTarget, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, texture);
    // Point sampling keeps texels unblended, so exact colours can be expected. Each of the 8
    // texels covers 4 of the 32 pixels.
    device->SetSamplerState(0, gfx::SampMinFilter, gfx::TexfPoint);
    device->SetSamplerState(0, gfx::SampMagFilter, gfx::TexfPoint);
    // Takes the texture colour alone, as the vertices carry no colour to combine with it.
    device->SetTextureStageState(0, gfx::TssColorOp, gfx::TopSelectArg1);
    device->SetTextureStageState(0, gfx::TssColorArg1, gfx::TaTexture);
    device->SetRenderState(gfx::RsZEnable, 0);
    device->SetRenderState(gfx::RsCullMode, gfx::CullNone);
    device->SetFVF(gfx::FvfXyzRhw | gfx::FvfTex1);
    // Covers pixels 0..31 in both directions (pixel centres on integers).
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
                                {31.5f, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
                                {31.5f, 31.5f, 0.0f, 1.0f, 1.0f, 1.0f},
                                {-0.5f, 31.5f, 0.0f, 1.0f, 0.0f, 1.0f}};
    ASSERT_EQ(device->DrawPrimitiveUP(gfx::PtTriangleFan, 2, quad, sizeof(QuadVertex)),
              platform::kOk);
    device->EndScene();

    gfx::Surface* backBuffer = nullptr;
    gfx::Surface* copy = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, gfx::BackBufferMono, &backBuffer), platform::kOk);
    // The copy must have the back buffer's size and format for GetRenderTargetData to accept it,
    // so it follows the 64x64 FmtX8R8G8B8 given to the fixture.
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(64, 64, gfx::FmtX8R8G8B8, gfx::PoolSystemMem, &copy),
        platform::kOk);
    ASSERT_EQ(device->GetRenderTargetData(backBuffer, copy), platform::kOk);
    gfx::LockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, gfx::LockReadOnly), platform::kOk);
    auto pixel = [&locked](int x, int y) {
        // Rows are stepped by pitch, which may exceed 4 bytes times the width. The unused top byte
        // is masked off because its value is not defined.
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + locked.pitch * y;
        uint32_t value = 0;
        std::memcpy(&value, row + 4 * x, 4);
        return value & 0x00FFFFFFu;
    };
    // Pixel 2 lies at 2.5/32 of the quad, which is texel 0, and pixel 29 at 29.5/32, which is
    // texel 7.
    EXPECT_EQ(pixel(2, 2), 0xFF0000u);   // top-left texels: red
    EXPECT_EQ(pixel(29, 2), 0x0000FFu);  // top-right: blue
    EXPECT_EQ(pixel(29, 29), 0x00FF00u); // bottom-right: green
    EXPECT_EQ(pixel(2, 29), 0xFF0000u);
    EXPECT_EQ(pixel(40, 40), 0x000000u); // outside the quad: the clear colour
    copy->UnlockRect();
    copy->Release();
    backBuffer->Release();
}

// A texture from a package entry drawn on the OpenGL device as a screen quad, read back pixel
// by pixel.
class TextureDrawTest : public testing_support::GlDeviceFixture {
protected:
    TextureDrawTest() : GlDeviceFixture({64, 64, false, gfx::FmtX8R8G8B8}) {}
    void TearDown() override {
        // The store outlives the test, so its names are cleared before the fixture's own teardown.
        TextureStore::Instance().Clear();
        GlDeviceFixture::TearDown();
    }
};

TEST_F(TextureDrawTest, PackageTextureDrawsOnTheGlDevice) {
    gfx::Device* device = device_;
    // Left half red; right half blue above, green below.
    ArgbImage picture(8, 8, 0xFFFF0000u);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 4; x < 8; ++x) {
            // The colour borders fall on 4-texel blocks, so each DXT1 block holds one pure colour
            // and survives compression exactly.
            picture.At(x, y) = y < 4 ? 0xFF0000FFu : 0xFF00FF00u;
        }
    }
    testing_support::TempFolder folder;
    tools::PackageWriter writer("Scene");
    ASSERT_TRUE(writer.Add("Quads.tga", tools::WriteTga(picture, 24)));
    ASSERT_TRUE(writer.Add("Quads.dds", tools::WriteDds(picture, tools::DdsFormat::kDxt1, true)));
    ASSERT_TRUE(writer.WriteFile(folder.Native("Scene.rsp")));
    ResourcePack pack;
    ASSERT_TRUE(pack.Open((folder.Windows() + "Scene.rsp").c_str()));
    for (const char* entry : {"Quads.tga", "Quads.dds"}) {
        SCOPED_TRACE(entry);
        // The holder lives for one pass of the loop, so the texture is given up before the device
        // goes.
        TextureHolder texture = PackTexture(&pack).Load(entry, device);
        ASSERT_TRUE(texture);
        DrawAndCheck(device, texture.GetResource());
    }
}

} // namespace
