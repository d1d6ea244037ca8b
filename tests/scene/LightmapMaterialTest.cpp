/*
 * Checks the light parameters, the half-size dispatch pass and the light materials against a null
 * device that records draws, clears and render states. The plain tests at the start need no
 * device; two of the later fixtures extend LightmapNullTest with a prepared material. A render
 * test follows one path: load or wrap, fit to a box, Begin, the passes, End, then a look at the
 * recorded draws and the bound targets. The target pools are singletons shared by the tests, so
 * they must give up their surfaces before a device goes away. RecordingMaterial plays the wrapped
 * material and counts the calls that reach it.
 */
#include "models/FishAttributes.h"
#include "platform/base/Random.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/NullDevice.h"
#include "scene/FakeTextureLoader.h"
#include "scene/LayeredMaterial.h"
#include "scene/LightParams.h"
#include "scene/LightmapDispatchPass.h"
#include "scene/LightmapMaterial.h"
#include "scene/LayerTargets.h"
#include "scene/LightmapTargets.h"
#include "scene/MultiTexture4Material.h"
#include "scene/PostProcessSupport.h"
#include "scene/QuadLightmapMaterial.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
using scenetest::FakeLoader;

constexpr float kPi = 3.14159265f;

// The five floats sit at offsets 32, 36, 40, 44 and 52; offset 48 is not written here. The values
// all differ, so two swapped offsets fail, and since they are only copied they can be compared
// exactly.
TEST(LightParams, CopiedFromTheirOffsetsOfTheAttributeBlock) {
    FishAttributes attributes;
    attributes.SetFloat(32, 1.5f);  // light value
    attributes.SetFloat(36, 0.9f);  // high pulse
    attributes.SetFloat(40, 0.2f);  // low pulse
    attributes.SetFloat(44, 3.0f);  // pulse frequency
    attributes.SetFloat(52, 0.25f); // shift rate
    const auto check = [](const LightParams& p) {
        EXPECT_EQ(p.lightValue, 1.5f);
        EXPECT_EQ(p.highPulse, 0.9f);
        EXPECT_EQ(p.lowPulse, 0.2f);
        EXPECT_EQ(p.pulseFrequency, 3.0f);
        EXPECT_EQ(p.shiftRate, 0.25f);
    };
    LightmapMaterial single;
    single.SetLightParams(attributes);
    check(single.GetLightParams());
    QuadLightmapMaterial quad;
    quad.SetLightParams(attributes);
    check(quad.GetLightParams());
    EXPECT_EQ(quad.Dispatch().shiftRate, 0.25f) << "the dispatch pass scrolls at the same rate";
}

TEST(LightParams, PulseRunsBetweenItsLevelsAndShiftWrapsOncePerPeriod) {
    LightParams p;
    p.lowPulse = 0.2f;
    p.highPulse = 1.0f;
    p.pulseFrequency = 2.0f;
    p.shiftRate = 0.25f;
    struct Case {
        double t;
        float phase;
        float pulse;
    };
    // The pulse is the middle of the two levels plus half their distance times sin(frequency x t +
    // phase). With levels 0.2 and 1.0 that is 0.6 + 0.4 x sin(2t + phase): t = pi/4 gives a sine
    // of 1 and so 1.0, t = 3pi/4 gives -1 and so 0.2. The last case has 2 x 10 - 20 = 0, which
    // lands on the middle again.
    for (const Case& c :
         {Case{0.0, 0.0f, 0.6f}, Case{kPi / 4, 0.0f, 1.0f}, Case{3 * kPi / 4, 0.0f, 0.2f},
          Case{0.0, kPi / 2, 1.0f}, Case{10.0, -20.0f, 0.6f + 0.4f * std::sin(0.0f)}}) {
        EXPECT_NEAR(p.Pulse(c.t, c.phase), c.pulse, 1e-4) << c.t << " " << c.phase;
    }
    // Equal levels leave no swing, so the sine drops out and the result can be compared exactly at
    // each time.
    LightParams flat = p;
    flat.highPulse = flat.lowPulse = 0.7f;
    for (double t = 0.0; t < 5.0; t += 0.37) {
        EXPECT_EQ(flat.Pulse(t, 1.0f), 0.7f);
        const float pulse = p.Pulse(t, 1.0f);
        // The small margin allows for float rounding at the crests of the sine. The shift below
        // gets none: it has to lie from 0 up to, but not including, 1.
        EXPECT_GE(pulse, 0.2f - 1e-6f);
        EXPECT_LE(pulse, 1.0f + 1e-6f);
        const float shift = p.Shift(t, 0.1f);
        EXPECT_GE(shift, 0.0f);
        EXPECT_LT(shift, 1.0f);
        EXPECT_NEAR(p.Shift(t + 4.0, 0.1f), shift, 1e-5) << "one period is 1 / 0.25 s";
    }
    // The shift is the fraction of t x rate + phase: 2 x 0.25 + 0.1 = 0.6, 3 x 0.25 + 0.1 = 0.85,
    // and 4 x 0.25 + 0.1 = 1.1 wraps to 0.1.
    EXPECT_NEAR(p.Shift(0.0, 0.1f), 0.1f, 1e-6);
    EXPECT_NEAR(p.Shift(2.0, 0.1f), 0.6f, 1e-6);
    EXPECT_NEAR(p.Shift(3.0, 0.1f), 0.85f, 1e-6);
    EXPECT_NEAR(p.Shift(4.0, 0.1f), 0.1f, 1e-5) << "wrapped";
    // ShiftAt takes time, rate and phase directly: 1 x 0.5 + 2.75 = 3.25, of which 0.25 is left.
    EXPECT_NEAR(LightParams::ShiftAt(1.0, 0.5f, 2.75f), 0.25f, 1e-6) << "the phase wraps too";

    // A fixed seed makes the fifty draws the same in each run, so a failure can be repeated. A
    // phase is an angle from 0 to one full turn, with a margin for rounding at the top.
    platform::Srand(7);
    for (int i = 0; i < 50; ++i) {
        const float phase = DrawLightPhase();
        EXPECT_GE(phase, 0.0f);
        EXPECT_LE(phase, 2.0f * kPi + 1e-4f);
    }
}

