#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "support/RecordingEffectDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using platform::fx::Effect;
using platform::fx::EffectPool;

namespace {

constexpr uint32_t kCullMode = 22;
constexpr uint32_t kZEnable = 7;
constexpr uint32_t kAlphaBlendEnable = 27;
constexpr uint32_t kMinFilter = 6;

std::vector<uint8_t> Compile(const std::string& text) {
    EffectSource source;
    SourceError error;
    EXPECT_TRUE(ParseEffectSource(text, source, error)) << error.line << ": " << error.message;
    return WriteFxo(EffectForLevel(source, 2));
}

// Effects made in a test, released at its end.
class EffectTest : public ::testing::Test {
protected:
    ~EffectTest() override {
        for (Effect* effect : effects_) {
            effect->Release();
        }
        pool_->Release();
    }

    Effect* Make(const std::string& text, EffectPool* pool) {
        const std::vector<uint8_t> bytes = Compile(text);
        Effect* effect = nullptr;
        std::string errors;
        EXPECT_EQ(Effect::Create(&device_, bytes.data(), bytes.size(), pool, &effect, &errors),
                  platform::kOk)
            << errors;
        if (effect != nullptr) {
            effects_.push_back(effect);
        }
        return effect;
    }

    Effect* Probe() {
        const std::string path = platform::files::ToWindowsPath(
            std::string(std::getenv("PELAGON_PROGRAM_FOLDER")) + "/Shader/Probe.fxo");
        Effect* effect = nullptr;
        EXPECT_EQ(platform::fx::CreateEffectFromFile(&device_, path, pool_, &effect, nullptr),
                  platform::kOk);
        if (effect != nullptr) {
            effects_.push_back(effect);
        }
        return effect;
    }

    RecordingEffectDevice device_;
    EffectPool* pool_ = platform::fx::CreateEffectPool();
    std::vector<Effect*> effects_;
};

const char* kColourEffect = R"(
shared float4 colour = {0, 0, 0, 1};
technique Draw {
    pass P {
        CullMode = NONE;
        fragment {
            uniform vec4 colour;
            layout(location = 0) out vec4 o_Color0;
            void main() { o_Color0 = colour; }
        }
    }
}
)";

TEST_F(EffectTest, SharedParameterSetOnOneEffectDrawsInAnother) {
    Effect* global = Make("shared float4 colour; shared float4x4 other;", pool_);
    Effect* drawing = Make(kColourEffect, pool_);
    Effect* alone = Make(kColourEffect, nullptr);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(global->SetVector("colour", red), platform::kOk);

    float seen[4] = {};
    ASSERT_EQ(drawing->GetVector("colour", seen), platform::kOk);
    EXPECT_EQ(std::vector<float>(seen, seen + 4), std::vector<float>(red, red + 4));
    alone->GetVector("colour", seen);
    EXPECT_EQ(std::vector<float>(seen, seen + 4), (std::vector<float>{0, 0, 0, 1}));

    uint32_t passes = 0;
    ASSERT_EQ(drawing->Begin(&passes, 0), platform::kOk);
    ASSERT_EQ(drawing->BeginPass(0), platform::kOk);
    EXPECT_EQ(device_.UniformFloats(device_.current, "colour"), std::vector<float>(red, red + 4));
    // A change inside the pass reaches the program at CommitChanges.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    global->SetVector("colour", green);
    ASSERT_EQ(drawing->CommitChanges(), platform::kOk);
    EXPECT_EQ(device_.UniformFloats(device_.current, "colour"),
              std::vector<float>(green, green + 4));
    drawing->EndPass();
    drawing->End();
    EXPECT_EQ(pool_->SharedCount(), 2u);
}

TEST_F(EffectTest, SharedParameterOfAnotherTypeIsRefused) {
    Make("shared float4 colour;", pool_);
    const std::vector<uint8_t> bytes = Compile("shared float3 colour;");
    Effect* effect = nullptr;
    std::string errors;
    EXPECT_EQ(Effect::Create(&device_, bytes.data(), bytes.size(), pool_, &effect, &errors),
              platform::kFail);
    EXPECT_EQ(effect, nullptr);
    EXPECT_NE(errors.find("colour"), std::string::npos);
}

