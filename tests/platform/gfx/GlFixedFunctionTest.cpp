/*
 * Checks the fixed-function pipeline by working out on the CPU the colour or position that the
 * transform, lighting, fog and texture stage rules predict, then comparing it with the pixels read
 * back. Expected colours are built as floats in 0..1 and turned into bytes by ToByte, and computed
 * colours are compared with a tolerance of 1 per comparison to absorb rounding. The point,
 * specular and spot light tests share DrawLit, which draws one square with a given light and
 * returns the pixels. Lights are evaluated at the vertices, and several expected values depend on
 * that.
 */
#include "GlFixture.h"

#include "platform/gfx/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;
using namespace platform::gfx;

namespace {

// Position followed by normal, in the order and size that FvfXyz | FvfNormal describes. The draw
// passes the struct's size as its stride, so a new field would need a matching flag.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};
struct ColorVertex {
    float x, y, z;
    uint32_t color;
};

uint32_t ToByte(float v) {
    // Clamping comes before scaling, so sums above 1 saturate at 255 as they do in the target.
    // Halves round up: 0.5 becomes 127.5 and then 128.
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

uint32_t Argb(float a, float r, float g, float b) {
    return ColorArgb(ToByte(a), ToByte(r), ToByte(g), ToByte(b));
}

float Channel(uint32_t color, int shift) {
    // The shift picks the channel of an ARGB value: 24 for alpha, 16 for red, 8 for green and 0
    // for blue. The result is in 0..1.
    return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

TEST_F(GlDeviceTest, DirectionalLightFollowsTheFixedFunctionFormula) {
    // A full-screen square facing the viewer, lit from the side at N.L = 0.6.
    const LitVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1},
                               {1, 1, 0.5f, 0, 0, -1},
                               {-1, -1, 0.5f, 0, 0, -1},
                               {1, -1, 0.5f, 0, 0, -1}};
    Material material;
    material.diffuse = {0.5f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.emissive = {0.0f, 0.0f, 0.1f, 0.0f};
    Light light;
    light.type = LightDirectional;
    light.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.ambient = {0.1f, 0.1f, 0.1f, 0.0f};
    // The direction is the way the light travels and has length 1 (0.64 + 0.36). Reversed and
    // dotted with the normal (0, 0, -1) it gives 0.6.
    light.direction = {0.8f, 0.0f, 0.6f};
    light.range = 1000.0f;
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(FvfXyz | FvfNormal);
    device_->SetRenderState(RsCullMode, CullNone);
    // Each channel is 0x20, or 32, which is the global ambient term of 32/255 used below.
    device_->SetRenderState(RsAmbient, 0x00202020);
    device_->SetMaterial(&material);
    device_->SetLight(0, &light);
    device_->LightEnable(0, true);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(LitVertex)), kOk);
    device_->EndScene();

    // Each channel is emissive + ambient * (global + light ambient) + diffuse * light diffuse *
    // N.L. Red is 0 + 0.2255 + 0.5 * 1 * 0.6 = 0.5255, or 134. Blue is 0.1 + 0.2255 + 0.25 * 0.6 =
    // 0.4755, or 121.
    const float ndl = 0.6f;
    const float global = 32.0f / 255.0f;
    float r = material.emissive.r + material.ambient.r * (global + light.ambient.r) +
              material.diffuse.r * light.diffuse.r * ndl;
    float g = material.emissive.g + material.ambient.g * (global + light.ambient.g) +
              material.diffuse.g * light.diffuse.g * ndl;
    float b = material.emissive.b + material.ambient.b * (global + light.ambient.b) +
              material.diffuse.b * light.diffuse.b * ndl;
    uint32_t expected = Argb(1.0f, r, g, b);
    std::vector<uint32_t> px = Read();
    for (uint32_t y = 0; y < kHeight; y += 3) {
        for (uint32_t x = 0; x < kWidth; x += 3) {
            ASSERT_LE(ColorDistance(Pixel(px, x, y), expected), 1)
                << x << "," << y << " " << std::hex << Pixel(px, x, y) << " vs " << expected;
        }
    }