TEST(LightParams, TextureNamesBesideTheDiffuseTexture) {
    struct Case {
        const char* texture;
        const char* lightMap2;
        const char* normalMap;
    };
    // Both names depend on the "-d." in the diffuse name; without it they come back empty. The
    // light map ends in .tga and the normal map in .dds whatever the diffuse texture ends in:
    // fish-d.dds gives fish-L2.tga and fish-b.dds.
    for (const Case& c : {
             Case{"KV10003-d.tga", "KV10003-L2.tga", "KV10003-b.dds"},
             Case{"fish-d.dds", "fish-L2.tga", "fish-b.dds"},
             Case{"a.b-d.tga", "a.b-L2.tga", "a.dds"}, // the normal map is cut at the first dot
             Case{"fish-D.tga", "", ""},               // "-d." is case-sensitive
             Case{"rock.tga", "", ""},
             Case{"", "", ""},
         }) {
        EXPECT_EQ(LightMapName(c.texture, 2), c.lightMap2) << c.texture;
        EXPECT_EQ(LayeredMaterial::NormalMapName(c.texture), c.normalMap) << c.texture;
    }
    // The number passed in goes straight into the suffix: 1 gives -L1 and 3 gives -L3.
    EXPECT_EQ(LightMapName("fish-d.tga", 1), "fish-L1.tga");
    EXPECT_EQ(LightMapName("fish-d.tga", 3), "fish-L3.tga");
}

// The null device (320 x 240) with the listeners of device memory and the installation's
// effects.
class LightmapNullTest : public testing_support::NullDeviceFixture {
protected:
    LightmapNullTest() {
        // The three target pools are created before Start, so they already exist when the
        // listening device is brought up at 320 x 240.
        DispatchTargets::Instance();
        BlurredTargets::Instance();
        LayerTargets::Instance();
        listened_.Start(device_, 320, 240);
    }
    // Stop runs here, before the base fixture is destroyed, so the device is still there for the
    // listeners.
    ~LightmapNullTest() override { listened_.Stop(); }

    // GetRenderTarget hands out a counted reference, which is released at once: the returned
    // pointer is for comparing only and keeps nothing alive. Null means that no target is bound at
    // that index or that the call failed.
    Surface* BoundTarget(uint32_t index) {
        Surface* surface = nullptr;
        if (Failed(device_->GetRenderTarget(index, &surface))) {
            return nullptr;
        }
        surface->Release();
        return surface;
    }
    static Surface* Dispatch(int i) { return DispatchTargets::Instance().Target(i)->GetSurface(); }

    static BaseTexture* TextureOf(fx::Effect* effect, const char* name) {
        BaseTexture* texture = nullptr;
        effect->GetTexture(name, texture);
        return texture;
    }

    // A box over the middle half of the screen in x and y.
    static BoundingBox MiddleBox() {
        BoundingBox box;
        box.min = {-0.5f, -0.5f, 0.2f};
        box.max = {0.5f, 0.5f, 0.4f};
        return box;
    }
    // View and projection the identity; the identity as world matrix.
    Matrix4 ViewOfTheBox() {
        // With view and projection as identity, world coordinates are already clip coordinates, so
        // the box from -0.5 to 0.5 covers 0.25 to 0.75 of the screen. Written as an argument of
        // FitToScreenBounds, this call sets the device's transforms before the fit itself runs.
        const Matrix4 identity = *::IdentityMatrix();
        device_->SetTransform(TsView, identity.m);
        device_->SetTransform(TsProjection, identity.m);
        return identity;
    }

