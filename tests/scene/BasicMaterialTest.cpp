/*
 * Checks how a material turns a texture name and its option flags into an effect technique, and
 * how it readies a mesh for that technique. LoadTextures asks the loader for the diffuse texture
 * and the normal map named after it; what was found, together with the flags, then decides
 * ChooseTechnique. The null device serves the tests of names, loading, cloning and vertex
 * declarations. The OpenGL tests fill a mesh, let PrepareMesh extend it, fetch the effect with
 * OnCreateDevice and draw with every listed technique at each effect level.
 */
#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "scene/BasicMaterial.h"
#include "scene/FakeTextureLoader.h"
#include "scene/MaterialVertexElements.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"
#include "services/textures/TextureLoader.h"
#include "support/DeviceFixture.h"
#include "support/InstalledEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
namespace xf = platform::xfile;

using scenetest::FakeLoader;

class BasicMaterialTest : public testing_support::NullDeviceFixture {};

TEST(BasicMaterialNames, NormalMapNameFollowsTheDiffuseName) {
    struct Case {
        const char* texture;
        const char* normalMap;
    };
    // A name without "-d." gives no normal map. Otherwise the first "-d.tga" becomes "-b.dds", and
    // a name such as "fish-d.dds", which passes the search but has nothing to replace, comes back
    // unchanged.
    const Case cases[] = {
        {"fish-d.tga", "fish-b.dds"},
        {"fish-d.TGA", "fish-b.dds"}, // the replacement ignores case
        {"fish-D.tga", ""},           // the "-d." search does not
        {"fish-d.dds", "fish-d.dds"}, // no "-d.tga": the same file
        {"rock.tga", ""},
        {"", ""},
        {"a-d.tga-d.tga", "a-b.dds-d.tga"}, // only the first occurrence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BasicMaterial::NormalMapName(c.texture), c.normalMap) << c.texture;
    }
}

TEST_F(BasicMaterialTest, TexturesAndOptionsChooseTheTechnique) {
    struct Case {
        const char* texture;
        std::set<std::string> available;
        bool falloff, noLight, shadow;
        const char* technique;
    };
    // Shadow wins over noLight, and noLight over falloff, as the last two rows show. "fish-d.dds"
    // is its own normal map, so one file is enough for RenderBump. "fish-D.tga" stays at
    // RenderDiffuse although "fish-b.dds" is available, because no normal map name is derived from
    // it.
    const Case cases[] = {
        {"fish-d.tga", {"fish-d.tga", "fish-b.dds"}, false, false, false, "RenderBump"},
        {"fish-d.tga", {"fish-d.tga", "fish-b.dds"}, true, false, false, "RenderBumpWithFalloff"},
        {"fish-d.tga", {"fish-d.tga"}, false, false, false, "RenderDiffuse"},
        {"fish-d.tga", {}, false, false, false, "RenderNoTexture"},
        {"fish-d.dds", {"fish-d.dds"}, false, false, false, "RenderBump"},
        {"fish-D.tga", {"fish-D.tga", "fish-b.dds"}, false, false, false, "RenderDiffuse"},
        {"", {}, false, false, false, "RenderNoTexture"},
        {"fish-d.tga", {"fish-d.tga", "fish-b.dds"}, true, true, false, "RenderNoLight"},
        {"fish-d.tga", {"fish-d.tga", "fish-b.dds"}, true, true, true, "RenderShadow"},
    };
    for (const Case& c : cases) {
        BasicMaterial material;
        material.falloff = c.falloff;
        material.noLight = c.noLight;
        material.shadow = c.shadow;
        FakeLoader loader(c.available);
        MaterialRecord record;
        record.textureFileName = c.texture;
        // A missing texture is no error: the rows with an empty set return kOk too and fall back
        // to RenderNoTexture.
        EXPECT_EQ(material.LoadTextures(device_, record, loader), kOk);
        // Loading alone leaves the technique unset, since the choice also depends on the flags.
        EXPECT_EQ(material.Technique(), nullptr);
        EXPECT_STREQ(material.ChooseTechnique(), c.technique) << c.texture;
    }
}

