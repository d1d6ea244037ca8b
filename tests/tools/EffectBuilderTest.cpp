/*
 * Exercises the effect compiler from the inside out. Parser tests hand text in memory to
 * ParseEffectSource and look at the resulting EffectSource, or at the line and message of the
 * SourceError. Builder tests write .fx sources into one scratch folder, let BuildEffects compile
 * them into another, and judge the report text and the .fxo files found there. The final test
 * reads effects already installed under PELAGON_PROGRAM_FOLDER, which must be set in the
 * environment. Sources built on kGoodPass need a float4x4 m declared in front of it.
 */
#include "lib/EffectBuilder.h"
#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/fx/FxoFormat.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::fx::EffectDesc;
using platform::fx::ParamDesc;
using platform::fx::ParamType;

namespace {

// Binary mode keeps the bytes of an .fxo exactly as written. A file that cannot be opened gives an
// empty string rather than an error, so the caller has to notice.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parse failure is recorded with the path and the reader's error, but does not stop the test,
// because a function that returns a value cannot use ASSERT. Callers still get a description back
// and check its techniques or parameters themselves.
EffectDesc LoadFxo(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    EffectDesc effect;
    std::string error;
    EXPECT_TRUE(
        ReadFxo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), effect, error))
        << path << ": " << error;
    return effect;
}

// Owns a fresh temporary folder for the length of one test, so runs side by side do not see each
// other's files.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp overwrites the X characters in place, so the name must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/pelagon-fx-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void Write(const std::string& relative, const std::string& text) const {
        // An ofstream does not create missing folders, so nested names such as
        // Shader/PostProcess/Bad.fx need their parents made first.
        fs::create_directories((path / relative).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a builder reads it.
        std::ofstream(path / relative, std::ios::binary) << text;
    }
    fs::path path;
};

const char* kGoodPass = R"(
technique T {
    pass P {
        vertex {
            uniform mat4 m;
            in vec4 a_position;
            void main() { gl_Position = m * a_position; } // } is no end
        }
        fragment {
            layout(location = 0) out vec4 o_color0;
            void main() { o_color0 = vec4(1.0); }
        }
    }
}
)";