    scenetest::ListenedDevice listened_;
};

TEST_F(LightmapNullTest, LightMapsOneAndThreeGiveTechniqueTypeFive) {
    LightmapMaterial material;
    // The loader finds only the names listed. Light map 2 is left out: it is still asked for, as
    // the request list below shows, but adds no flag.
    FakeLoader loader({"fish-d.tga", "fish-b.dds", "fish-L1.tga", "fish-L3.tga"});
    MaterialRecord record;
    record.textureFileName = "fish-d.tga";
    material.OnCreateDevice(device_);
    ASSERT_EQ(material.LoadTextures(device_, record, loader), kOk);
    EXPECT_EQ(loader.requests, (std::vector<std::string>{"fish-d.tga", "fish-b.dds", "fish-L1.tga",
                                                         "fish-L2.tga", "fish-L3.tga"}));
    // Light maps 1, 2 and 3 stand for the bits 1, 2 and 4, so maps 1 and 3 give 1 + 4 = 5. The
    // same number reaches the effect as its technique type.
    EXPECT_EQ(material.Flags(), 5);
    LightParams params;
    params.lightValue = 0.8f;
    params.lowPulse = 0.3f;
    params.highPulse = 0.9f;
    params.pulseFrequency = 1.0f;
    params.shiftRate = 0.5f;
    material.SetLightParams(params);
    material.SetPhases(0.5f, 0.25f);
    material.alphaBlend = true;

    fx::Effect* effect = material.Effect();
    ASSERT_NE(effect, nullptr);
    uint32_t passes = 0;
    ASSERT_EQ(material.Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(effect->GetCurrentTechnique()->name, "RenderFishLightmap");
    int32_t type = 0;
    effect->GetInt("g_iFishTechType", type);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(TextureOf(effect, "lightMap1"), material.LightMap(0).GetResource());
    EXPECT_EQ(TextureOf(effect, "lightMap2"), nullptr);
    EXPECT_EQ(TextureOf(effect, "lightMap3"), material.LightMap(2).GetResource());
    EXPECT_EQ(TextureOf(effect, "diffuseTexture"), material.DiffuseTexture().GetResource());
    EXPECT_EQ(TextureOf(effect, "normalMap"), material.NormalMap().GetResource());
    // Both start at the opposite of the expected value, so a parameter that is not read back shows
    // up as a failure. Bump is on because fish-b.dds was found.
    bool bump = false;
    bool falloff = true;
    effect->GetBool("g_bUsingBump", bump);
    effect->GetBool("g_bUsingFalloff", falloff);
    EXPECT_TRUE(bump);
    EXPECT_FALSE(falloff);
    // Begin has already written the pulse and the shift for its own time, so the comparisons below
    // hold only while the clock still gives that same time.
    const double t = LightClockTime();
    float lightParam[8] = {};
    effect->GetVectorArray("lightParam", lightParam, 2);
    const float pulse = material.PulseAt(t);
    // Two vectors of four floats. The light value fills the second and fourth places and the pulse
    // the third; the rest are 1.
    const float expected[8] = {1.0f, 0.8f, pulse, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(lightParam[i], expected[i]) << i;
    }
    // -1 lies outside the range of a shift, so it cannot pass for a value read back from the
    // effect.
    float shift = -1.0f;
    effect->GetFloat("shiftY", shift);
    EXPECT_FLOAT_EQ(shift, material.ShiftAt(t));
    EXPECT_EQ(RenderState(RsAlphaBlendEnable), 1u);
    EXPECT_EQ(RenderState(RsSrcBlend), static_cast<uint32_t>(BlendSrcAlpha));
    EXPECT_EQ(material.End(), kOk);

    // A light map that is not found later never clears a bit.
    FakeLoader none({});
    material.LoadTextures(device_, record, none);
    EXPECT_EQ(material.Flags(), 5);
}

TEST_F(LightmapNullTest, DispatchTargetsFollowTheLightMapFlags) {
    ASSERT_NE(DispatchTargets::Instance().Target(0), nullptr);
    SurfaceDesc desc;
    Dispatch(0)->GetDesc(&desc);
    EXPECT_EQ(desc.width, 160u);
    EXPECT_EQ(desc.height, 120u);
    Surface* back = BoundTarget(0);
    struct Case {
        int flags;
        Surface* target0;
        Surface* target1;
        bool firstOutput, secondOutput;
    };
    // Light map 2 goes to target 0, while light maps 1 and 3 share target 1. When both targets are
    // wanted, target 1 is bound at index 0 and target 0 at index 1; light map 2 alone puts target
    // 0 at index 0, since a lone output has to be the first. FirstOutput and SecondOutput follow
    // the targets, not the index: flags 2 gives just the first, flags 5 just the second.
    for (const Case& c :
         {Case{1, Dispatch(1), nullptr, false, true}, Case{2, Dispatch(0), nullptr, true, false},
          Case{3, Dispatch(1), Dispatch(0), true, true}, Case{4, Dispatch(1), nullptr, false, true},
          Case{5, Dispatch(1), nullptr, false, true}, Case{6, Dispatch(1), Dispatch(0), true, true},
          Case{7, Dispatch(1), Dispatch(0), true, true}}) {
        SCOPED_TRACE(c.flags);
        LightmapDispatchPass pass;
        pass.SetDevice(device_);
        pass.OnResetDevice(&listened_.BackBuffer());
        FakeLoader loader({"map"});
        for (int bit : {1, 2, 4}) {
            if ((c.flags & bit) != 0) {
                // One fake texture name serves for each bit, since only the presence of a map
                // decides the flags and targets.
                pass.SetLightMap(bit, loader.Load("map", device_));
            }
        }
        EXPECT_EQ(pass.Flags(), c.flags);
        EXPECT_EQ(pass.FirstOutput() != nullptr, c.firstOutput);
        EXPECT_EQ(pass.SecondOutput() != nullptr, c.secondOutput);
        // Depth testing is turned on first, so the pass's own setting can be told from the
        // restored one: 0 in the recorded draw, 1 after End.
        device_->SetRenderState(RsZEnable, 1);
        uint32_t passes = 0;
        ASSERT_EQ(pass.Begin(&passes, 0), kOk);
        EXPECT_EQ(passes, 1u);
        EXPECT_EQ(BoundTarget(0), c.target0);
        EXPECT_EQ(BoundTarget(1), c.target1);
        // Begin clears by itself, before a pass is begun. The check has to stop the test on an
        // empty list, because back() on one is undefined.
        ASSERT_FALSE(null_->Clears().empty());
        EXPECT_EQ(null_->Clears().back().renderTarget, c.target0);
        ASSERT_EQ(pass.BeginPass(0), kOk);
        // Index 0 is the only pass, in line with the count from Begin; a higher index is refused
        // even while pass 0 is open.
        EXPECT_EQ(pass.BeginPass(1), kFail);
        const RecordedDraw& draw = DrawQuad();
        EXPECT_EQ(draw.renderStates[RsZEnable], 0u) << "the half-size targets draw without Z";
        EXPECT_EQ(draw.renderTargets[0], c.target0);
        pass.EndPass();
        EXPECT_EQ(pass.End(), kOk);
        EXPECT_EQ(BoundTarget(0), back);
        EXPECT_EQ(BoundTarget(1), nullptr);
        EXPECT_EQ(RenderState(RsZEnable), 1u);
    }
}

TEST_F(LightmapNullTest, DispatchWithoutLightMapsBindsNothingAndEndGivesTheTargetBack) {
    Surface* back = BoundTarget(0);
    LightmapDispatchPass pass;
    pass.SetDevice(device_);
    pass.OnResetDevice(&listened_.BackBuffer());
    pass.SetLightMap(8, TextureHolder()); // not a light map: flags only
    EXPECT_EQ(pass.Flags(), 8);
    EXPECT_FALSE(pass.Active());
    // Preset to 7, so the 0 below must have been written by Begin. An inactive pass reports
    // success with nothing to draw, so a caller has to look at the count or at Active before it
    // calls BeginPass.
    uint32_t passes = 7;
    const size_t clears = null_->Clears().size();
    EXPECT_EQ(pass.Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 0u);
    EXPECT_EQ(null_->Clears().size(), clears);
    EXPECT_TRUE(Failed(pass.BeginPass(0))) << "its effect was never begun";
    EXPECT_TRUE(Failed(pass.End()));
    EXPECT_EQ(BoundTarget(0), back);
}

TEST_F(LightmapNullTest, DispatchFitsItsClearToTheHalfSizeTarget) {
    LightmapDispatchPass pass;
    pass.SetDevice(device_);
    pass.OnResetDevice(&listened_.BackBuffer());
    EXPECT_EQ(pass.HalfWidth(), 160u);
    EXPECT_EQ(pass.HalfHeight(), 120u);
    ASSERT_TRUE(pass.FitToScreenBounds(MiddleBox(), ViewOfTheBox()));
    // x from -0.5 to 0.5 of 160: 40 .. 120, one pixel wider on the left, two on the right.
    EXPECT_EQ(pass.ClearRect().left, 39);
    EXPECT_EQ(pass.ClearRect().right, 122);
    // Likewise in y: -0.5 to 0.5 of 120 is 30 to 90, which grows to 29 and 92.
    EXPECT_EQ(pass.ClearRect().top, 29);
    EXPECT_EQ(pass.ClearRect().bottom, 92);
    // Losing the device sets the half size to 0, so a reset has to come before the next fit.
    pass.OnLostDevice();
    EXPECT_EQ(pass.HalfWidth(), 0u);
}

// A quad light-map material with light maps 1 and 2 fitted to a box in the middle of the
// screen.
class QuadLightmapNullTest : public LightmapNullTest {
protected:
    // Follows the order of real use: create, reset, load, fit. The reset makes the half size
    // known, which the fit needs to turn the box into pixels, and the textures found decide the
    // flags.
    QuadLightmapNullTest() {
        FakeLoader loader({"fish-d.tga", "fish-b.dds", "fish-L1.tga", "fish-L2.tga"});
        MaterialRecord record;
        record.textureFileName = "fish-d.tga";
        material_.OnCreateDevice(device_);
        material_.OnResetDevice(device_, &listened_.BackBuffer());
        material_.LoadTextures(device_, record, loader);
        LightParams params;
        params.lightValue = 1.0f;
        // Equal levels pin the pulse at 0.5 whatever the clock reads, so the light parameters can
        // be compared with fixed numbers after End.
        params.lowPulse = params.highPulse = 0.5f;
        material_.SetLightParams(params);
        material_.FitToScreenBounds(MiddleBox(), ViewOfTheBox());
    }

    QuadLightmapMaterial material_;
};

TEST_F(QuadLightmapNullTest, FishThenItsLightThenTheBlurredGlowOverTheRectangle) {
    EXPECT_EQ(material_.Dispatch().Flags(), 3);
    EXPECT_EQ(material_.PassCount(), 2u);
    // The drawn rectangle is one pixel wider on both sides, 40 - 1 = 39 and 120 + 1 = 121. That is
    // one less on the right than the 122 the dispatch pass clears for the same box.
    const ScreenRect& rect = material_.Rect();
    EXPECT_EQ(rect.width, 160u);
    EXPECT_FLOAT_EQ(rect.left, 39.0f);
    EXPECT_FLOAT_EQ(rect.right, 121.0f);
    Surface* back = BoundTarget(0);
    // Culling is set to a known value here because End has to leave it as it found it, which is
    // checked after the glow.
    device_->SetRenderState(RsCullMode, CullNone);

    uint32_t passes = 0;
    ASSERT_EQ(material_.Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(RenderState(RsZWriteEnable), 1u);
    ASSERT_EQ(material_.BeginPass(0), kOk);
    const RecordedDraw fish = DrawQuad();
    EXPECT_EQ(fish.renderTargets[0], back);
    EXPECT_EQ(material_.EndPass(), kOk);
    // Pass 0 still draws to the screen; the half-size targets are bound only once this second pass
    // begins.
    ASSERT_EQ(material_.BeginPass(1), kOk);
    EXPECT_EQ(BoundTarget(0), Dispatch(1)) << "light map 1";
    EXPECT_EQ(BoundTarget(1), Dispatch(0)) << "light map 2";
    DrawQuad();
    material_.EndPass();
    // The blur and the glow are drawn inside End, so counting starts here, after the draws of the
    // two passes.
    const size_t before = null_->Draws().size();
    EXPECT_EQ(material_.End(), kOk);

    // Two chains of six passes into the blurred targets, then the glow added on the screen.
    const std::vector<RecordedDraw>& draws = null_->Draws();
    // 2 x 6 + 1 = 13 draws. Index before + 5 is the last draw of the first chain and before + 11
    // the last of the second; they end in blurred targets 1 and 0, in that order.
    ASSERT_EQ(draws.size(), before + 13);
    EXPECT_EQ(draws[before + 5].renderTargets[0],
              BlurredTargets::Instance().Target(1)->GetSurface());
    EXPECT_EQ(draws[before + 11].renderTargets[0],
              BlurredTargets::Instance().Target(0)->GetSurface());
    const RecordedDraw& glow = draws.back();
    EXPECT_EQ(glow.renderTargets[0], back);
    EXPECT_EQ(glow.fvf, 0x104u);
    EXPECT_EQ(glow.renderStates[RsCullMode], static_cast<uint32_t>(CullNone));
    const std::vector<ScreenQuadVertex> corners = scenetest::QuadCorners(glow.userVertexBytes);
    ASSERT_EQ(corners.size(), 4u);
    // The half-size rectangle drawn over the full-size screen: 39 .. 121 becomes 78 .. 242.
    EXPECT_FLOAT_EQ(corners[0].x, 77.5f);
    // Positions move by half a pixel, 242 - 0.5 = 241.5, while the texture coordinate below keeps
    // the unshifted 39 of 160.
    EXPECT_FLOAT_EQ(corners[3].x, 241.5f);
    EXPECT_FLOAT_EQ(corners[0].u, 39.0f / 160.0f);
    EXPECT_EQ(RenderState(RsCullMode), static_cast<uint32_t>(CullNone));
    EXPECT_EQ(BoundTarget(0), back);
    EXPECT_EQ(BoundTarget(1), nullptr);

    fx::Effect* effect = material_.LightmapEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetCurrentTechnique()->name, "AddQuadLightmap4");
    float lightParam[8] = {};
    effect->GetVectorArray("lightParam", lightParam, 2);
    const float expected[8] = {0.15f, 0.3f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(lightParam[i], expected[i]) << i;
    }
    // A target texture still set on the effect would be held through a device loss, which the
    // count of live objects below has to rule out.
    for (const char* name : {"lightMap0", "lightMap1", "lightMap2", "lightMap3"}) {
        EXPECT_EQ(TextureOf(effect, name), nullptr) << name << " is let go after the add pass";
    }
    // Nothing of the material keeps a screen target through a loss.
    DeviceListenerRegistry::Instance().OnLostDevice();
    material_.OnLostDevice();
    EXPECT_EQ(null_->LiveDefaultPoolObjects(), 0u);
    // The pools gave up their surfaces above; this gives them new ones, so the fixture's own Stop
    // finds the listeners as Start left them.
    DeviceListenerRegistry::Instance().OnResetDevice(device_, &listened_.BackBuffer());
}

// The fourMaps flag chooses the path through End. When it is off, the blur chains are skipped and
// the technique for two maps is used, so End makes one draw instead of thirteen.
TEST_F(QuadLightmapNullTest, WithoutTheFourMapFlagTheSharpLightIsAddedUnblurred) {
    material_.fourMaps = false;
    uint32_t passes = 0;
    ASSERT_EQ(material_.Begin(&passes, 0), kOk);
    material_.BeginPass(0);
    material_.EndPass();
    material_.BeginPass(1);
    material_.EndPass();
    const size_t before = null_->Draws().size();
    material_.End();
    ASSERT_EQ(null_->Draws().size(), before + 1) << "only the add pass";
    EXPECT_EQ(material_.LightmapEffect()->GetCurrentTechnique()->name, "AddQuadLightmap2");
}

TEST_F(LightmapNullTest, QuadMaterialWithoutLightMapsStillDrawsTheFish) {
    QuadLightmapMaterial material;
    FakeLoader loader({"fish-d.tga"});
    MaterialRecord record;
    record.textureFileName = "fish-d.tga";
    material.OnCreateDevice(device_);
    material.OnResetDevice(device_, &listened_.BackBuffer());
    material.LoadTextures(device_, record, loader);
    Surface* back = BoundTarget(0);
    uint32_t passes = 0;
    ASSERT_EQ(material.Begin(&passes, 0), kOk);
    // The count stays at two without light maps, so a caller must expect BeginPass(1) to fail and
    // still call End, which succeeds and leaves the screen bound.
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(material.BeginPass(0), kOk);
    material.EndPass();
    EXPECT_TRUE(Failed(material.BeginPass(1))) << "the dispatch pass is not active";
    EXPECT_EQ(BoundTarget(0), back);
    EXPECT_EQ(material.End(), kOk);
    EXPECT_EQ(BoundTarget(0), back);
}

TEST(LightmapMaterials, WithoutTheirEffectsBeginFailsWithNoPasses) {
    // No device: the effects are not loaded.
    LightmapMaterial single;
    QuadLightmapMaterial quad;
    // The casts give the braced list one common element type; it could not be deduced from two
    // different pointer types.
    for (::Material* material :
         {static_cast<::Material*>(&single), static_cast<::Material*>(&quad)}) {
        uint32_t passes = 3;
        EXPECT_TRUE(Failed(material->Begin(&passes, 0)));
        // A failed Begin also overwrites the count, so a loop over the passes would run zero times
        // even if the result were ignored.
        EXPECT_EQ(passes, 0u);
        EXPECT_EQ(material->Clone(), nullptr);
    }
    // Answers with a different number for each kind of material, so the result tells which visit
    // method Accept has called.
    struct Which : MaterialVisitor {
        int VisitLightmap(::Material&) override { return 1; }
        int VisitQuadLightmap(::Material&) override { return 2; }
    } which;
    EXPECT_EQ(single.Accept(which), 1);
    EXPECT_EQ(quad.Accept(which), 2);
    EXPECT_TRUE(quad.NeedsScreenBounds());
    EXPECT_FALSE(single.NeedsScreenBounds());
}

} // namespace

