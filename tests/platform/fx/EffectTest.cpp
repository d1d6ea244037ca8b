/*
 * Tests effects on a device that records draws, so that the shaders, textures and states in force
 * can be read back from a recorded draw. Effect text is compiled in memory, or a built effect is
 * loaded from the program folder, and then taken through Begin, BeginPass, drawing, EndPass and
 * End. A pool shares parameters between the effects created with it. The fixture keeps the effects
 * its helpers make and releases them before the pool and the textures. Value conversion,
 * annotations, failed loads and reference counts are covered too.
 */
#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using platform::fx::Effect;
using platform::fx::EffectPool;

namespace {

using namespace platform::gfx;

// Parses the text, takes its form for level 2 and writes the bytes that Effect::Create reads. A
// parse error fails the test with its line and message.
std::vector<uint8_t> Compile(const std::string& text) {
    EffectSource source;
    SourceError error;
    EXPECT_TRUE(ParseEffectSource(text, source, error)) << error.line << ": " << error.message;
    return WriteFxo(EffectForLevel(source, 2));
}

// Effects made in a test, released at its end.
class EffectTest : public NullDeviceFixture {
protected:
    // The base class and the member initializers run first, so device_ and pool_ are ready here.
    EffectTest() {
        device_->CreateTexture(4, 4, 1, 0, FmtA8R8G8B8, PoolManaged, &texture_);
        device_->CreateTexture(4, 4, 1, 0, FmtA8R8G8B8, PoolManaged, &other_);
    }
    // Effects hold references to the device and to textures set on them, so they go first. Stage 0
    // is cleared before the textures are released, as a test may have left one bound.
    ~EffectTest() override {
        for (Effect* effect : effects_) {
            effect->Release();
        }
        pool_->Release();
        device_->SetTexture(0, nullptr);
        texture_->Release();
        other_->Release();
    }

