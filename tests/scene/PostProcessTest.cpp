#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/NullDevice.h"
#include "scene/PostProcess.h"
#include "scene/PostProcessChain.h"
#include "scene/PostProcessSupport.h"
#include "scene/RenderTarget.h"
#include "scene/RenderTargetPool.h"
#include "support/DeviceFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

// The filters of the quad light-map material's chain, in its order.
const char* const kLightmapChain[] = {
    "PostProcess\\PP_ColorDownFilter4.fx", "PostProcess\\PP_ColorGBlurH.fx",
    "PostProcess\\PP_ColorGBlurV.fx",      "PostProcess\\PP_ColorGBlurH.fx",
    "PostProcess\\PP_ColorGBlurV.fx",      "PostProcess\\PP_ColorUpFilter4.fx"};

// A one-pass filter that copies its source; annotations go on its pass.
std::string CopyEffect(const std::string& passAnnotations = "") {
    return "texture g_txSrcColor;\n"
           "sampler g_samSrcColor { Texture = g_txSrcColor; }\n"
           "technique PostProcess {\n"
           "    pass P0 " +
           passAnnotations +
           " {\n"
           "        ZEnable = FALSE;\n"
           "        fragment {\n"
           "            uniform sampler2D g_samSrcColor;\n"
           "            in vec4 v_texcoord0;\n"
           "            layout(location = 0) out vec4 o_color0;\n"
           "            void main() { o_color0 = texture(g_samSrcColor, v_texcoord0.xy); }\n"
           "        }\n"
           "    }\n"
           "}\n";
}

// The null device with the listeners of device memory started on it (320 x 240), and test
// effects written into a folder of their own.
class PostProcessTest : public NullDeviceFixture {
protected:
    PostProcessTest() {
        listened_.Start(device_, 320, 240);
        // What the program's other listeners (the world's grid tiles) hold in the default pool.
        listenersOwn_ = null_->LiveDefaultPoolObjects();
    }
    ~PostProcessTest() override {
        if (source_ != nullptr) {
            source_->Release();
        }
        listened_.Stop();
    }

    std::string Effect(const std::string& stem, const std::string& text) {
        return scenetest::WriteTestEffect(effects_, stem, text);
    }

    // A 320 x 240 texture to filter.
    Texture* Source() {
        if (source_ == nullptr) {
            device_->CreateTexture(320, 240, 1, 0, FmtA8R8G8B8, PoolManaged, &source_);
        }
        return source_;
    }

    // Runs the chain into output over rect, recording only what the run does.
    HResult Run(PostProcessChain& chain, RenderTarget* output, const ScreenRect& rect) {
        for (const auto& step : chain.Steps()) {
            step->OnResetDevice(device_, &listened_.BackBuffer());
        }
        chain.SetOutput(rect, output);
        null_->ClearRecord();
        return chain.Run(device_, Source());
    }

    // The pooled scratch target of the run's size (the pool holds it until the next loss).
    RenderTarget* Scratch(uint32_t width = 320, uint32_t height = 240) {
        return RenderTargetPool::Instance().Acquire(width, height, device_).Get();
    }

    // Puts the back buffer back as render target 0, as a chain's caller does.
    void RestoreBackBuffer() {
        Surface* back = nullptr;
        device_->GetBackBuffer(0, 0, BackBufferMono, &back);
        device_->SetRenderTarget(0, back);
        back->Release();
    }

    scenetest::ListenedDevice listened_;
    testing_support::TempFolder effects_;
    Texture* source_ = nullptr;
    uint32_t listenersOwn_ = 0;
};

const ScreenRect kWholeTarget{0, 0, 320, 240, 320, 240};

// Render targets and the pool ------------------------------------------------------------------