TEST_F(BasicMaterialTest, LoaderIsAskedForTheDiffuseTextureAndItsNormalMap) {
    BasicMaterial material;
    FakeLoader loader({});
    MaterialRecord record;
    record.textureFileName = "fish-d.tga";
    material.LoadTextures(device_, record, loader);
    // The normal map is requested even though the diffuse texture was not found. For "rock.tga"
    // below, the derived name is empty and no second request is made.
    EXPECT_EQ(loader.requests, (std::vector<std::string>{"fish-d.tga", "fish-b.dds"}));

    FakeLoader plain({});
    record.textureFileName = "rock.tga";
    material.LoadTextures(device_, record, plain);
    EXPECT_EQ(plain.requests, (std::vector<std::string>{"rock.tga"}));
}

TEST_F(BasicMaterialTest, CloneSharesTexturesAndLeavesShadowAndTechniqueBehind) {
    BasicMaterial material;
    FakeLoader loader({"fish-d.tga", "fish-b.dds"});
    MaterialRecord record;
    record.textureFileName = "fish-d.tga";
    material.LoadTextures(device_, record, loader);
    material.falloff = true;
    material.alphaBlend = true;
    material.noLight = true;
    material.shadow = true;
    material.shadowDepth = -40.0f;

    std::unique_ptr<::Material> copy(material.Clone());
    ASSERT_NE(copy, nullptr);
    // Only VisitBasic returns 7, so the result shows that the copy is a BasicMaterial and that the
    // static_cast below is valid.
    struct IsBasic : MaterialVisitor {
        int VisitBasic(BasicMaterial&) override { return 7; }
    } visitor;
    ASSERT_EQ(copy->Accept(visitor), 7);
    auto* clone = static_cast<BasicMaterial*>(copy.get());
    EXPECT_EQ(clone->DiffuseTexture().Handle(), material.DiffuseTexture().Handle());
    EXPECT_EQ(clone->NormalMap().Handle(), material.NormalMap().Handle());
    EXPECT_TRUE(clone->falloff);
    EXPECT_TRUE(clone->alphaBlend);
    EXPECT_TRUE(clone->noLight);
    // The shadow flag is reset while shadowDepth is copied. With noLight kept and shadow off, the
    // clone chooses RenderNoLight where the original would choose RenderShadow.
    EXPECT_FALSE(clone->shadow);
    EXPECT_EQ(clone->shadowDepth, -40.0f);
    EXPECT_EQ(clone->Technique(), nullptr);
    EXPECT_STREQ(clone->ChooseTechnique(), "RenderNoLight");
}

// A one-triangle mesh of the given declaration.
xf::Mesh* MakeMesh(Device* device, const std::vector<VertexElement>& elements) {
    // Callers pass every element with offset 0, so the order of the list sets the layout. The
    // caller owns the returned mesh and has to release it.
    VertexElementList list = MakeVertexElementList();
    for (const VertexElement& e : elements) {
        AppendVertexElement(list, e);
    }
    xf::Mesh* mesh = nullptr;
    EXPECT_EQ(xf::CreateMesh(1, 3, xf::MeshManaged, list.data(), device, &mesh), kOk);
    return mesh;
}

bool HasUsage(xf::Mesh* mesh, uint8_t usage) {
    VertexElementList list = MakeVertexElementList();
    mesh->GetDeclaration(list.data());
    for (const VertexElement& e : list) {
        // The list has a fixed capacity, so the walk must stop at the end marker and not at the
        // end of the container.
        if (IsDeclEnd(e)) {
            break;
        }
        if (e.usage == usage && e.type == DeclFloat3) {
            return true;
        }
    }
    return false;
}