// A wrapped material of n passes that records what it was asked.
class RecordingMaterial : public ::Material {
public:
    explicit RecordingMaterial(uint32_t passes) : passes_(passes) {}
    HResult OnCreateDevice(Device*) override { return kOk; }
    HResult OnDestroyDevice() override { return kOk; }
    HResult OnResetDevice(Device*, const SurfaceDesc*) override {
        ++resets;
        return kOk;
    }
    HResult OnLostDevice() override { return kOk; }
    ::Material* Clone() const override { return nullptr; }
    HResult LoadTextures(Device*, const MaterialRecord&, TextureLoader&) override { return kOk; }
    HResult PrepareMesh(xfile::Mesh*&) override { return kOk; }
    // The count is written even when the call is set to fail, so a test can tell whether the
    // wrapping material zeroes it itself.
    HResult Begin(uint32_t* passes, uint32_t) override {
        ++begins;
        *passes = passes_;
        return failBegin ? kFail : kOk;
    }
    HResult End() override {
        ++ends;
        return kOk;
    }
    // Keeps the index as the wrapped material receives it, which starts again at 0 for each layer.
    HResult BeginPass(uint32_t pass) override {
        innerPasses.push_back(pass);
        return kOk;
    }
    HResult EndPass() override { return kOk; }
    bool FitToScreenBounds(const BoundingBox&, const Matrix4&) override {
        ++fits;
        return true;
    }
    int Accept(MaterialVisitor&) override { return 0; }