TEST_F(PostProcessTest, RenderTargetsOwnTheirTextureAndSlotsReplaceThem) {
    RenderTarget made(64, 32, device_, FmtA8R8G8B8);
    ASSERT_FALSE(made.IsEmpty());
    SurfaceDesc desc;
    made.GetSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(desc.height, 32u);
    EXPECT_EQ(desc.usage, static_cast<uint32_t>(UsageRenderTarget));
    EXPECT_EQ(desc.pool, PoolDefault);
    Surface* level0 = nullptr;
    made.GetTexture()->GetSurfaceLevel(0, &level0);
    EXPECT_EQ(level0, made.GetSurface());
    level0->Release();

    // A size or a device the target cannot have leaves the pair empty.
    for (RenderTarget* refused : {new RenderTarget(0, 32, device_, FmtA8R8G8B8),
                                  new RenderTarget(64, 32, nullptr, FmtA8R8G8B8)}) {
        EXPECT_TRUE(refused->IsEmpty());
        EXPECT_EQ(refused->GetSurface(), nullptr);
        delete refused;
    }

    // A slot deletes what it held when it takes another target, not when it takes the same.
    RenderTargetSlot slot;
    auto* first = new RenderTarget(8, 8, device_, FmtR32F);
    Texture* firstTexture = first->GetTexture();
    slot.Reset(first);
    firstTexture->AddRef();
    slot.Reset(first);
    EXPECT_EQ(firstTexture->Release(), 2u) << "the texture and its surface are still held";
    firstTexture->AddRef();
    slot.Reset(new RenderTarget(8, 8, device_, FmtR32F));
    EXPECT_EQ(firstTexture->Release(), 0u) << "the replaced target was deleted";
    slot.Reset(nullptr);
    EXPECT_EQ(null_->LiveDefaultPoolObjects(), listenersOwn_ + 1u)
        << "only the first test target is left";
}

TEST_F(PostProcessTest, ThePoolLendsOneTargetPerSizeUntilTheDeviceIsLost) {
    RenderTargetPool& pool = RenderTargetPool::Instance();
    EXPECT_EQ(RenderTargetPool::Key(320, 240), 0x014000F0u);
    EXPECT_EQ(RenderTargetPool::Key(240, 320), 0x00F00140u);
    EXPECT_EQ(RenderTargetPool::Key(0x10140, 0x100F0), 0x014000F0u) << "16-bit sizes";

    RenderTargetHandle wide = pool.Acquire(320, 240, device_);
    RenderTargetHandle tall = pool.Acquire(240, 320, device_);
    RenderTargetHandle again = pool.Acquire(320, 240, device_);
    ASSERT_TRUE(wide && tall);
    EXPECT_NE(wide.Get(), tall.Get());
    EXPECT_EQ(again.Get(), wide.Get());
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_EQ(wide.StrongCount(), 3) << "the pool's entry and two handles";
    SurfaceDesc desc;
    tall.Get()->GetSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.width, 240u);
    EXPECT_EQ(desc.height, 320u);
    EXPECT_EQ(desc.format, FmtA8R8G8B8);

    // Assign and Swap count as handles do.
    RenderTargetHandle other;
    other.Assign(tall);
    EXPECT_EQ(tall.StrongCount(), 3);
    other.Swap(again);
    EXPECT_EQ(other.Get(), wide.Get());
    EXPECT_EQ(again.Get(), tall.Get());

    // Loss forgets the targets; one still held lives until its last handle goes.
    pool.OnLostDevice();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(wide.StrongCount(), 2);
    EXPECT_FALSE(wide.Get()->IsEmpty());
    RenderTargetHandle fresh = pool.Acquire(320, 240, device_);
    EXPECT_NE(fresh.Get(), wide.Get());
    wide.Reset();
    other.Reset();
    again.Reset();
    tall.Reset();
    fresh.Reset();
    pool.OnLostDevice();
    EXPECT_EQ(null_->LiveDefaultPoolObjects(), listenersOwn_);
}

// Filters --------------------------------------------------------------------------------------