TEST_F(BasicMaterialTest, PrepareMeshAddsTheMissingTangentFrameOnly) {
    const VertexElement position{0, 0, DeclFloat3, 0, DeclUsagePosition, 0};
    const VertexElement normal{0, 0, DeclFloat3, 0, DeclUsageNormal, 0};
    const VertexElement uv{0, 0, DeclFloat2, 0, DeclUsageTexCoord, 0};
    const VertexElement tangent{0, 0, DeclFloat3, 0, DeclUsageTangent, 0};
    const VertexElement binormal{0, 0, DeclFloat3, 0, DeclUsageBinormal, 0};
    BasicMaterial material;

    xf::Mesh* plain = MakeMesh(device_, {position, normal, uv});
    // PrepareMesh replaces the caller's pointer when it clones. The old address is kept only for
    // comparison and must not be used as a mesh afterwards.
    xf::Mesh* before = plain;
    EXPECT_EQ(material.PrepareMesh(plain), kOk);
    EXPECT_NE(plain, before);
    EXPECT_TRUE(HasUsage(plain, DeclUsageTangent));
    EXPECT_TRUE(HasUsage(plain, DeclUsageBinormal));
    // Position, normal and texture coordinates take 12 + 12 + 8 = 32 bytes; tangent and binormal
    // add 12 each, making 56.
    EXPECT_EQ(plain->GetNumBytesPerVertex(), 32u + 24u);
    plain->Release();

    xf::Mesh* half = MakeMesh(device_, {position, uv, tangent});
    EXPECT_EQ(material.PrepareMesh(half), kOk);
    // Position, texture coordinates and tangent also make 32 bytes, but only the binormal is
    // missing, so the vertex grows to 44.
    EXPECT_EQ(half->GetNumBytesPerVertex(), 32u + 12u);
    EXPECT_TRUE(HasUsage(half, DeclUsageBinormal));
    half->Release();

    xf::Mesh* full = MakeMesh(device_, {position, uv, tangent, binormal});
    before = full;
    EXPECT_EQ(material.PrepareMesh(full), kOk);
    EXPECT_EQ(full, before) << "a mesh with a tangent frame is not cloned";
    full->Release();
}