    // Turned away from the light, only emissive and ambient remain.
    light.direction = {0.0f, 0.0f, -1.0f};
    // The changed struct is handed over again. The material, the vertex format and the enabled
    // flag of light 0 carry over from the first draw.
    device_->SetLight(0, &light);
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(LitVertex));
    device_->EndScene();
    px = Read();
    // N.L is now -1 and has to be clamped to 0, or it would darken the result. The material's
    // ambient is 1, so it drops out of the sum, and the 0.1 in front of blue is the emissive part.
    uint32_t unlit = Argb(1.0f, global + 0.1f, global + 0.1f, 0.1f + global + 0.1f);
    EXPECT_LE(ColorDistance(Pixel(px, 32, 32), unlit), 1) << std::hex << Pixel(px, 32, 32);
}

TEST_F(GlDeviceTest, LinearFogAtItsStartMiddleAndEnd) {
    // Projection scales view depth by 0.1 so depths 1..9 stay in the clip volume.
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
    struct Mode {
        RenderStateType state;
        const char* name;
    };
    for (Mode mode : {Mode{RsFogVertexMode, "vertex"}, Mode{RsFogTableMode, "table"}}) {
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
        device_->SetTransform(TsProjection, projection);
        device_->SetFVF(FvfXyz | FvfDiffuse);
        device_->SetRenderState(RsLighting, 0);
        device_->SetRenderState(RsCullMode, CullNone);
        device_->SetRenderState(RsFogEnable, 1);
        device_->SetRenderState(RsFogColor, 0x000000FF);
        // Render states are 32-bit integers, so the float distances are passed as their bit
        // patterns.
        device_->SetRenderState(RsFogStart, FloatBits(1.0f));
        device_->SetRenderState(RsFogEnd, FloatBits(9.0f));
        // Both modes are switched off before one is chosen. Otherwise the vertex mode of the first
        // pass would still be active while the table mode is tested.
        device_->SetRenderState(RsFogVertexMode, FogNone);
        device_->SetRenderState(RsFogTableMode, FogNone);
        device_->SetRenderState(mode.state, FogLinear);
        device_->BeginScene();
        // Three vertical bands at depths 1, 5 and 9.
        const float depths[3] = {1.0f, 5.0f, 9.0f};
        for (int i = 0; i < 3; ++i) {
            float x0 = -1.0f + i * (2.0f / 3.0f);
            float x1 = x0 + 2.0f / 3.0f;
            float z = depths[i];
            const ColorVertex band[4] = {{x0, 1, z, 0xFFFF0000},
                                         {x1, 1, z, 0xFFFF0000},
                                         {x0, -1, z, 0xFFFF0000},
                                         {x1, -1, z, 0xFFFF0000}};
            device_->DrawPrimitiveUP(PtTriangleStrip, 2, band, sizeof(ColorVertex));
        }
        device_->EndScene();
        std::vector<uint32_t> px = Read();
        EXPECT_LE(ColorDistance(Pixel(px, 10, 32), 0xFFFF0000), 1) << mode.name;
        // Columns 10, 32 and 54 fall near the middle of the three bands, away from their edges.
        // Half fog gives half red and half blue, and alpha stays at 1 although the fog colour's
        // alpha is 0.
        EXPECT_LE(ColorDistance(Pixel(px, 32, 32), Argb(1.0f, 0.5f, 0.0f, 0.5f)), 1)
            << mode.name << std::hex << " " << Pixel(px, 32, 32);
        EXPECT_LE(ColorDistance(Pixel(px, 54, 32), 0xFF0000FF), 1) << mode.name;
    }
}