    int begins = 0, ends = 0, resets = 0, fits = 0;
    bool failBegin = false;
    std::vector<uint32_t> innerPasses;

private:
    uint32_t passes_;
};

// Holds a MultiTexture4Material around a RecordingMaterial. A test has to call Wrapped before it
// uses material_, which is filled only there.
class MultiTextureNullTest : public LightmapNullTest {
protected:
    // Creates, resets and fits the outer material, in that order, and returns the inner one so
    // that a test can read its counters. The wrapping material works on that same object, so
    // setting failBegin afterwards still takes effect.
    SharedHandle<RecordingMaterial> Wrapped(uint32_t passes) {
        auto wrapped = MakeHandle<RecordingMaterial>(passes);
        material_ = MakeHandle<MultiTexture4Material>(wrapped);
        material_->OnCreateDevice(device_);
        material_->OnResetDevice(device_, &listened_.BackBuffer());
        material_->FitToScreenBounds(MiddleBox(), ViewOfTheBox());
        return wrapped;
    }
    static Surface* Layer(int i) { return LayerTargets::Instance().Target(i)->GetSurface(); }

    SharedHandle<MultiTexture4Material> material_;
};

TEST_F(MultiTextureNullTest, EachLayerDrawsTheWrappedPassesWithItsDepthTestAndCulling) {
    SharedHandle<RecordingMaterial> wrapped = Wrapped(1);
    EXPECT_EQ(wrapped->resets, 1);
    EXPECT_EQ(wrapped->fits, 1) << "the wrapped material is fitted first";
    Surface* back = BoundTarget(0);
    uint32_t passes = 0;
    ASSERT_EQ(material_->Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 4u);
    struct LayerStates {
        uint32_t zFunc, cull;
    };
    // Layers 0 and 1 share one depth test, and layers 2 and 3 use the opposite one; within each
    // pair the culling is switched. So each depth test is drawn once with either culling.
    const LayerStates layers[4] = {{CmpLessEqual, CullCcw},
                                   {CmpLessEqual, CullCw},
                                   {CmpGreaterEqual, CullCcw},
                                   {CmpGreaterEqual, CullCw}};
    for (uint32_t pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(material_->BeginPass(pass), kOk);
        EXPECT_EQ(material_->CurrentLayer(), static_cast<int>(pass));
        EXPECT_EQ(BoundTarget(0), Layer(static_cast<int>(pass)));
        EXPECT_EQ(RenderState(RsZFunc), layers[pass].zFunc);
        EXPECT_EQ(RenderState(RsCullMode), layers[pass].cull);
        EXPECT_EQ(null_->Clears().back().renderTarget, Layer(static_cast<int>(pass)));
        material_->EndPass();
    }
    const size_t before = null_->Draws().size();
    ASSERT_EQ(material_->End(), kOk);
    // The wrapped material gets one Begin and one End per layer, not one for the whole run, and
    // its single pass is index 0 each time.
    EXPECT_EQ(wrapped->begins, 4);
    EXPECT_EQ(wrapped->ends, 4);
    EXPECT_EQ(wrapped->innerPasses, (std::vector<uint32_t>{0, 0, 0, 0}));
    // The layers blended into the picture over the fish's rectangle, without depth writes.
    ASSERT_EQ(null_->Draws().size(), before + 1);
    const RecordedDraw& blend = null_->Draws().back();
    EXPECT_EQ(blend.renderTargets[0], back);
    EXPECT_EQ(blend.renderStates[RsZWriteEnable], 0u);
    EXPECT_EQ(blend.fvf, 0x104u);
    const std::vector<ScreenQuadVertex> corners = scenetest::QuadCorners(blend.userVertexBytes);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_FLOAT_EQ(corners[0].x, 78.5f); // 320 x 0.25 - 1, half a pixel before
    // The texture coordinate comes from the unshifted 320 x 0.25 - 1 = 79; only the position moves
    // by half a pixel.
    EXPECT_FLOAT_EQ(corners[0].u, 79.0f / 320.0f);
    EXPECT_EQ(BoundTarget(0), back);
    // End has to restore these itself, since the last layer left the depth test reversed and the
    // culling at clockwise.
    EXPECT_EQ(RenderState(RsZWriteEnable), 1u);
    EXPECT_EQ(RenderState(RsZFunc), static_cast<uint32_t>(CmpLessEqual));
    EXPECT_EQ(RenderState(RsCullMode), static_cast<uint32_t>(CullCcw));
    fx::Effect* effect = material_->Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetCurrentTechnique()->name, "MultiTexture4");
    for (const char* name : {"lightMap0", "lightMap1", "lightMap2", "lightMap3"}) {
        EXPECT_EQ(TextureOf(effect, name), nullptr) << name << " is let go after the blend";
    }
}