    // A null pool gives the effect values of its own. The effect is entered in effects_ for the
    // destructor, so a test that releases it must take it out of the list.
    Effect* Make(const std::string& text, EffectPool* pool) {
        const std::vector<uint8_t> bytes = Compile(text);
        Effect* effect = nullptr;
        std::string errors;
        EXPECT_EQ(Effect::Create(device_, bytes.data(), bytes.size(), pool, &effect, &errors),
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
        EXPECT_EQ(platform::fx::CreateEffectFromFile(device_, path, pool_, &effect, nullptr),
                  platform::kOk);
        if (effect != nullptr) {
            effects_.push_back(effect);
        }
        return effect;
    }

    Texture* texture_ = nullptr;
    Texture* other_ = nullptr;
    EffectPool* pool_ = platform::fx::CreateEffectPool();
    std::vector<Effect*> effects_;
};

// The uniform has the parameter's name, which is how the value reaches the shader. The pass has a
// fragment part alone, and the default colour is opaque black.
const char* kColourEffect = R"(
shared float4 colour = {0, 0, 0, 1};
technique Draw {
    pass P {
        CullMode = NONE;
        fragment {
            uniform vec4 colour;
            layout(location = 0) out vec4 o_color0;
            void main() { o_color0 = colour; }
        }
    }
}
)";

TEST_F(EffectTest, SharedParameterSetOnOneEffectDrawsInAnother) {
    // The second shared parameter is not drawn with; it is there to be counted in the pool at the
    // end.
    Effect* global = Make("shared float4 colour; shared float4x4 other;", pool_);
    Effect* drawing = Make(kColourEffect, pool_);
    // The same text without a pool: this effect must keep its default.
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
    const RecordedDraw& first = DrawQuad();
    ASSERT_NE(first.pixelShader, nullptr);
    EXPECT_EQ(first.vertexShader, nullptr);
    EXPECT_EQ(UniformFloats(first.pixelShader, "colour"), std::vector<float>(red, red + 4));
    // A change inside the pass reaches the shader at CommitChanges.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    global->SetVector("colour", green);
    ASSERT_EQ(drawing->CommitChanges(), platform::kOk);
    EXPECT_EQ(UniformFloats(DrawQuad().pixelShader, "colour"),
              std::vector<float>(green, green + 4));
    drawing->EndPass();
    drawing->End();
    // The colour is declared by two effects in the pool but counts once; the effect without a pool
    // adds nothing.
    EXPECT_EQ(pool_->SharedCount(), 2u);
}

TEST_F(EffectTest, SharedParameterOfAnotherTypeIsRefused) {
    Make("shared float4 colour;", pool_);
    // The pool keeps one value per name, which cannot be float4 and float3 at once. The error text
    // has to name the parameter.
    const std::vector<uint8_t> bytes = Compile("shared float3 colour;");
    Effect* effect = nullptr;
    std::string errors;
    EXPECT_EQ(Effect::Create(device_, bytes.data(), bytes.size(), pool_, &effect, &errors),
              platform::kFail);
    EXPECT_EQ(effect, nullptr);
    EXPECT_NE(errors.find("colour"), std::string::npos);
}

TEST_F(EffectTest, TechniqueByNameAndPassPrograms) {
    Effect* probe = Probe();
    ASSERT_NE(probe, nullptr);
    // A loaded effect has a current technique before one is chosen.
    EXPECT_EQ(probe->GetCurrentTechnique()->name, "Solid");
    EXPECT_EQ(probe->SetTechnique("Missing"), platform::fx::kInvalidCall);
    ASSERT_NE(probe->GetTechniqueByName("ScreenQuad"), nullptr);
    ASSERT_EQ(probe->SetTechnique("ScreenQuad"), platform::kOk);
    uint32_t passes = 0;
    ASSERT_EQ(probe->Begin(&passes, 0), platform::kOk);
    EXPECT_EQ(passes, 1u);
    // Between Begin and End the technique is fixed, and with a single pass index 1 is out of
    // range.
    EXPECT_EQ(probe->SetTechnique("Solid"), platform::fx::kInvalidCall);
    EXPECT_EQ(probe->BeginPass(1), platform::fx::kInvalidCall);
    // Set before BeginPass, which puts the texture on the device.
    probe->SetTexture("sourceTexture", texture_);
    ASSERT_EQ(probe->BeginPass(0), platform::kOk);
    const RecordedDraw& draw = DrawQuad();
    // Fragment only: the device's pre-transformed stage stands in for the vertex shader.
    EXPECT_EQ(draw.vertexShader, nullptr);
    ASSERT_NE(draw.pixelShader, nullptr);
    EXPECT_NE(static_cast<CoreShader*>(draw.pixelShader)->Source().find("sourceSampler"),
              std::string::npos);
    EXPECT_EQ(draw.textures[0], texture_);
    EXPECT_EQ(draw.renderStates[RsZEnable], 0u);
    uint32_t filter = 0;
    device_->GetSamplerState(0, SampMinFilter, &filter);
    EXPECT_EQ(filter, static_cast<uint32_t>(TexfPoint));
    probe->EndPass();
    probe->End();
    // End has put back the state from before Begin, when no pixel shader was set.
    EXPECT_EQ(DrawQuad().pixelShader, nullptr);

    // A technique chosen by name: the vertex and pixel shaders of its pass.
    ASSERT_EQ(probe->SetTechnique("Solid"), platform::kOk);
    probe->Begin(&passes, 0);
    probe->BeginPass(0);
    const RecordedDraw& solid = DrawQuad();
    EXPECT_NE(solid.vertexShader, nullptr);
    EXPECT_NE(solid.pixelShader, nullptr);
    // No EndPass comes before this End, yet the effect is free again: the SetTechnique that
    // follows succeeds.
    probe->End();

    // A fixed-function pass sets its states and no shader.
    ASSERT_EQ(probe->SetTechnique("FixedFunction"), platform::kOk);
    probe->Begin(&passes, 0);
    ASSERT_EQ(probe->BeginPass(0), platform::kOk);
    const RecordedDraw& fixed = DrawQuad();
    EXPECT_EQ(fixed.vertexShader, nullptr);
    EXPECT_EQ(fixed.pixelShader, nullptr);
    EXPECT_EQ(fixed.renderStates[RsAlphaBlendEnable], 1u);
    EXPECT_EQ(fixed.renderStates[RsCullMode], static_cast<uint32_t>(CullCw));
    probe->End();
}

TEST_F(EffectTest, EndRestoresWhatBeginSaved) {
    Effect* probe = Probe();
    // Cull mode, Z, texture and filter get values that differ from those of the pass, so a missing
    // restore would show.
    device_->SetRenderState(RsCullMode, CullCcw);
    device_->SetRenderState(RsZEnable, 1);
    device_->SetTexture(0, other_);
    device_->SetSamplerState(0, SampMinFilter, TexfLinear);
    probe->SetTexture("sourceTexture", texture_);
    probe->SetTechnique("ScreenQuad");
    uint32_t passes = 0;
    probe->Begin(&passes, 0);
    probe->BeginPass(0);
    const RecordedDraw& inside = DrawQuad();
    EXPECT_EQ(inside.renderStates[RsCullMode], static_cast<uint32_t>(CullNone));
    EXPECT_EQ(inside.textures[0], texture_);
    probe->EndPass();
    probe->End();
    const RecordedDraw& after = DrawQuad();
    EXPECT_EQ(after.renderStates[RsCullMode], static_cast<uint32_t>(CullCcw));
    EXPECT_EQ(after.renderStates[RsZEnable], 1u);
    EXPECT_EQ(after.textures[0], other_);
    uint32_t filter = 0;
    device_->GetSamplerState(0, SampMinFilter, &filter);
    EXPECT_EQ(filter, static_cast<uint32_t>(TexfLinear));

    EXPECT_EQ(after.pixelShader, nullptr);

    // Without saving, the pass's states and shaders stay.
    probe->Begin(&passes, platform::fx::kDoNotSaveState);
    probe->BeginPass(0);
    probe->End();
    EXPECT_EQ(RenderState(RsCullMode), static_cast<uint32_t>(CullNone));
    EXPECT_NE(DrawQuad().pixelShader, nullptr);
    // Nothing restores the shader here, so the test takes it off itself before the effect is
    // released.
    device_->SetPixelShader(nullptr);
}

TEST_F(EffectTest, OperationsOutOfOrderFail) {
    Effect* probe = Probe();
    uint32_t passes = 7;
    EXPECT_EQ(probe->BeginPass(0), platform::fx::kInvalidCall);
    EXPECT_EQ(probe->CommitChanges(), platform::fx::kInvalidCall);
    EXPECT_EQ(probe->End(), platform::fx::kInvalidCall);
    ASSERT_EQ(probe->Begin(&passes, 0), platform::kOk);
    EXPECT_EQ(probe->Begin(&passes, 0), platform::fx::kInvalidCall);
    // The refused second Begin sets the count to 0, so a caller looping over it would run no pass.
    EXPECT_EQ(passes, 0u);
    probe->End();

    // With a parameter but no technique there is nothing to begin.
    Effect* empty = Make("float a;", nullptr);
    EXPECT_EQ(empty->Begin(&passes, 0), platform::fx::kInvalidCall);
}

TEST_F(EffectTest, ParameterValuesConvertByKind) {
    Effect* effect = Make(R"(
float f; float3 v3; float4 arr[3]; float4x4 m; float4x4 bones[2];
int i; bool b; texture t; string s = "text";
)",
                          nullptr);
    const float v[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    float out[32] = {};
    // Three of the four components are stored; reading back into four fills the last with 0.
    EXPECT_EQ(effect->SetVector("v3", v), platform::kOk);
    effect->GetVector("v3", out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 0.0f}));
    // A float loses its fraction on the way to an int, 2.9 becoming 2; below, a non-zero int
    // becomes true.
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
    // One vector more than the array's three elements is refused, not cut short.
    EXPECT_EQ(effect->SetVectorArray("arr", vectors, 4), platform::fx::kInvalidCall);
    effect->GetVectorArray("arr", out, 3);
    EXPECT_EQ(std::vector<float>(out, out + 12), std::vector<float>(vectors, vectors + 12));

    float matrices[32];
    // The 32 values all differ, so swapped matrices or rows would be seen.
    for (int k = 0; k < 32; ++k) {
        matrices[k] = static_cast<float>(k);
    }
    EXPECT_EQ(effect->SetMatrixArray("bones", matrices, 2), platform::kOk);
    EXPECT_EQ(effect->SetMatrixArray("bones", matrices, 3), platform::fx::kInvalidCall);
    effect->GetMatrixArray("bones", out, 2);
    EXPECT_EQ(std::vector<float>(out, out + 32), std::vector<float>(matrices, matrices + 32));
    // A matrix set on an array sets its first element.
    effect->SetMatrix("bones", matrices + 16);
    // Reads the first matrix, now 16 to 31, the values that the array call had put in the second.
    effect->GetMatrix("bones", out);
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(matrices + 16, matrices + 32));

    // By bytes: at most the parameter's size.
    const float colour[3] = {0.1f, 0.2f, 0.3f};
    // Twelve bytes are the first three floats of the first element; its fourth keeps the 4 from
    // SetVectorArray. The float3 has 12 bytes in all, so 16 are refused.
    EXPECT_EQ(effect->SetValue("arr", colour, 12), platform::kOk);
    EXPECT_EQ(effect->SetValue("v3", vectors, 16), platform::fx::kInvalidCall);
    effect->GetValue("arr", out, 16);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 4.0f}));

    std::string text;
    EXPECT_EQ(effect->GetString("s", text), platform::kOk);
    EXPECT_EQ(text, "text");

    // Wrong kinds and unknown names.
    EXPECT_EQ(effect->SetMatrix("v3", matrices), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetVector("m", v), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetTexture("f", texture_), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetValue("t", v, 4), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetFloat("nothing", 1.0f), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->GetString("f", text), platform::fx::kInvalidCall);
    EXPECT_EQ(effect->SetTexture("t", texture_), platform::kOk);
    BaseTexture* held = nullptr;
    effect->GetTexture("t", held);
    EXPECT_EQ(held, texture_);
}