TEST_F(GlDeviceTest, TextureStageOperationsCombineTheirArguments) {
    const uint32_t texel = 0xC0804020;
    const uint32_t diffuse = 0x80FF8000;
    const uint32_t factor = 0xFF2040FF;
    Texture* texture = nullptr;
    // With a single texel, texture coordinates and filtering have no influence, and one 4-byte
    // copy fills the level.
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    LockedRect locked;
    texture->LockRect(0, &locked, nullptr, 0);
    std::memcpy(locked.bits, &texel, 4);
    texture->UnlockRect(0);

    // Both lambdas work on floats and round once at the end. For the texel and diffuse here, mul
    // gives 0x60802000.
    auto mul = [](uint32_t a, uint32_t b) {
        return Argb(Channel(a, 24) * Channel(b, 24), Channel(a, 16) * Channel(b, 16),
                    Channel(a, 8) * Channel(b, 8), Channel(a, 0) * Channel(b, 0));
    };
    // The sum saturates through Argb: red is 128 + 255 and ends at 255, while green is 64 + 128 =
    // 192.
    auto add = [](uint32_t a, uint32_t b) {
        return Argb(Channel(a, 24) + Channel(b, 24), Channel(a, 16) + Channel(b, 16),
                    Channel(a, 8) + Channel(b, 8), Channel(a, 0) + Channel(b, 0));
    };
    struct Case {
        const char* name;
        uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        uint32_t stage1Op; // TopDisable or TopModulate with the texture factor.
        uint32_t expected;
    };
    // Colour and alpha have separate operations, so "add" and "complement" select the texture's
    // alpha unchanged and their expected values splice it in. "add" therefore expects 0xC0FFC020
    // and "complement" 0xC07FBFDF.
    const Case cases[] = {
        {"modulate", TopModulate, TaTexture, TaDiffuse, TopModulate, TaTexture, TaDiffuse,
         TopDisable, mul(texel, diffuse)},
        {"select texture", TopSelectArg1, TaTexture, TaDiffuse, TopSelectArg1, TaTexture, TaDiffuse,
         TopDisable, texel},
        {"select diffuse", TopSelectArg2, TaTexture, TaDiffuse, TopSelectArg2, TaTexture, TaDiffuse,
         TopDisable, diffuse},
        {"disabled stage 0 gives the diffuse colour", TopDisable, TaTexture, TaDiffuse, TopDisable,
         TaTexture, TaDiffuse, TopDisable, diffuse},
        {"add", TopAdd, TaTexture, TaDiffuse, TopSelectArg1, TaTexture, TaDiffuse, TopDisable,
         (add(texel, diffuse) & 0x00FFFFFF) | (texel & 0xFF000000)},
        {"complement", TopSelectArg1, TaTexture | TaComplement, TaDiffuse, TopSelectArg1, TaTexture,
         TaDiffuse, TopDisable, (~texel & 0x00FFFFFF) | (texel & 0xFF000000)},
        {"stage 1 modulates the texture factor", TopSelectArg1, TaTexture, TaDiffuse, TopSelectArg1,
         TaTexture, TaDiffuse, TopModulate, mul(texel, factor)},
    };
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
        device_->SetTexture(0, texture);
        // Each stage state in use is written on every pass, because the device keeps the previous
        // case's values.
        device_->SetTextureStageState(0, TssColorOp, c.colorOp);
        device_->SetTextureStageState(0, TssColorArg1, c.colorArg1);
        device_->SetTextureStageState(0, TssColorArg2, c.colorArg2);
        device_->SetTextureStageState(0, TssAlphaOp, c.alphaOp);
        device_->SetTextureStageState(0, TssAlphaArg1, c.alphaArg1);
        device_->SetTextureStageState(0, TssAlphaArg2, c.alphaArg2);
        device_->SetTextureStageState(1, TssColorOp, c.stage1Op);
        // Stage 1 takes the output of stage 0 as its first argument. With TopDisable these
        // arguments go unused and the result of stage 0 is final.
        device_->SetTextureStageState(1, TssColorArg1, TaCurrent);
        device_->SetTextureStageState(1, TssColorArg2, TaTFactor);
        device_->SetTextureStageState(1, TssAlphaOp, c.stage1Op);
        device_->SetTextureStageState(1, TssAlphaArg1, TaCurrent);
        device_->SetTextureStageState(1, TssAlphaArg2, TaTFactor);
        device_->SetRenderState(RsTextureFactor, factor);
        device_->BeginScene();
        testing_support::DrawScreenQuad(device_, 0, 0, 64, 64, diffuse);
        device_->EndScene();
        std::vector<uint32_t> px = Read();
        EXPECT_LE(ColorDistance(Pixel(px, 5, 5), c.expected), 1)
            << c.name << std::hex << ": 0x" << Pixel(px, 5, 5) << " vs 0x" << c.expected;
        // The inputs are constant over the quad, so two distant pixels must match exactly,
        // whatever the rounding.
        EXPECT_EQ(Pixel(px, 5, 5), Pixel(px, 60, 58)) << c.name;
    }
    device_->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlDeviceTest, CpuBlendedMeshLandsWhereTheBoneMatricesPutIt) {
    // Two squares, each weighted fully to one bone by its indices: bone 0 (the world matrix)
    // moves its square up left, bone 1 its square down right. Each vertex is moved by its own
    // bone only.
    struct SkinVertex {
        float x, y, z;
        float weight;
        uint8_t indices[4];
    };
    auto square = [](SkinVertex* out, uint8_t bone) {
        const float xy[4][2] = {{-0.25f, 0.25f}, {0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, -0.25f}};
        for (int i = 0; i < 4; ++i) {
            // Just the first index names the bone. The three zeros aren't used, as a single matrix
            // affects each vertex.
            out[i] = SkinVertex{xy[i][0], xy[i][1], 0.5f, 1.0f, {bone, 0, 0, 0}};
        }
    };
    SkinVertex vertices[8];
    square(vertices, 0);
    square(vertices + 4, 1);
    // Matrices are row-major with the translation in the last row. For bone 0 the left edge moves
    // from -0.25 to -0.75, which is pixel (-0.75 + 1) * 32 = 8.
    const float bone0[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 0.5f, 0, 1};
    const float bone1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, -0.5f, 0, 1};
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    // The format declares two blend values after the position, the last of them packed as four
    // byte indices. That matches the one float and four bytes in SkinVertex.
    device_->SetFVF(FvfXyzB2 | FvfLastBetaUByte4);
    device_->SetRenderState(RsLighting, 0);
    device_->SetRenderState(RsCullMode, CullNone);
    // With no weights taken from the vertex, the first indexed matrix gets the full weight of 1.
    // The vertices still store a weight, since the format has a slot for it.
    device_->SetRenderState(RsVertexBlend, Vbf0Weights);
    device_->SetRenderState(RsIndexedVertexBlendEnable, 1);
    device_->SetTransform(TsWorldMatrix(0), bone0);
    device_->SetTransform(TsWorldMatrix(1), bone1);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(PtTriangleList, 0, 8, 4, indices, FmtIndex16,
                                              vertices, sizeof(SkinVertex)),
              kOk);
    device_->EndScene();
    std::vector<uint32_t> px = Read();
    // Square 0 covers clip x -0.75..-0.25, y 0.25..0.75: pixels x 8..24, y 8..24.
    ExpectRect(px, 9, 9, 23, 23, 0xFFFFFFFF);
    // Square 1 covers clip x 0.25..0.75, y -0.75..-0.25: pixels x 40..56, y 40..56.
    ExpectRect(px, 41, 41, 55, 55, 0xFFFFFFFF);
    // Without the bone translations both squares would cover exactly this area, pixels 24 to 40
    // each way, so black here shows that both were moved.
    ExpectRect(px, 24, 24, 40, 40, 0xFF000000);
    ExpectRect(px, 40, 0, 64, 38, 0xFF000000);
}

} // namespace