TEST_F(MultiTextureNullTest, PassesMapOntoLayersOfTheWrappedPasses) {
    SharedHandle<RecordingMaterial> wrapped = Wrapped(2);
    uint32_t passes = 0;
    ASSERT_EQ(material_->Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 8u);
    // With n wrapped passes, pass / n is the layer and pass % n the inner pass. For n = 2 there
    // are 4 x 2 = 8 passes, and pass 5 is inner pass 1 of layer 2.
    const int layerOf[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (uint32_t pass = 0; pass < 8; ++pass) {
        material_->BeginPass(pass);
        EXPECT_EQ(material_->CurrentLayer(), layerOf[pass]) << pass;
        material_->EndPass();
    }
    // EndPass leaves the states of its layer in place, so the reversed test of layer 3 is still
    // set here, before End.
    EXPECT_EQ(RenderState(RsZFunc), static_cast<uint32_t>(CmpGreaterEqual));
    material_->End();
    EXPECT_EQ(wrapped->innerPasses, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(wrapped->begins, 4);
}

TEST_F(MultiTextureNullTest, AWrappedBeginThatFailsGivesThePictureBackAtOnce) {
    SharedHandle<RecordingMaterial> wrapped = Wrapped(1);
    wrapped->failBegin = true;
    Surface* back = BoundTarget(0);
    uint32_t passes = 9;
    // The first layer's wrapped Begin runs inside Begin, so its error comes back from there. The
    // inner material writes 1 to its count, yet the caller must read 0 and find the screen bound
    // again without calling End.
    EXPECT_EQ(material_->Begin(&passes, 0), kFail);
    EXPECT_EQ(passes, 0u);
    EXPECT_EQ(BoundTarget(0), back);
    struct Which : MaterialVisitor {
        int VisitMultiTexture4(::Material&) override { return 4; }
    } which;
    EXPECT_EQ(material_->Accept(which), 4);
    EXPECT_EQ(material_->Clone(), nullptr);
}

// The null device without the installation's effects: "Lightmap.fx" is not loaded.
class MultiTextureWithoutEffectTest : public testing_support::NullDeviceFixture {};

TEST_F(MultiTextureWithoutEffectTest, BeginFailsWithNoPassesAndDrawsNoLayer) {
    // The layer targets are reset by hand, as this fixture starts no listeners. With the targets
    // in place, a failing Begin points to the effect that is not loaded.
    SurfaceDesc back;
    back.width = 320;
    back.height = 240;
    back.format = FmtA8R8G8B8;
    LayerTargets& layers = LayerTargets::Instance();
    ASSERT_EQ(layers.OnResetDevice(device_, &back), kOk);
    auto wrapped = MakeHandle<RecordingMaterial>(1);
    MultiTexture4Material material(wrapped);
    ASSERT_EQ(material.Effect(), nullptr);
    material.OnCreateDevice(device_);
    material.OnResetDevice(device_, &back);
    Surface* before = nullptr;
    device_->GetRenderTarget(0, &before);
    const size_t clears = null_->Clears().size();
    uint32_t passes = 9;
    EXPECT_TRUE(Failed(material.Begin(&passes, 0)));
    EXPECT_EQ(passes, 0u);
    EXPECT_EQ(wrapped->begins, 0) << "no layer is drawn that could not be blended";
    EXPECT_EQ(null_->Clears().size(), clears);
    Surface* after = nullptr;
    device_->GetRenderTarget(0, &after);
    EXPECT_EQ(after, before);
    // Each GetRenderTarget call added a reference, so both pointers are released although they
    // name the same surface.
    after->Release();
    before->Release();
    material.OnDestroyDevice();
    // The pool is a singleton that outlives the test, so it has to let go of its surfaces before
    // the fixture takes the device down.
    layers.OnLostDevice();
}