// The installation's "BasicHLSL1.fx" on the OpenGL device, at one effect level.
class BasicEffectDrawTest : public testing_support::GlDeviceFixture,
                            public ::testing::WithParamInterface<int> {
protected:
    BasicEffectDrawTest()
        : GlDeviceFixture(testing_support::DeviceShape{64, 64, true, FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        // Without an OpenGL device the effects are not opened, and the test body returns early in
        // the same way, so the test passes without drawing.
        if (device_ == nullptr) {
            return;
        }
        // The level is set before the effects are opened, so that they open with the level under
        // test.
        ShaderSettings::Instance().effectLevel = GetParam();
        ASSERT_TRUE(effects_.Open(device_));
    }
    void TearDown() override {
        effects_.Close();
        GlDeviceFixture::TearDown();
    }

    testing_support::InstalledEffects effects_;
};

// Positions in clip space (the view-projection stays the identity), a triangle over the
// middle of the target with one bone influence through palette slot 3, which moves it right.
struct SkinnedVertex {
    // The fields must follow the order and sizes of the declaration in the test below, 12 + 4 + 12
    // + 8 = 36 bytes, because the locked buffer is written through this struct.
    float x, y, z;
    uint8_t bones[4];
    float nx, ny, nz;
    float u, v;
};

TEST_P(BasicEffectDrawTest, EveryTechniqueDrawsSkinnedOnThePalette) {
    if (device_ == nullptr) {
        return;
    }
    const VertexElement elements[] = {
        {0, 0, DeclFloat3, 0, DeclUsagePosition, 0},
        {0, 0, DeclUByte4, 0, DeclUsageBlendIndices, 0},
        {0, 0, DeclFloat3, 0, DeclUsageNormal, 0},
        {0, 0, DeclFloat2, 0, DeclUsageTexCoord, 0},
    };
    xf::Mesh* mesh = MakeMesh(device_, {std::begin(elements), std::end(elements)});
    ASSERT_NE(mesh, nullptr);
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), kOk);
    auto* v = static_cast<SkinnedVertex*>(data);
    v[0] = {-0.9f, -0.6f, 0.5f, {3, 0, 0, 0}, 0, 1, 0, 0, 0};
    v[1] = {-0.9f, 0.6f, 0.5f, {3, 0, 0, 0}, 0, 1, 0, 0, 1};
    v[2] = {-0.1f, 0.0f, 0.5f, {3, 0, 0, 0}, 0, 1, 0, 1, 0};
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), kOk);
    const uint16_t indices[] = {0, 1, 2};
    std::memcpy(data, indices, sizeof(indices));
    mesh->UnlockIndexBuffer();
    BasicMaterial material;
    // The vertices have to be filled in before this call: it adds a tangent and a binormal, after
    // which the stride is 60 bytes and SkinnedVertex no longer fits the buffer.
    ASSERT_EQ(material.PrepareMesh(mesh), kOk);
    material.OnCreateDevice(device_);
    ASSERT_NE(material.Effect(), nullptr);

    // The palette, bone count and view-projection are set on this effect only, yet the material's
    // effect must draw with them, so the test also covers parameters shared between effects.
    EffectHandle global("GlobalParameter.fx");
    fx::Effect* shared = global.GetEffect();
    ASSERT_NE(shared, nullptr);
    std::vector<float> palette(20 * 16, 0.0f);
    for (int j = 0; j < 20; ++j) {
        for (int k = 0; k < 4; ++k) {
            // Steps of 5 walk the diagonal of a 4 by 4 matrix: 0, 5, 10 and 15.
            palette[j * 16 + k * 5] = 1.0f;
        }
    }
    palette[3 * 16 + 12] = 1.0f; // slot 3 moves x by 1
    shared->SetMatrixArray("mWorldMatrixArray", palette.data(), 20);
    shared->SetInt("g_iNumBones", 1);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    shared->SetMatrix("g_mViewProj", identity);
    // With culling and depth testing off, neither the winding nor the depth of the triangle can
    // hide it.
    device_->SetRenderState(RsCullMode, CullNone);
    device_->SetRenderState(RsZEnable, 0);

    fx::Effect* effect = material.Effect();
    for (const char* technique : {"RenderShadow", "RenderNoLight", "RenderBumpWithFalloff",
                                  "RenderBump", "RenderDiffuse", "RenderNoTexture"}) {
        SCOPED_TRACE(technique);
        device_->Clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
        device_->BeginScene();
        material.shadow = std::string(technique) == "RenderShadow";
        effect->SetFloat("g_f_vs_ShadowDepth", 0.0f);
        ASSERT_EQ(effect->SetTechnique(technique), kOk);
        uint32_t passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), kOk);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(effect->BeginPass(0), kOk);
        EXPECT_EQ(mesh->DrawSubset(0), kOk);
        effect->EndPass();
        effect->End();
        device_->EndScene();
        // The other techniques are only checked to draw without error. Here x runs from -0.9 to
        // -0.1 before the move, about pixels 3 to 29 of 64, and from 0.1 to 0.9 after it, about 35
        // to 61. Pixel 4 would therefore be covered if the palette were ignored, and pixel 40
        // would be clear.
        if (std::string(technique) == "RenderNoTexture") {
            const std::vector<uint32_t> pixels = Read();
            // Moved right by half the target: the left quarter stays clear, the right half
            // is covered around the middle row.
            EXPECT_EQ(Pixel(pixels, 4, 32) & 0xFFFFFFu, 0u);
            EXPECT_NE(Pixel(pixels, 40, 32) & 0xFFFFFFu, 0u);
        }
    }
    uint32_t passes = 0;
    // Begin chooses the technique itself. No texture was loaded and the last round of the loop
    // left shadow off, which gives RenderNoTexture.
    EXPECT_EQ(material.Begin(&passes, 0), kOk);
    EXPECT_STREQ(material.Technique(), "RenderNoTexture");
    material.End();
    mesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Levels, BasicEffectDrawTest, ::testing::Values(2, 1, 0));

} // namespace