namespace {

// The same layout as LitVertex under another name: unnamed namespaces in one source file are a
// single namespace, so the name can't be defined twice.
struct LitVertex2 {
    float x, y, z;
    float nx, ny, nz;
};

void ExpectRectNear(const std::vector<uint32_t>& px, uint32_t expected) {
    for (uint32_t y = 4; y < 60; y += 8) {
        for (uint32_t x = 4; x < 60; x += 8) {
            // Samples 49 pixels, at 4, 12, up to 52 each way, and indexes px directly, so the
            // image must be 64 pixels wide. A failed ASSERT leaves this helper but not the calling
            // test.
            ASSERT_LE(ColorDistance(px[y * 64 + x], expected), 1)
                << std::hex << px[y * 64 + x] << " vs " << expected;
        }
    }
}

// A full-screen square at depth 0.5 facing the viewer, drawn with the given light.
std::vector<uint32_t> DrawLit(GlDeviceTest* test, Device* device, const Light& light,
                              bool specular) {
    const LitVertex2 quad[4] = {{-1, 1, 0.5f, 0, 0, -1},
                                {1, 1, 0.5f, 0, 0, -1},
                                {-1, -1, 0.5f, 0, 0, -1},
                                {1, -1, 0.5f, 0, 0, -1}};
    Material material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {0.0f, 0.5f, 0.0f, 1.0f};
    material.power = 8.0f;
    device->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device->SetFVF(FvfXyz | FvfNormal);
    device->SetRenderState(RsCullMode, CullNone);
    // Written in both directions, because one test calls this with specular off and then on, and
    // the state would otherwise persist.
    device->SetRenderState(RsSpecularEnable, specular ? 1 : 0);
    // With the local viewer off, the direction to the eye is the same for all vertices, so under a
    // directional light the four corners get equal highlights.
    device->SetRenderState(RsLocalViewer, 0);
    device->SetMaterial(&material);
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    device->BeginScene();
    device->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(LitVertex2));
    device->EndScene();
    return test->ReadBack();
}