TEST_F(EffectTest, TechniqueByNameAndPassPrograms) {
    Effect* probe = Probe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetCurrentTechnique()->name, "Solid");
    EXPECT_EQ(probe->SetTechnique("Missing"), platform::fx::kInvalidCall);
    ASSERT_NE(probe->GetTechniqueByName("ScreenQuad"), nullptr);
    ASSERT_EQ(probe->SetTechnique("ScreenQuad"), platform::kOk);
    uint32_t passes = 0;
    ASSERT_EQ(probe->Begin(&passes, 0), platform::kOk);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(probe->SetTechnique("Solid"), platform::fx::kInvalidCall);
    EXPECT_EQ(probe->BeginPass(1), platform::fx::kInvalidCall);
    int marker = 0;
    probe->SetTexture("sourceTexture", &marker);
    ASSERT_EQ(probe->BeginPass(0), platform::kOk);
    // Fragment only: the device's pre-transformed stage stands in for the vertex program.
    ASSERT_EQ(device_.programs.size(), 1u);
    EXPECT_TRUE(device_.programs[0].vertex.empty());
    EXPECT_NE(device_.programs[0].fragment.find("sourceSampler"), std::string::npos);
    EXPECT_EQ(device_.textures[0], &marker);
    EXPECT_EQ((device_.samplerStates[{0, kMinFilter}]), 1u);
    probe->EndPass();
    probe->End();
    EXPECT_EQ(device_.current, 0u);

    // A fixed-function pass builds no program and leaves the device's own stages.
    ASSERT_EQ(probe->SetTechnique("FixedFunction"), platform::kOk);
    probe->Begin(&passes, 0);
    ASSERT_EQ(probe->BeginPass(0), platform::kOk);
    EXPECT_EQ(device_.current, 0u);
    EXPECT_EQ(device_.renderStates[kAlphaBlendEnable], 1u);
    probe->End();
    EXPECT_EQ(device_.programs.size(), 1u);
}

TEST_F(EffectTest, EndRestoresWhatBeginSaved) {
    Effect* probe = Probe();
    int before = 0;
    device_.renderStates[kCullMode] = 3;
    device_.renderStates[kZEnable] = 1;
    device_.textures[0] = &before;
    device_.samplerStates[{0, kMinFilter}] = 2;
    int source = 0;
    probe->SetTexture("sourceTexture", &source);
    probe->SetTechnique("ScreenQuad");
    uint32_t passes = 0;
    probe->Begin(&passes, 0);
    probe->BeginPass(0);
    EXPECT_EQ(device_.renderStates[kCullMode], 1u);
    EXPECT_EQ(device_.renderStates[kZEnable], 0u);
    probe->EndPass();
    probe->End();
    EXPECT_EQ(device_.renderStates[kCullMode], 3u);
    EXPECT_EQ(device_.renderStates[kZEnable], 1u);
    EXPECT_EQ(device_.textures[0], &before);
    EXPECT_EQ(device_.samplerStates[(std::pair<uint32_t, uint32_t>{0, kMinFilter})], 2u);

    // Without saving, the pass's states stay.
    probe->Begin(&passes, platform::fx::kDoNotSaveState);
    probe->BeginPass(0);
    probe->End();
    EXPECT_EQ(device_.renderStates[kCullMode], 1u);
}

TEST_F(EffectTest, OperationsOutOfOrderFail) {
    Effect* probe = Probe();
    uint32_t passes = 7;
    EXPECT_EQ(probe->BeginPass(0), platform::fx::kInvalidCall);
    EXPECT_EQ(probe->CommitChanges(), platform::fx::kInvalidCall);
    EXPECT_EQ(probe->End(), platform::fx::kInvalidCall);
    ASSERT_EQ(probe->Begin(&passes, 0), platform::kOk);
    EXPECT_EQ(probe->Begin(&passes, 0), platform::fx::kInvalidCall);
    EXPECT_EQ(passes, 0u);
    probe->End();

    Effect* empty = Make("float a;", nullptr);
    EXPECT_EQ(empty->Begin(&passes, 0), platform::fx::kInvalidCall);

    device_.failPrograms = true;
    Effect* failing = Make(kColourEffect, nullptr);
    failing->Begin(&passes, 0);
    EXPECT_EQ(failing->BeginPass(0), platform::kFail);
    EXPECT_EQ(failing->End(), platform::kOk);
}