TEST_F(PostProcessTest, ResetConvertsPixelParametersToTexelsOfTheBackBuffer) {
    const std::string probe =
        Effect("Convert", "texture g_txSrcColor;\n"
                          "float4 pixels[2] = {32, 24, 7, 8, -16, 48, 1, 2};\n"
                          "float4 texels[2] < string ConvertPixelsToTexels "
                          "= \"pixels\"; >;\n"
                          "float4 orphan[2] < string ConvertPixelsToTexels "
                          "= \"nothing\"; > = {1, 2, 3, 4, 5, 6, 7, 8};\n"
                          "technique PostProcess { pass P0 { } }\n");
    PostProcess filter(probe);
    fx::Effect* effect = filter.GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(filter.GetTechnique(), nullptr) << "taken at the first reset";

    auto vectors = [&](const char* name) {
        std::vector<float> values(8, -1.0f);
        EXPECT_EQ(effect->GetVectorArray(name, values.data(), 2), kOk) << name;
        return values;
    };
    ASSERT_EQ(filter.OnResetDevice(device_, &listened_.BackBuffer()), kOk);
    ASSERT_NE(filter.GetTechnique(), nullptr);
    EXPECT_EQ(filter.GetTechnique()->name, "PostProcess");
    EXPECT_EQ(vectors("texels"), (std::vector<float>{0.1f, 0.1f, 7, 8, -0.05f, 0.2f, 1, 2}));
    EXPECT_EQ(vectors("pixels"), (std::vector<float>{32, 24, 7, 8, -16, 48, 1, 2}));
    EXPECT_EQ(vectors("orphan"), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}))
        << "a parameter naming a missing one is left unchanged";

    // Every reset converts afresh from the pixels, for the new size.
    SurfaceDesc larger = listened_.BackBuffer();
    larger.width = 640;
    larger.height = 480;
    ASSERT_EQ(filter.OnResetDevice(device_, &larger), kOk);
    EXPECT_EQ(vectors("texels"), (std::vector<float>{0.05f, 0.05f, 7, 8, -0.025f, 0.1f, 1, 2}));

    // Without the technique, or without an effect at all, a reset still succeeds.
    PostProcess other(Effect("Other", "texture g_txSrcColor;\ntechnique Other { pass P0 { } }\n"));
    EXPECT_EQ(other.OnResetDevice(device_, &listened_.BackBuffer()), kOk);
    EXPECT_EQ(other.GetTechnique(), nullptr);
    PostProcess missing(effects_.File("Missing.fx"));
    EXPECT_EQ(missing.GetEffect(), nullptr);
    EXPECT_EQ(missing.OnResetDevice(device_, &listened_.BackBuffer()), kOk);
    EXPECT_EQ(missing.GetTechnique(), nullptr);
}