TEST_F(EffectTest, AnnotationsAndDescriptionsReadBack) {
    Effect* probe = Probe();
    ASSERT_NE(probe, nullptr);
    // Walk the parameters by index as a post-processing step does.
    std::vector<std::string> converted;
    // An index past the end gives null, which ends the walk.
    for (uint32_t i = 0; probe->GetParameterDesc(i) != nullptr; ++i) {
        const platform::fx::ParamDesc* desc = probe->GetParameterDesc(i);
        const platform::fx::Annotation* note =
            probe->GetParameterAnnotation(desc->name, "ConvertPixelsToTexels");
        if (note != nullptr) {
            // The annotation's text gives a second name, so the pair is kept as one string to
            // compare.
            converted.push_back(desc->name + "->" + note->text);
            EXPECT_EQ(desc->elements, 2u);
            EXPECT_EQ(desc->columns, 4);
        }
    }
    EXPECT_EQ(converted, std::vector<std::string>{"offsetsTexels->offsetsPixels"});
    EXPECT_EQ(probe->GetParameterDesc(probe->GetParameterCount()), nullptr);
    // Annotations holding a string are read from text, and numeric ones from numbers.
    EXPECT_EQ(probe->GetParameterAnnotation("tint", "UIName")->text, "Tint");
    EXPECT_EQ(probe->GetParameterAnnotation("tint", "UIMin")->numbers, std::vector<float>{0.0f});
    EXPECT_EQ(probe->GetPassAnnotation("ScreenQuad", 0, "fScaleX")->numbers,
              std::vector<float>{0.25f});
    EXPECT_EQ(probe->GetPassAnnotation("Solid", 0, "Purpose")->text, "colour");
    // An unknown name and a pass index out of range both give null.
    EXPECT_EQ(probe->GetPassAnnotation("ScreenQuad", 0, "fScaleZ"), nullptr);
    EXPECT_EQ(probe->GetPassAnnotation("ScreenQuad", 1, "fScaleX"), nullptr);
    EXPECT_EQ(probe->GetParameterAnnotation("nothing", "UIName"), nullptr);
    EXPECT_TRUE(probe->GetParameterDesc("g_cDiffuseColor1")->shared);
}