TEST_F(EffectTest, ParameterValuesConvertByKind) {
    Effect* effect = Make(R"(
float f; float3 v3; float4 arr[3]; float4x4 m; float4x4 bones[2]; float3x3 r;
int i; bool b; texture t; string s = "text";
)",
                          nullptr);
    const float v[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    float out[32] = {};
    EXPECT_EQ(effect->SetVector("v3", v), platform::kOk);
    effect->GetVector("v3", out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 0.0f}));
    EXPECT_EQ(effect->SetFloat("i", 2.9f), platform::kOk);
    int32_t whole = 0;
    effect->GetInt("i", whole);
    EXPECT_EQ(whole, 2);
    effect->SetInt("b", 5);
    bool flag = false;
    effect->GetBool("b", flag);
    EXPECT_TRUE(flag);
    effect->SetInt("f", 3);
    float single = 0.0f;
    effect->GetFloat("f", single);
    EXPECT_EQ(single, 3.0f);

    const float vectors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(effect->SetVectorArray("arr", vectors, 3), platform::kOk);
    EXPECT_EQ(effect->SetVectorArray("arr", vectors, 4), platform::fx::kInvalidCall);
    effect->GetVectorArray("arr", out, 3);
    EXPECT_EQ(std::vector<float>(out, out + 12), std::vector<float>(vectors, vectors + 12));

    float matrices[32];
    for (int k = 0; k < 32; ++k) {
        matrices[k] = static_cast<float>(k);
    }
    EXPECT_EQ(effect->SetMatrixArray("bones", matrices, 2), platform::kOk);
    EXPECT_EQ(effect->SetMatrixArray("bones", matrices, 3), platform::fx::kInvalidCall);
    effect->GetMatrixArray("bones", out, 2);
    EXPECT_EQ(std::vector<float>(out, out + 32), std::vector<float>(matrices, matrices + 32));
    effect->SetMatrix("r", matrices);
    effect->GetMatrix("r", out);
    EXPECT_EQ(std::vector<float>(out, out + 16),
              (std::vector<float>{0, 1, 2, 0, 4, 5, 6, 0, 8, 9, 10, 0, 0, 0, 0, 1}));

    // By bytes: at most the parameter's size.
    const float colour[3] = {0.1f, 0.2f, 0.3f};
    EXPECT_EQ(effect->SetValue("arr", colour, 12), platform::kOk);
    EXPECT_EQ(effect->SetValue("v3", vectors, 16), platform::fx::kInvalidCall);
    effect->GetValue("arr", out, 16);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 4.0f}));

    std::string text;
    EXPECT_EQ(effect->GetString("s", text), platform::kOk);
    EXPECT_EQ(text, "text");

    // Wrong kinds and unknown names.
    int marker = 0;
    EXPECT_EQ(effect->SetMatrix("v3", matrices), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetVector("m", v), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetTexture("f", &marker), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetValue("t", v, 4), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetFloat("nothing", 1.0f), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->GetString("f", text), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetTexture("t", &marker), platform::kOk);
}

TEST_F(EffectTest, AnnotationsAndDescriptionsReadBack) {
    Effect* probe = Probe();
    ASSERT_NE(probe, nullptr);
    // Walk the parameters by index as a post-processing step does.
    std::vector<std::string> converted;
    for (uint32_t i = 0; probe->GetParameterDesc(i) != nullptr; ++i) {
        const platform::fx::ParamDesc* desc = probe->GetParameterDesc(i);
        const platform::fx::Annotation* note =
            probe->GetParameterAnnotation(desc->name, "ConvertPixelsToTexels");
        if (note != nullptr) {
            converted.push_back(desc->name + "->" + note->text);
            EXPECT_EQ(desc->elements, 2u);
            EXPECT_EQ(desc->columns, 4);
        }
    }
    EXPECT_EQ(converted, std::vector<std::string>{"offsets->offsetsTexels"});
    EXPECT_EQ(probe->GetParameterDesc(probe->GetParameterCount()), nullptr);
    EXPECT_EQ(probe->GetParameterAnnotation("tint", "UIName")->text, "Tint");
    EXPECT_EQ(probe->GetParameterAnnotation("tint", "UIMin")->numbers,
              std::vector<float>{0.0f});
    EXPECT_EQ(probe->GetPassAnnotation("ScreenQuad", 0, "fScaleX")->numbers,
              std::vector<float>{0.25f});
    EXPECT_EQ(probe->GetPassAnnotation("Solid", 0, "Purpose")->text, "colour");
    EXPECT_EQ(probe->GetPassAnnotation("ScreenQuad", 0, "fScaleZ"), nullptr);
    EXPECT_EQ(probe->GetPassAnnotation("ScreenQuad", 1, "fScaleX"), nullptr);
    EXPECT_EQ(probe->GetParameterAnnotation("nothing", "UIName"), nullptr);
    EXPECT_TRUE(probe->GetParameterDesc("g_cDiffuseColor1")->shared);
}

TEST_F(EffectTest, CorruptOrMissingFileFailsToLoad) {
    const std::string folder = std::getenv("PELAGON_BUILD_DIR");
    const std::string native = folder + "/corrupt-probe.fxo";
    std::vector<uint8_t> bytes = Compile(kColourEffect);
    bytes.resize(bytes.size() / 2);
    std::ofstream(native, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    for (const std::string& path :
         {platform::files::ToWindowsPath(native), std::string("Shader\\Nothing.fxo"),
          std::string()}) {
        Effect* effect = reinterpret_cast<Effect*>(&device_);
        std::string errors;
        EXPECT_EQ(platform::fx::CreateEffectFromFile(&device_, path, pool_, &effect, &errors),
                  platform::kFail)
            << path;
        EXPECT_EQ(effect, nullptr);
        EXPECT_FALSE(errors.empty());
    }
    std::remove(native.c_str());
}

TEST_F(EffectTest, ReleasingTheEffectGivesBackItsPrograms) {
    Effect* effect = Make(kColourEffect, pool_);
    uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    effect->End();
    effect->AddRef();
    EXPECT_EQ(effect->Release(), 1u);
    effects_.clear();
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_EQ(device_.destroyed, std::vector<platform::fx::ProgramId>{1});
}

} // namespace