TEST_F(PostProcessTest, InstalledFiltersScaleAndNormaliseAtEveryLevel) {
    struct Filter {
        const char* stem;
        float scale; // 0: no scale annotations
    };
    const Filter filters[] = {{"PP_ColorDownFilter4", 0.25f},
                              {"PP_ColorUpFilter4", 4.0f},
                              {"PP_ColorGBlurH", 0.0f},
                              {"PP_ColorGBlurV", 0.0f}};
    const std::string folder = std::string(std::getenv("PELAGON_PROGRAM_FOLDER")) + "/Shader/";
    for (const Filter& filter : filters) {
        for (const char* suffix : {"", "_1", "_0"}) {
            const std::string file = std::string(filter.stem) + suffix + ".fxo";
            SCOPED_TRACE(file);
            fx::Effect* effect = nullptr;
            ASSERT_EQ(fx::CreateEffectFromFile(device_, files::ToWindowsPath(folder + file),
                                               nullptr, &effect, nullptr),
                      kOk);
            const fx::TechniqueDesc* technique = effect->GetTechniqueByName("PostProcess");
            ASSERT_NE(technique, nullptr);
            EXPECT_EQ(technique->passes.size(), 1u);
            ASSERT_NE(effect->GetParameterDesc("g_txSrcColor"), nullptr);
            EXPECT_EQ(effect->GetParameterDesc("g_txSrcColor")->type, fx::ParamType::Texture);
            for (const char* axis : {"fScaleX", "fScaleY"}) {
                const fx::Annotation* scale = effect->GetPassAnnotation("PostProcess", 0, axis);
                if (filter.scale == 0.0f) {
                    EXPECT_EQ(scale, nullptr) << axis;
                } else {
                    ASSERT_NE(scale, nullptr) << axis;
                    EXPECT_EQ(scale->numbers, std::vector<float>{filter.scale}) << axis;
                }
            }
            // One array of taps in pixels, named by the array the pass reads; weights sum to 1.
            int converted = 0;
            for (uint32_t i = 0; effect->GetParameterDesc(i) != nullptr; ++i) {
                const fx::ParamDesc* texels = effect->GetParameterDesc(i);
                const fx::Annotation* note =
                    effect->GetParameterAnnotation(texels->name, "ConvertPixelsToTexels");
                if (note == nullptr) {
                    continue;
                }
                ++converted;
                const fx::ParamDesc* pixels = effect->GetParameterDesc(note->text);
                ASSERT_NE(pixels, nullptr) << note->text;
                EXPECT_EQ(pixels->elements, texels->elements);
                std::vector<float> taps(pixels->elements * 4);
                ASSERT_EQ(effect->GetVectorArray(pixels->name, taps.data(), pixels->elements), kOk);
                float weights = 0.0f;
                for (uint32_t t = 0; t < pixels->elements; ++t) {
                    weights += taps[t * 4 + 2];
                }
                EXPECT_NEAR(weights, 1.0f, 1e-5f);
            }
            EXPECT_EQ(converted, 1);
            effect->Release();
        }
    }
    // The chain's names reach the flat files, and their taps arrive in texels.
    PostProcess blur("PostProcess\\PP_ColorGBlurH.fx");
    ASSERT_NE(blur.GetEffect(), nullptr);
    ASSERT_EQ(blur.OnResetDevice(device_, &listened_.BackBuffer()), kOk);
    float pixels[4] = {};
    float texels[4] = {};
    blur.GetEffect()->GetVectorArray("g_vTapPixels", pixels, 1);
    blur.GetEffect()->GetVectorArray("g_vTapTexels", texels, 1);
    EXPECT_FLOAT_EQ(texels[0], pixels[0] / 320.0f);
    EXPECT_FLOAT_EQ(texels[2], pixels[2]);
}

// Chains ---------------------------------------------------------------------------------------

TEST_F(PostProcessTest, OneCopyStepsWriteInTurnAndEndInTheOutput) {
    const std::string copy = Effect("Copy", CopyEffect());
    RenderTarget output(320, 240, device_, FmtA8R8G8B8);
    RenderTarget* scratch = Scratch();
    for (size_t steps = 1; steps <= 4; ++steps) {
        SCOPED_TRACE(std::to_string(steps) + " steps");
        PostProcessChain chain;
        for (size_t i = 0; i < steps; ++i) {
            chain.Append(copy);
        }
        ASSERT_EQ(Run(chain, &output, kWholeTarget), kOk);
        const std::vector<RecordedDraw>& draws = null_->Draws();
        ASSERT_EQ(draws.size(), steps);
        // An odd count starts in the output, an even one in the scratch target.
        RenderTarget* expected = steps % 2 == 1 ? &output : scratch;
        BaseTexture* read = Source();
        for (const RecordedDraw& draw : draws) {
            EXPECT_EQ(draw.renderTargets[0], expected->GetSurface());
            EXPECT_EQ(draw.textures[0], read)
                << "the first reads the source, then the last written";
            EXPECT_EQ(draw.renderStates[RsAlphaBlendEnable], 0u);
            EXPECT_EQ(draw.renderStates[RsAlphaTestEnable], 0u);
            EXPECT_EQ(draw.fvf, kScreenQuadFvf);
            read = expected->GetTexture();
            expected = expected == &output ? scratch : &output;
        }
        EXPECT_EQ(draws.back().renderTargets[0], output.GetSurface());
        Surface* left = nullptr;
        device_->GetRenderTarget(0, &left);
        EXPECT_EQ(left, output.GetSurface()) << "render target 0 stays on the output";
        left->Release();
        RestoreBackBuffer();
    }
}