TEST_F(EffectTest, CorruptOrMissingFileFailsToLoad) {
    const std::string folder = std::getenv("PELAGON_BUILD_DIR");
    const std::string native = folder + "/corrupt-probe.fxo";
    std::vector<uint8_t> bytes = Compile(kColourEffect);
    // Half of a valid file begins correctly and then ends too soon.
    bytes.resize(bytes.size() / 2);
    // The stream is a temporary, so the file is closed before the loads below.
    std::ofstream(native, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    for (const std::string& path : {platform::files::ToWindowsPath(native),
                                    std::string("Shader\\Nothing.fxo"), std::string()}) {
        // A non-null value that is not used as an effect: it shows that a failed load writes null
        // instead of leaving the pointer as it was.
        Effect* effect = reinterpret_cast<Effect*>(device_);
        std::string errors;
        EXPECT_EQ(platform::fx::CreateEffectFromFile(device_, path, pool_, &effect, &errors),
                  platform::kFail)
            << path;
        EXPECT_EQ(effect, nullptr);
        EXPECT_FALSE(errors.empty());
    }
    std::remove(native.c_str());
}

TEST_F(EffectTest, EffectHoldsItsDeviceAndTexturesUntilReleased) {
    Effect* effect = Make("texture t;", nullptr);
    effect->SetTexture("t", texture_);
    texture_->AddRef();
    // Release returns the count that is left, so a pair of AddRef and Release reads it: 2 is the
    // test's own reference and the effect's.
    EXPECT_EQ(texture_->Release(), 2u);
    device_->AddRef();
    const uint32_t withEffect = device_->Release();
    // The test releases the effect itself, so the list is emptied first; otherwise the destructor
    // would release it again.
    effects_.clear();
    EXPECT_EQ(effect->Release(), 0u);
    texture_->AddRef();
    EXPECT_EQ(texture_->Release(), 1u);
    device_->AddRef();
    // Exactly one device reference goes with the effect.
    EXPECT_EQ(device_->Release(), withEffect - 1);
}

} // namespace