TEST(EffectSourceTest, ErrorsCarryTheirSourceLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"float a;\nfloat4 b = {1, 2};\n", 2, "needs 4 values"},
        {"float a;\n\nhalf b;\n", 3, "unknown type"},
        {"float a;\nfloat a;\n", 2, "declared twice"},
        {"texture t;\nsampler s {\n  Texture = t;\n  MinFilter = BLURRY;\n}\n", 4, "BLURRY"},
        {"sampler s { Texture = nothing; }\n", 1, "no texture parameter"},
        {"technique T {\n pass P {\n  CullMode = SIDEWAYS;\n }\n}\n", 3, "SIDEWAYS"},
        {"technique T {\n pass P {\n  Wobble = TRUE;\n }\n}\n", 3, "unknown render state"},
        {"float4 c;\ntechnique T {\n pass P {\n  fragment {\n   uniform vec3 c;\n  }\n }\n}\n", 5,
         "must be declared as vec4 c"},
        {"technique T {\n pass P {\n  fragment {\n\n   uniform float ghost;\n  }\n }\n}\n", 5,
         "names no parameter"},
        {"technique T {\n pass P {\n  vertex { void main() {} }\n }\n}\n", 1,
         "without a fragment program"},
        {"float a < string Note = \"x; >;\n", 1, "closing quote"},
        {"technique T levels 1 { }\n", 1, "names a level the file does not"},
        {"float m[2] = {1, 2};\nstring s = 3;\n", 2, "quoted text"},
    };
    for (const Case& c : cases) {
        EffectSource source;
        SourceError error;
        EXPECT_FALSE(ParseEffectSource(c.text, source, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << "\n" << error.message;
        // Only a fragment of the message is compared, so its wording may change around that
        // fragment.
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

// Numbers far beyond an integer's range are refused by their range, never cast first.
TEST(EffectSourceTest, NumbersBeyondTheIntegerRangeAreRefused) {
    // The integer literal here, 2147483648, is one past the largest 32-bit signed value; the other
    // inline numbers lie much further out.
    const std::string cases[] = {
        testing_support::RegressionText("EffectSource/levels-3e31.fx"),
        testing_support::RegressionText("EffectSource/int-5e29.fx"),
        "bool b = -5e29;\n",
        "int2 a = {1, 2147483648};\n",
        "technique T levels 1e20 { }\n",
    };
    for (const std::string& text : cases) {
        ASSERT_FALSE(text.empty());
        EffectSource source;
        SourceError error;
        EXPECT_FALSE(ParseEffectSource(text, source, error)) << text;
        EXPECT_EQ(error.line, 1) << text << "\n" << error.message;
    }
    // The accepted side of the limit: -2147483648 is the smallest 32-bit integer, and 2147483520
    // is 2^31 - 128, the largest single-precision float below 2^31.
    EffectSource source;
    SourceError error;
    EXPECT_TRUE(ParseEffectSource("int2 a = {-2147483648, 2147483520};\n", source, error))
        << error.message;
}

TEST(EffectSourceTest, ParsesTypesDefaultsAnnotationsAndStates) {
    const std::string text = R"(
levels 0, 2;
shared float4x4 bones[3] : BONES;
int count = 7;
bool flag = true;
float2 uv < string ConvertPixelsToTexels = "uvTexels"; float fScaleX = 0.25; > = {0.5, -1.5e1};
texture tex;
sampler smp { Texture = <tex>; AddressU = CLAMP; MipFilter = LINEAR; }
technique Full levels 2 < int Order = 3; > {
    pass A < float fScaleY = 4; > { ZEnable = FALSE; SrcBlend = INVSRCALPHA; FogStart = 1.5; }
    pass B { }
}
technique Fallback { pass A { ColorWriteEnable = 0x0F; } }
)";
    EffectSource source;
    SourceError error;
    ASSERT_TRUE(ParseEffectSource(text, source, error)) << error.line << ": " << error.message;
    const EffectDesc& effect = source.effect;
    // Bones, count, flag, uv and tex make five; the sampler is kept in a list of its own.
    ASSERT_EQ(effect.parameters.size(), 5u);
    const ParamDesc& bones = effect.parameters[0];
    EXPECT_TRUE(bones.shared);
    EXPECT_EQ(bones.rows, 4);
    EXPECT_EQ(bones.columns, 4);
    EXPECT_EQ(bones.elements, 3u);
    EXPECT_EQ(bones.semantic, "BONES");
    // Values are counted over the whole array: 4 rows x 4 columns x 3 elements = 48.
    EXPECT_EQ(bones.ValueCount(), 48u);
    EXPECT_EQ(effect.parameters[1].type, ParamType::Int);
    // Defaults are raw little-endian bytes, four per value; a bool takes four as well.
    EXPECT_EQ(effect.parameters[1].defaultData, (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(effect.parameters[2].defaultData, (std::vector<uint8_t>{1, 0, 0, 0}));
    const ParamDesc& uv = effect.parameters[3];
    ASSERT_EQ(uv.annotations.size(), 2u);
    EXPECT_EQ(uv.annotations[0].text, "uvTexels");
    EXPECT_EQ(uv.annotations[1].numbers, std::vector<float>{0.25f});
    float second = 0.0f;
    // The second component starts at byte 4, and -1.5e1 is -15. Copying the bytes avoids reading a
    // float through a byte pointer.
    std::memcpy(&second, uv.defaultData.data() + 4, 4);
    EXPECT_EQ(second, -15.0f);
    ASSERT_EQ(effect.samplers.size(), 1u);
    EXPECT_EQ(effect.samplers[0].texture, "tex");
    // Each pair is a state number and its value, in source order: AddressU = CLAMP gives {1, 3}
    // and MipFilter = LINEAR gives {7, 2}. The Texture entry is not a state; it fills the texture
    // name.
    EXPECT_EQ(effect.samplers[0].states,
              (std::vector<platform::fx::StateAssignment>{{1, 3}, {7, 2}}));
    const platform::fx::PassDesc& pass = effect.techniques[0].passes[0];
    // Render state values are 32-bit integers, so a float state such as FogStart is stored as its
    // bit pattern, not rounded to 1.
    const float fogStart = 1.5f;
    uint32_t fogBits = 0;
    std::memcpy(&fogBits, &fogStart, 4);
    EXPECT_EQ(pass.renderStates,
              (std::vector<platform::fx::StateAssignment>{{7, 0}, {19, 6}, {36, fogBits}}));
    EXPECT_EQ(effect.techniques[0].annotations[0].numbers, std::vector<float>{3.0f});
    EXPECT_EQ(effect.techniques[1].passes[0].renderStates[0].second, 0x0Fu);

    EXPECT_EQ(source.levels, (std::vector<int>{0, 2}));
    // Full is limited to level 2, while Fallback names no level and so belongs to each. Level 2
    // therefore holds both techniques and level 0 only Fallback.
    EXPECT_EQ(EffectForLevel(source, 2).techniques.size(), 2u);
    ASSERT_EQ(EffectForLevel(source, 0).techniques.size(), 1u);
    EXPECT_EQ(EffectForLevel(source, 0).techniques[0].name, "Fallback");
    // Level 2 takes the plain file name; lower levels carry their number as a suffix.
    EXPECT_EQ(CompiledFileName("Sand", 0), "Sand_0.fxo");
    EXPECT_EQ(CompiledFileName("Sand", 2), "Sand.fxo");
}

TEST(EffectSourceTest, GlslBodiesKeepTheirTextAndLines) {
    EffectSource source;
    SourceError error;
    ASSERT_TRUE(ParseEffectSource(std::string("float4x4 m;\n") + kGoodPass, source, error))
        << error.message;
    const platform::fx::PassDesc& pass = source.effect.techniques[0].passes[0];
    EXPECT_NE(pass.vertexGlsl.find("gl_Position = m * a_position;"), std::string::npos);
    // A closing brace inside a body's comment does not end the body.
    EXPECT_EQ(source.techniques[0].passes[0].vertexLine, 5);
    EXPECT_EQ(source.techniques[0].passes[0].fragmentLine, 10);
}

TEST(EffectBuilderTest, BrokenGlslFailsWithFileAndLine) {
    ScratchFolder content;
    ScratchFolder program;
    std::string text = std::string("float4x4 m;\n") + kGoodPass;
    // Line 8 of the source: the vertex program's main.
    const std::string good = "void main() { gl_Position = m * a_position; }";
    text.replace(text.find(good), good.size(), "void main() { gl_Position = m * undeclared; }");
    content.Write("Shader/Broken.fx", text);
    content.Write("Shader/Good.fx", std::string("float4x4 m;\n") + kGoodPass);
    std::string report;
    EXPECT_FALSE(BuildEffects(program.path.string(), content.path.string(), report));
    const std::string expected = (content.path / "Shader/Broken.fx").string() + ":8: error:";
    EXPECT_NE(report.find(expected), std::string::npos) << report;
    EXPECT_NE(report.find("undeclared"), std::string::npos) << report;
    // One broken source makes the whole build return false, yet the other source is still compiled
    // and written.
    EXPECT_FALSE(fs::exists(program.path / "Shader/Broken.fxo"));
    EXPECT_TRUE(fs::exists(program.path / "Shader/Good.fxo"));
}

TEST(EffectBuilderTest, StagesOfAPassMustLink) {
    ScratchFolder content;
    ScratchFolder program;
    // Each stage is valid by itself; only the vec4 output meeting a vec2 input of the same name is
    // wrong. The error thus appears at linking, and the report names the file without a line.
    content.Write("Shader/Mismatch.fx", R"(technique T {
    pass P {
        vertex {
            in vec4 a_position;
            out vec4 v_texcoord0;
            void main() { gl_Position = a_position; v_texcoord0 = a_position; }
        }
        fragment {
            in vec2 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() { o_color0 = v_texcoord0.xyxy; }
        }
    }
}
)");
    std::string report;
    EXPECT_FALSE(BuildEffects(program.path.string(), content.path.string(), report));
    EXPECT_NE(report.find("Mismatch.fx: error: Linking"), std::string::npos) << report;
    EXPECT_NE(report.find("v_texcoord0"), std::string::npos) << report;
}

TEST(EffectBuilderTest, SyntaxErrorFailsWithFileAndLine) {
    ScratchFolder content;
    ScratchFolder program;
    content.Write("Shader/PostProcess/Bad.fx", "float a;\nfloat b = ;\n");
    std::string report;
    EXPECT_FALSE(BuildEffects(program.path.string(), content.path.string(), report));
    // The reported path keeps the source's subfolder, although compiled files are written without
    // it.
    EXPECT_NE(report.find("Shader/PostProcess/Bad.fx:2: error:"), std::string::npos) << report;
}

TEST(EffectBuilderTest, WritesEveryLevelFlatIntoTheShaderFolder) {
    ScratchFolder content;
    ScratchFolder program;
    content.Write("Shader/PostProcess/Filter.fx",
                  std::string("levels 0, 1, 2;\nfloat4x4 m;\n") + kGoodPass);
    std::string report;
    ASSERT_TRUE(BuildEffects(program.path.string(), content.path.string(), report)) << report;
    // T names no level, so it must be present in all three files.
    for (const char* name : {"Filter.fxo", "Filter_1.fxo", "Filter_0.fxo"}) {
        const EffectDesc effect = LoadFxo(program.path / "Shader" / name);
        ASSERT_EQ(effect.techniques.size(), 1u) << name;
        EXPECT_EQ(effect.techniques[0].name, "T");
    }
    // A second source of the same file name would overwrite the first.
    content.Write("Shader/Other/Filter.fx", "float a;\n");
    // Filter.fx from the first build is still in the content folder, so this run meets both
    // sources.
    EXPECT_FALSE(BuildEffects(program.path.string(), content.path.string(), report));
    EXPECT_NE(report.find("installs as the same file"), std::string::npos) << report;
}

TEST(InstalledEffectsTest, GlobalParameterHoldsTheSharedParameters) {
    const fs::path folder = fs::path(std::getenv("PELAGON_PROGRAM_FOLDER")) / "Shader";
    for (const char* name :
         {"GlobalParameter.fxo", "GlobalParameter_1.fxo", "GlobalParameter_0.fxo"}) {
        const EffectDesc effect = LoadFxo(folder / name);
        const char* shared[] = {"g_vFogParam",       "g_vFogDist",       "g_vFogColor",
                                "g_fLightIntensity", "g_cAmbientColor1", "g_cDiffuseColor1",
                                "g_vLightDir1",      "g_mViewInvert",    "g_mViewProj",
                                "g_WaterTexture",    "g_iNumBones",      "g_WorldMatrix",
                                "mWorldMatrixArray"};
        // The count catches an extra parameter and the loop below a missing one; together they pin
        // the exact set.
        EXPECT_EQ(effect.parameters.size(), std::size(shared)) << name;
        for (const char* parameter : shared) {
            const ParamDesc* param = FindParam(effect, parameter);
            ASSERT_NE(param, nullptr) << parameter;
            EXPECT_TRUE(param->shared) << parameter;
        }
        // These lookups are dereferenced directly because the loop has already asserted that each
        // name exists.
        EXPECT_EQ(FindParam(effect, "mWorldMatrixArray")->elements, 20u);
        EXPECT_EQ(FindParam(effect, "g_iNumBones")->type, ParamType::Int);
        EXPECT_EQ(FindParam(effect, "g_WaterTexture")->type, ParamType::Texture);
    }
}

} // namespace