TEST_F(PostProcessTest, TheLightmapChainShrinksBlursAndComesBackToItsRectangle) {
    PostProcessChain chain;
    for (const char* name : kLightmapChain) {
        chain.Append(name);
    }
    RenderTarget output(320, 240, device_, FmtA8R8G8B8);
    const ScreenRect rect{40, 20, 200, 180, 320, 240};
    ASSERT_EQ(Run(chain, &output, rect), kOk);
    const std::vector<RecordedDraw>& draws = null_->Draws();
    const std::vector<RecordedClear>& clears = null_->Clears();
    ASSERT_EQ(draws.size(), 6u);
    ASSERT_EQ(clears.size(), 6u);
    // Pass 1 draws the quarter rectangle sampling the whole one, passes 2-5 stay at a quarter,
    // pass 6 draws the whole rectangle sampling the quarter written before it.
    const float quarter[4] = {10, 5, 50, 45};
    const float whole[4] = {40, 20, 200, 180};
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        const float* drawn = i < 5 ? quarter : whole;
        const float* sampled = i == 0 ? whole : quarter;
        const std::vector<ScreenQuadVertex> corners =
            scenetest::QuadCorners(draws[i].userVertexBytes);
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_FLOAT_EQ(corners[0].x, drawn[0] - 0.5f);
        EXPECT_FLOAT_EQ(corners[0].y, drawn[1] - 0.5f);
        EXPECT_FLOAT_EQ(corners[3].x, drawn[2] - 0.5f);
        EXPECT_FLOAT_EQ(corners[3].y, drawn[3] - 0.5f);
        EXPECT_FLOAT_EQ(corners[0].u, sampled[0] / 320);
        EXPECT_FLOAT_EQ(corners[0].v, sampled[1] / 240);
        EXPECT_FLOAT_EQ(corners[3].u, sampled[2] / 320);
        EXPECT_FLOAT_EQ(corners[3].v, sampled[3] / 240);
        // Each pass clears the pixels it draws, one more before and two more after.
        ASSERT_EQ(clears[i].rects.size(), 1u);
        const Rect& cleared = clears[i].rects[0];
        EXPECT_EQ(cleared.left, static_cast<int32_t>(drawn[0]) - 1);
        EXPECT_EQ(cleared.top, static_cast<int32_t>(drawn[1]) - 1);
        EXPECT_EQ(cleared.right, static_cast<int32_t>(drawn[2]) + 2);
        EXPECT_EQ(cleared.bottom, static_cast<int32_t>(drawn[3]) + 2);
        EXPECT_EQ(clears[i].flags, static_cast<uint32_t>(ClearTarget));
        EXPECT_EQ(clears[i].color, 0u);
        EXPECT_EQ(clears[i].renderTarget, draws[i].renderTargets[0]);
    }
    // Six steps: the scratch target first, the output last; the up filter reads the scratch.
    EXPECT_EQ(draws[0].renderTargets[0], Scratch()->GetSurface());
    EXPECT_EQ(draws[5].renderTargets[0], output.GetSurface());
    EXPECT_EQ(draws[5].textures[0], Scratch()->GetTexture());
    RestoreBackBuffer();
}