TEST_F(GlDeviceTest, PointLightIsAttenuatedAndLimitedByItsRange) {
    Light light;
    light.type = LightPoint;
    light.diffuse = {0.0f, 0.0f, 1.0f, 1.0f};
    light.position = {0.0f, 0.0f, -0.5f};
    light.range = 100.0f;
    light.attenuation1 = 1.0f; // 1 / distance
    light.attenuation0 = 1.0f;
    std::vector<uint32_t> px = DrawLit(this, device_, light, false);
    // Lighting is per vertex: every corner (+-1, +-1, 0.5) is sqrt(3) from the light, at
    // N.L = 1 / sqrt(3), attenuated by 1 / (1 + sqrt(3)); the square is one colour.
    const float dist = std::sqrt(3.0f);
    // The value is 0.577 * 0.366 = 0.211, or 54 in blue. Both attenuation0 and attenuation1 are 1,
    // hence the divisor 1 + distance.
    const uint32_t expected = Argb(1.0f, 0.0f, 0.0f, (1.0f / dist) / (1.0f + dist));
    ExpectRectNear(px, expected);
    light.range = 1.5f; // Nothing of the square's corners is in range.
    px = DrawLit(this, device_, light, false);
    // The centre of the square is just 1 unit from the light and so within range, but it stays
    // black because its colour is interpolated from the four unlit corners.
    EXPECT_EQ(Pixel(px, 32, 32), 0xFF000000u);
}

TEST_F(GlDeviceTest, SpecularIsAddedOnlyWhenEnabled) {
    Light light;
    light.type = LightDirectional;
    light.diffuse = {0.25f, 0.0f, 0.0f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = {0.0f, 0.0f, 1.0f}; // Straight at the square; the half vector is its normal.
    light.range = 1000.0f;
    std::vector<uint32_t> off = DrawLit(this, device_, light, false);
    std::vector<uint32_t> on = DrawLit(this, device_, light, true);
    // N.L is 1, so diffuse gives 0.25 red. With the half vector on the normal the highlight is 1
    // to the power 8, still 1, so turning specular on adds the material's 0.5 green and nothing
    // else.
    EXPECT_LE(ColorDistance(Pixel(off, 20, 20), Argb(1.0f, 0.25f, 0.0f, 0.0f)), 1);
    EXPECT_LE(ColorDistance(Pixel(on, 20, 20), Argb(1.0f, 0.25f, 0.5f, 0.0f)), 1)
        << std::hex << Pixel(on, 20, 20);
}

} // namespace

namespace {

TEST_F(GlDeviceTest, SpotLightLightsOnlyInsideItsCone) {
    Light light;
    light.type = LightSpot;
    light.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    light.position = {0.0f, 0.0f, -0.5f};
    light.direction = {0.0f, 0.0f, 1.0f};
    light.range = 100.0f;
    // A constant attenuation of 1 removes any loss with distance, so a corner inside the cone gets
    // N.L = 1 / sqrt(3), or 147 in green.
    light.attenuation0 = 1.0f;
    light.falloff = 1.0f;
    // The corners are 54.7 degrees off the spot's axis.
    const float dist = std::sqrt(3.0f);
    const uint32_t full = Argb(1.0f, 0.0f, (1.0f / dist), 0.0f);
    struct Case {
        float theta, phi;
        uint32_t expected;
    };
    // Theta and phi are full angles in radians, and the corners are 0.955 off the axis. Half of
    // 2.5 is 1.25, so they lie in the inner cone. Half of 1.0 is 0.5, so they lie outside the
    // outer one. Neither case reaches the falloff zone between the cones.
    const Case cases[] = {{2.5f, 2.8f, full}, {0.5f, 1.0f, 0xFF000000u}};
    for (const Case& c : cases) {
        light.theta = c.theta;
        light.phi = c.phi;
        std::vector<uint32_t> px = DrawLit(this, device_, light, false);
        // In the narrow case the middle of the square lies inside the cone, yet black is expected
        // there too, since just the corners are lit and the rest is interpolated.
        ExpectRectNear(px, c.expected);
    }
}

} // namespace