TEST_F(PostProcessTest, ScalesMultiplyOverTheWholeRunAxisByAxis) {
    const std::string half = Effect("HalfX", CopyEffect("< float fScaleX = 0.5; >"));
    const std::string tall = Effect("TallY", CopyEffect("< float fScaleY = 3.0; >"));
    PostProcessChain chain;
    chain.Append(half);
    chain.Append(half);
    chain.Append(tall);
    RenderTarget output(320, 240, device_, FmtA8R8G8B8);
    ASSERT_EQ(Run(chain, &output, ScreenRect{80, 40, 240, 80, 320, 240}), kOk);
    ASSERT_EQ(null_->Draws().size(), 3u);
    const float expected[3][4] = {{40, 40, 120, 80}, {20, 40, 60, 80}, {20, 120, 60, 240}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        const std::vector<ScreenQuadVertex> corners =
            scenetest::QuadCorners(null_->Draws()[i].userVertexBytes);
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_FLOAT_EQ(corners[0].x + 0.5f, expected[i][0]);
        EXPECT_FLOAT_EQ(corners[0].y + 0.5f, expected[i][1]);
        EXPECT_FLOAT_EQ(corners[3].x + 0.5f, expected[i][2]);
        EXPECT_FLOAT_EQ(corners[3].y + 0.5f, expected[i][3]);
    }
    RestoreBackBuffer();
}

TEST_F(PostProcessTest, ErrorsStopTheRunAndLetItsTargetsGo) {
    const std::string copy = Effect("Copy", CopyEffect());
    const std::string noTechnique =
        Effect("NoTechnique", "texture g_txSrcColor;\ntechnique Other { pass P0 { } }\n");
    RenderTarget output(320, 240, device_, FmtA8R8G8B8);
    RenderTarget refused(0, 0, device_, FmtA8R8G8B8);
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        RenderTarget* output;
        ScreenRect rect;
        HResult result;
        size_t draws;
    };
    const Case cases[] = {
        {"no output", {copy}, nullptr, kWholeTarget, kFail, 0},
        {"no steps", {}, &output, kWholeTarget, kFail, 0},
        {"an output the device refused", {copy}, &refused, kWholeTarget, kErrInvalidCall, 0},
        // Two steps start in the scratch target, which a 0 x 0 rectangle cannot have.
        {"no scratch target",
         {copy, copy},
         &output,
         ScreenRect{0, 0, 0, 0, 0, 0},
         kErrInvalidCall,
         0},
        {"a missing effect",
         {copy, effects_.File("Missing.fx"), copy},
         &output,
         kWholeTarget,
         kFail,
         1},
        {"no PostProcess technique",
         {copy, noTechnique},
         &output,
         kWholeTarget,
         kErrInvalidCall,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostProcessChain chain;
        for (const std::string& step : c.steps) {
            chain.Append(step);
        }
        EXPECT_EQ(Run(chain, c.output, c.rect), c.result);
        EXPECT_EQ(null_->Draws().size(), c.draws);
        // Nothing of the run holds the scratch target now: only the pool does.
        EXPECT_EQ(RenderTargetPool::Instance().Acquire(320, 240, device_).StrongCount(), 2);
        RestoreBackBuffer();
    }
    // A step that failed was ended: the same chain runs once its output is fine. (Its second
    // step fails on the output after reading the scratch target.)
    PostProcessChain chain;
    chain.Append(copy);
    chain.Append(copy);
    EXPECT_EQ(Run(chain, &refused, kWholeTarget), kErrInvalidCall);
    EXPECT_EQ(null_->Draws().size(), 1u);
    EXPECT_EQ(Run(chain, &output, kWholeTarget), kOk);
    EXPECT_EQ(null_->Draws().size(), 2u);
    RestoreBackBuffer();

    // Once the pool lets go at the device's loss, no target of any run is left alive (the
    // effects keep no texture a run gave them), so the device could be reset.
    output.Delete();
    RenderTargetPool::Instance().OnLostDevice();
    EXPECT_EQ(null_->LiveDefaultPoolObjects(), listenersOwn_);
}

} // namespace
