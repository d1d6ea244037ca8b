// Loading models whole: attributes, frame tree, mesh nodes with skin and material, the
// animation sequencer and the mover or swimmer, from packages and plain .x files.
#include "models/ModelLoader.h"

#include "ModelPackages.h"
#include "models/FishMaterialChoice.h"
#include "models/ModelSource.h"
#include "models/Swimmer.h"
#include "platform/files/Files.h"
#include "platform/xfile/Mesh.h"
#include "scene/BasicMaterial.h"
#include "scene/LayeredMaterial.h"
#include "scene/LightmapMaterial.h"
#include "scene/MultiTexture4Material.h"
#include "scene/QuadLightmapMaterial.h"
#include "support/DeviceFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace xf = platform::xfile;
using testing_support::TempFolder;

// Attribute text of a FishAtt2 block, with more text after it when given.
std::string AttributeText(const tools::ParameterBlock& block, const std::string& more = "") {
    // The templates are registered before the block is added, so the text carries the definitions
    // its data needs. The extra text goes after the finished block as it stands, which lets a test
    // append malformed data without disturbing the block itself.
    tools::XWriter writer;
    EXPECT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    writer.Add(kTemplateFishAtt2, block.Values());
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text + more;
}

// The attribute block with a centre fraction of 0.3 and the given flag bytes set.
tools::ParameterBlock Block(std::initializer_list<size_t> flags = {}) {
    tools::ParameterBlock block;
    block.SetFloat(4, 0.2f);
    block.SetFloat(60, 0.3f);
    for (size_t flag : flags) {
        block.SetByte(flag, 1);
    }
    return block;
}

// The local visitor overrides VisitBasic alone, so a result of 1 means the material dispatched
// itself there. FailingMaterial answers 0 from Accept and therefore does not count as basic, which
// the replacement test relies on.
bool IsBasic(Material& material) {
    struct Basic : MaterialVisitor {
        int VisitBasic(BasicMaterial&) override { return 1; }
    } visitor;
    return material.Accept(visitor) == 1;
}

// Names come in sequencer order with duplicates kept, so comparing the whole list also checks the
// order. The handle cast is unchecked: each set in the sequencer has to be a KeyframeSet.
std::vector<std::string> SetNames(const AnimSequencer& sequencer) {
    std::vector<std::string> names;
    for (int i = 0; i < sequencer.SetCount(); ++i) {
        names.push_back(StaticHandleCast<KeyframeSet>(sequencer.GetAnimationSet(i))->Name());
    }
    return names;
}

// The z of the node's first vertex as its mesh holds it now.
float FirstVertexZ(const MeshNode& node) {
    // The vertex is found through the mesh's own stride and the wrapper's position offset, so the
    // helper does not depend on one vertex layout. The z is copied out before the unlock because
    // the locked pointer may not be used after it.
    xf::Mesh* mesh = node.Wrapper()->GetMesh();
    void* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &data), 0);
    const float z =
        MeshWrapper::PositionAt(static_cast<const uint8_t*>(data), mesh->GetNumBytesPerVertex(),
                                node.Wrapper()->PositionOffset(), 0)
            .z;
    mesh->UnlockVertexBuffer();
    return z;
}

// A material whose textures never load, standing in for a material that fails.
class FailingMaterial : public Material {
public:
    // One counter serves all instances and is not reset between tests, so a test that counts has
    // to set it to 0 first.
    static inline int made = 0;
    FailingMaterial() { ++made; }
    platform::HResult OnCreateDevice(platform::gfx::Device*) override { return 0; }
    platform::HResult OnDestroyDevice() override { return 0; }
    platform::HResult OnResetDevice(platform::gfx::Device*,
                                    const platform::gfx::SurfaceDesc*) override {
        return 0;
    }
    platform::HResult OnLostDevice() override { return 0; }
    Material* Clone() const override { return nullptr; }
    platform::HResult LoadTextures(platform::gfx::Device*, const MaterialRecord&,
                                   TextureLoader&) override {
        // This is the failure that makes SetFishMaterial fall back. The device callbacks and
        // PrepareMesh report success, so a replacement is not caused by one of those.
        return platform::kFail;
    }
    platform::HResult PrepareMesh(xf::Mesh*&) override { return 0; }
    platform::HResult Begin(uint32_t*, uint32_t) override { return platform::kFail; }
    platform::HResult End() override { return 0; }
    platform::HResult BeginPass(uint32_t) override { return 0; }
    platform::HResult EndPass() override { return 0; }
    int Accept(MaterialVisitor&) override { return 0; }
};

// The failing material for attributes, the usual choice without them.
SharedHandle<Material> ChooseFailing(platform::gfx::Device* device, const FishAttributes* a) {
    // Only a call with attributes makes a FailingMaterial. A caller that falls back by asking
    // again with null gets a usable material, and the counter stays where it was. Both branches
    // have to be handles for the conditional expression to have one type.
    return a != nullptr ? SharedHandle<Material>(new FailingMaterial())
                        : ChooseFishMaterial(device, nullptr);
}

// What LoadModelComponents gave.
struct Loaded {
    // Members are destroyed in reverse order: nodes, then mover, then sequencer, then attributes.
    // Keep this order, because the skins hold pointers to matrices inside the sequencer's frames,
    // and a swimmer points at the attributes.
    SharedHandle<FishAttributes> attributes;
    SharedHandle<AnimSequencer> sequencer;
    std::unique_ptr<Mover> mover;
    MeshNodeList nodes;
    bool ok = false;

    // Loading happens in the constructor and the result is only stored, since a constructor cannot
    // use the fatal ASSERT macros. Each test has to check ok before it reads the other members.
    Loaded(ModelSource& source, platform::gfx::Device* device) {
        ok = LoadModelComponents(source, attributes, sequencer, device, mover, nodes);
    }
    // Dereferences the sequencer and its root unchecked, so call it only after ok has been
    // asserted.
    FrameNode& Root() const { return *sequencer->FrameRoot(); }
};

class ModelLoaderTest : public testing_support::NullDeviceFixture {
protected:
    // A package "<stem>.rsp" of the .x text (entry stem + ".X") and the companions given.
    std::string Package(const std::string& stem, const std::string& xText,
                        const std::string& attributes = "", const std::string& animation = "") {
        // An empty attribute or animation string leaves that entry out; it does not add an empty
        // one. Failures use EXPECT because gtest's ASSERT macros need a function that returns
        // void. A second call with the same stem writes to the same file name, which is how the
        // table-driven tests swap the package on each pass.
        tools::PackageWriter writer;
        EXPECT_TRUE(writer.AddText(stem + ".X", xText));
        if (!attributes.empty()) {
            EXPECT_TRUE(writer.AddText(stem + ".att", attributes));
        }
        if (!animation.empty()) {
            EXPECT_TRUE(writer.AddText(stem + ".anim", animation));
        }
        // The file is written through the native form of the path, while the caller gets the form
        // that ModelFile takes. The two are not interchangeable.
        EXPECT_TRUE(writer.WriteFile(folder_.Native(stem + ".rsp")));
        return folder_.File(stem + ".rsp");
    }

    TempFolder folder_;
};

TEST_F(ModelLoaderTest, ASkinnedFishLoadsItsNodesSkeletonSetsAndSwimmer) {
    // The text has four spine frames and two rigid fins. Byte 27 is set only as a marker, read
    // back below to show that the attribute entry reached the loaded attributes.
    ModelFile source(Package("fish", model_test::FishText(4, 2), AttributeText(Block({27})),
                             model_test::SwimTurnText()));
    Loaded loaded(source, device_);
    ASSERT_TRUE(loaded.ok);

    // All three nodes; the skinned one first, and only it has a material.
    ASSERT_EQ(loaded.nodes.size(), 3u);
    MeshNode& main = *loaded.nodes[0];
    ASSERT_TRUE(main.Skin());
    ASSERT_TRUE(main.GetMaterial());
    EXPECT_TRUE(IsBasic(*main.GetMaterial()));
    for (size_t i = 1; i < loaded.nodes.size(); ++i) {
        EXPECT_FALSE(loaded.nodes[i]->Skin());
        EXPECT_FALSE(loaded.nodes[i]->GetMaterial());
    }

    // The bones point at their frames; the sequencer holds the tree and the ".anim" sets.
    ASSERT_TRUE(loaded.sequencer);
    EXPECT_EQ(loaded.Root().Name(), "Scene_Root");
    const xf::SkinInfo* skin = main.Skin()->GetSkinInfo();
    ASSERT_EQ(skin->GetNumBones(), 2u);
    for (uint32_t bone = 0; bone < skin->GetNumBones(); ++bone) {
        FrameNode* frame = loaded.Root().FindByName(skin->GetBoneName(bone), true);
        ASSERT_NE(frame, nullptr);
        // Addresses are compared, not matrix values. The skin has to point at the frame's own
        // combined matrix, so that a later change to the frame reaches the skin without a copy.
        EXPECT_EQ(main.Skin()->BoneMatrices()[bone], frame->CombinedMatrixPointer());
    }
    // The name "b" is expected twice: sets sharing a name are all kept, in the order of the
    // companion, and not merged.
    EXPECT_EQ(SetNames(*loaded.sequencer),
              (std::vector<std::string>{"swim", "b", "c", "turn", "b"}));

    // Four spine frames: a swimmer, whose spine's centre fraction replaces offset 60.
    auto* swimmer = dynamic_cast<Swimmer*>(loaded.mover.get());
    ASSERT_NE(swimmer, nullptr);
    EXPECT_FLOAT_EQ(loaded.attributes->GetFloat(60), swimmer->GetSpine().CentreFraction());
    EXPECT_EQ(swimmer->Attributes(), loaded.attributes.Get());
    EXPECT_EQ(loaded.attributes->GetByte(27), 1) << "the attribute entry was read";

    // A rigid fin under S01 (0.5 forward) is baked into model space; the body under the
    // root's identity is not moved.
    std::vector<float> fronts;
    // The values are sorted because the order of the two rigid nodes is not part of what is
    // checked. With the frame 0.5 forward, the fins land at 0.5 + 0.2 = 0.7 and 0.5 + 0.4 = 0.9.
    // Without the baking they would still read 0.2 and 0.4.
    for (const SharedHandle<MeshNode>& node : loaded.nodes) {
        fronts.push_back(FirstVertexZ(*node));
    }
    std::sort(fronts.begin(), fronts.end());
    ASSERT_EQ(fronts.size(), 3u);
    EXPECT_FLOAT_EQ(fronts[0], 0.5f) << "the body";
    EXPECT_FLOAT_EQ(fronts[1], 0.7f) << "Fin1, 0.2 in its frame";
    EXPECT_FLOAT_EQ(fronts[2], 0.9f) << "Fin2, 0.4 in its frame";
    // Byte 31 was not set in this block, so the main node's subsets stay one-sided.
    EXPECT_FALSE(main.Wrapper()->Subsets().front().twoSided);
}

TEST_F(ModelLoaderTest, ThreeSpineFramesGiveAPlainMover) {
    // Three spine frames is one short of the four that give a swimmer in the test above, so the
    // pair of tests pins the boundary. No animation text is passed, so the package has no ".anim"
    // entry.
    ModelFile source(Package("fish", model_test::FishText(3, 0), AttributeText(Block())));
    Loaded loaded(source, device_);
    ASSERT_TRUE(loaded.ok);
    ASSERT_NE(loaded.mover, nullptr);
    // The mover is already known to be non-null, so a null cast here means it is some other kind
    // than Swimmer.
    EXPECT_EQ(dynamic_cast<Swimmer*>(loaded.mover.get()), nullptr);
    EXPECT_FLOAT_EQ(loaded.attributes->GetFloat(60), 0.3f) << "a mover keeps offset 60";
    EXPECT_EQ(loaded.nodes.size(), 1u);
    EXPECT_EQ(loaded.sequencer->SetCount(), 0) << "neither the .x data nor a companion has sets";
}

TEST_F(ModelLoaderTest, AnAnimationCompanionReplacesTheSetsOfTheXData) {
    // The .x data has one AnimationSet; a companion that does not read leaves no set at all.
    const std::string text = model_test::FishText(4, 0) + "AnimationSet walk { }\n";
    struct Case {
        const char* name;
        std::string animation;
        std::vector<std::string> sets;
    };
    // The set of the .x data is expected under the name "a", not the "walk" written in the text.
    // The first and last rows differ in whether a companion exists: an unreadable one still
    // removes the .x set, and the model loads all the same.
    const Case cases[] = {
        {"no companion", "", {"a"}},
        {"a companion", model_test::AnimationText({{"idle", 1}}), {"idle"}},
        {"a companion that does not read", "xof 0303txt 0032\nFrame {", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFile source(Package("fish", text, "", c.animation));
        Loaded loaded(source, device_);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(SetNames(*loaded.sequencer), c.sets);
    }
}

TEST_F(ModelLoaderTest, AnUnskinnedFishGetsTheGeneratedSpineAndNoSets) {
    // The third argument turns skinning off. The ".anim" companion is supplied on purpose, so that
    // the zero set count below shows its sets being dropped and not merely absent.
    ModelFile source(Package("fish", model_test::FishText(4, 2, false), AttributeText(Block()),
                             model_test::SwimTurnText()));
    Loaded loaded(source, device_);
    ASSERT_TRUE(loaded.ok);
    // One node from the model's whole mesh (all three meshes joined), skinned to 13 frames.
    ASSERT_EQ(loaded.nodes.size(), 1u);
    MeshNode& main = *loaded.nodes[0];
    // Each mesh has 8 faces, so the body and two fins joined give 24. A count of 8 would mean that
    // only one mesh was taken.
    EXPECT_EQ(main.Wrapper()->GetMesh()->GetNumFaces(), 3u * 8u);
    ASSERT_TRUE(main.Skin());
    EXPECT_EQ(main.Skin()->GetSkinInfo()->GetNumBones(), 13u);
    EXPECT_EQ(main.Skin()->PaletteSize(), 13u);
    EXPECT_NE(loaded.Root().FindByName("S05", true), nullptr);
    // Bone 0 has to be bound to the generated S01 by address, just as the bones of a skinned model
    // are bound to their own frames.
    EXPECT_EQ(main.Skin()->BoneMatrices()[0],
              loaded.Root().FindByName("S01", true)->CombinedMatrixPointer());
    EXPECT_EQ(loaded.sequencer->SetCount(), 0) << "the .anim sets are dropped";
    auto* swimmer = dynamic_cast<Swimmer*>(loaded.mover.get());
    ASSERT_NE(swimmer, nullptr);
    EXPECT_FLOAT_EQ(loaded.attributes->GetFloat(60), swimmer->GetSpine().CentreFraction());
    EXPECT_TRUE(main.GetMaterial());
}

TEST_F(ModelLoaderTest, TheMaterialFlagsFollowTheTexturedRecord) {
    // Without a "-d." texture the layered and light-map flags are cleared; with one they stay.
    // Byte 31 draws every subset of the main node from both sides.
    struct Case {
        const char* texture;
        // An initializer_list does not own its numbers. They live as long as the cases array only
        // because the rows are initialised in place as aggregates. Copying a row elsewhere would
        // copy the reference, not the numbers.
        std::initializer_list<size_t> flags;
        bool layered;
        bool twoSided;
    };
    // The last row has a "-d." texture but neither flag, and expects both to stay clear: loading
    // may remove these flags but does not add them.
    const Case cases[] = {
        {"fish.tga", {25, 26}, false, false},
        {"fish-d.tga", {25, 26}, true, false},
        {"", {25, 31}, false, true},
        {"fish-d.tga", {31}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        ModelFile source(Package("fish", model_test::FishText(4, 1, true, c.texture),
                                 AttributeText(Block(c.flags))));
        Loaded loaded(source, device_);
        ASSERT_TRUE(loaded.ok);
        // One expected value serves bytes 25 and 26, which works because the rows expecting true
        // set both. A row with a "-d." texture and only one of the two flags would need separate
        // fields.
        EXPECT_EQ(loaded.attributes->GetByte(25) != 0, c.layered);
        EXPECT_EQ(loaded.attributes->GetByte(26) != 0, c.layered);
        ASSERT_TRUE(loaded.nodes[0]->GetMaterial());
        for (const MeshSubset& subset : loaded.nodes[0]->Wrapper()->Subsets()) {
            EXPECT_EQ(subset.twoSided, c.twoSided);
        }
        // The text asks for one fin, so a second node exists to show that byte 31 does not spread
        // to rigid nodes.
        for (const MeshSubset& subset : loaded.nodes[1]->Wrapper()->Subsets()) {
            EXPECT_FALSE(subset.twoSided) << "only the main node";
        }
    }
}

TEST_F(ModelLoaderTest, AMaterialWhoseTexturesFailIsReplacedByABasicMaterial) {
    ModelFile source(Package("fish", model_test::FishText(4, 0)));
    Loaded loaded(source, device_);
    ASSERT_TRUE(loaded.ok);
    MeshNode& main = *loaded.nodes[0];
    // The values do not matter here. What counts is that the attributes exist, because that makes
    // ChooseFailing return the failing material.
    FishAttributes attributes;
    FailingMaterial::made = 0;
    SetFishMaterial(device_, main, attributes, source.GetTextureLoader(), ChooseFailing);
    // Exactly one failing material is made: the fallback does not try the same choice with the
    // attributes a second time.
    EXPECT_EQ(FailingMaterial::made, 1);
    ASSERT_TRUE(main.GetMaterial());
    EXPECT_TRUE(IsBasic(*main.GetMaterial()));
    EXPECT_STREQ(static_cast<BasicMaterial&>(*main.GetMaterial()).ChooseTechnique(),
                 "RenderNoTexture")
        << "the package holds no texture";

    // Without a textured record nothing is loaded, so the chosen material stays.
    ModelFile plain(Package("plain", model_test::FishText(4, 0, true, "fin.tga")));
    Loaded untextured(plain, device_);
    ASSERT_TRUE(untextured.ok);
    SetFishMaterial(device_, *untextured.nodes[0], attributes, plain.GetTextureLoader(),
                    ChooseFailing);
    EXPECT_FALSE(IsBasic(*untextured.nodes[0]->GetMaterial()));
}

TEST_F(ModelLoaderTest, ABrokenAttributeEntryKeepsWhatWasReadAndTheModelLoads) {
    tools::ParameterBlock block = Block();
    // The value 2.5 differs from the 1.0 expected when nothing is read, and the block's 0.3
    // differs from 0.5 in the same way. Each row can therefore tell a block that was read from one
    // that was not.
    block.SetFloat(0, 2.5f);
    struct Case {
        const char* name;
        std::string text;
        float schoolPower;
        float centre;
    };
    // The length 9 in the last row is the two control bytes plus the seven letters. It has to be
    // kept in step with the literal, since the constructor takes exactly that many characters.
    const Case cases[] = {
        // The .x layer refuses text cut short as a whole: nothing is read, not even the block.
        {"cut short", AttributeText(block, "AnimationControl { BStringList { 1; 4; 115,11"), 1.0f,
         0.5f},
        // A string without its NUL ends at its count; the block before it stays.
        {"a string without its NUL",
         AttributeText(block, "AnimationControl { BStringList { 1; 4; 115,119,105,109;; } }\n"),
         2.5f, 0.3f},
        {"not .x at all", std::string("\x01\x02garbage", 9), 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three spine frames are needed here. With four, the swimmer's spine would overwrite
        // offset 60 and hide whether the centre came from the entry.
        ModelFile source(Package("fish", model_test::FishText(3, 0), c.text));
        Loaded loaded(source, device_);
        ASSERT_TRUE(loaded.ok);
        EXPECT_FLOAT_EQ(loaded.attributes->GetFloat(0), c.schoolPower);
        EXPECT_FLOAT_EQ(loaded.attributes->GetFloat(60), c.centre);
    }
}

TEST_F(ModelLoaderTest, ModelsThatCannotBeUsedFailAndLeaveTheCallersNodesAndMover) {
    tools::XWriter frames;
    model_test::AddSpine(frames, 4);
    std::string framesOnly;
    ASSERT_TRUE(frames.Text(&framesOnly));
    tools::XWriter flatWriter;
    ASSERT_TRUE(model_test::TubeMesh(0.0f, 0.0f).WriteTo(flatWriter, "Flat"));
    std::string flat;
    ASSERT_TRUE(flatWriter.Text(&flat));

    const std::string whole = Package("whole", model_test::FishText());
    const std::string bytes = folder_.Read("whole.rsp");
    // Keeping the first half of a good package gives a file that starts correctly but ends early,
    // unlike the missing package, which cannot be opened at all.
    ASSERT_TRUE(folder_.Write("cut.rsp", bytes.substr(0, bytes.size() / 2)));

    const std::pair<const char*, std::string> cases[] = {
        {"no mesh", Package("frames", framesOnly)},
        {"two skinned meshes", Package("two", model_test::FishText(4, 1, true, "a-d.tga", 2))},
        {"an unskinned mesh of length 0", Package("flat", flat)},
        {"a truncated package", folder_.File("cut.rsp")},
        {"a missing package", folder_.File("missing.rsp")},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        ModelFile source(path);
        SharedHandle<FishAttributes> attributes;
        SharedHandle<AnimSequencer> sequencer;
        std::unique_ptr<Mover> mover;
        // A node already in the list shows whether a failed load leaves it alone. Clearing the
        // list, or adding nodes before the failure is known, would change the size or the first
        // element.
        const SharedHandle<MeshNode> earlier = MakeHandle<MeshNode>();
        MeshNodeList nodes{earlier};
        EXPECT_FALSE(LoadModelComponents(source, attributes, sequencer, device_, mover, nodes));
        // The outputs are not all-or-nothing: the attributes are filled in even when the load
        // fails, while the mover stays null and the list is unchanged.
        EXPECT_TRUE(attributes) << "the attributes are made first";
        EXPECT_EQ(mover, nullptr);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0], earlier);
    }
}

TEST_F(ModelLoaderTest, APlainXFileLoadsLikeAPackage) {
    // The folder name contains a dot on purpose. The companion is found only if the extension is
    // taken from the end of the path; cutting at the first dot would leave "v1".
    ASSERT_TRUE(folder_.Write("v1.2/fish.x", model_test::FishText(4, 2)));
    ASSERT_TRUE(folder_.Write("v1.2/fish.att", AttributeText(Block({31}))));
    DiskModelFile source(folder_.File("v1.2/fish.x"));
    Loaded loaded(source, device_);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.nodes.size(), 3u);
    // Byte 31 comes from the ".att" file alone, so two-sided subsets prove that the companion
    // beside the .x file was read.
    EXPECT_TRUE(loaded.nodes[0]->Wrapper()->Subsets().front().twoSided);

    // This model has no companion files and no skin, so it also covers the generated 13-bone
    // skeleton for a plain file.
    ASSERT_TRUE(folder_.Write("rigid.x", model_test::FishText(4, 0, false)));
    DiskModelFile rigid(folder_.File("rigid.x"));
    Loaded generated(rigid, device_);
    ASSERT_TRUE(generated.ok);
    EXPECT_EQ(generated.nodes[0]->Skin()->GetSkinInfo()->GetNumBones(), 13u);
}

TEST_F(ModelLoaderTest, ABasicModelIsOneNodeWithABasicMaterial) {
    ModelFile source(Package("hand", model_test::FishText(4, 1, true, "hand-d.tga")));
    SharedHandle<MeshNode> node = LoadBasicModel(source, device_);
    ASSERT_TRUE(node);
    // The body and its one fin are joined into a single mesh, 8 + 8 = 16 faces. The result has no
    // skin although the text describes a skinned body.
    EXPECT_EQ(node->Wrapper()->GetMesh()->GetNumFaces(), 2u * 8u);
    EXPECT_FALSE(node->Skin());
    ASSERT_TRUE(node->GetMaterial());
    EXPECT_TRUE(IsBasic(*node->GetMaterial()));
    ModelFile missing(folder_.File("none.rsp"));
    EXPECT_FALSE(LoadBasicModel(missing, device_));
    EXPECT_FALSE(CreateMeshNode(missing, device_));
}

TEST_F(ModelLoaderTest, TheLayeredFlagGivesTheLayeredMaterial) {
    FishAttributes attributes;
    attributes.SetByte(fish_material::kLayeredFlag, 1);
    SharedHandle<Material> material = ChooseFishMaterial(device_, &attributes);
    ASSERT_TRUE(material);
    EXPECT_NE(dynamic_cast<LayeredMaterial*>(material.Get()), nullptr);
    EXPECT_FALSE(IsBasic(*material));

    // The generated layered kind carries the flag.
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    // The test fails, and is not skipped, when the environment variable is unset. The generated
    // installation has to exist before these tests run.
    ASSERT_NE(folder, nullptr);
    ModelFile source(platform::files::ToWindowsPath(std::string(folder) + "/Fish/KV10002.rsp"));
    Loaded loaded(source, device_);
    ASSERT_TRUE(loaded.ok);
    EXPECT_NE(dynamic_cast<LayeredMaterial*>(loaded.nodes[0]->GetMaterial().Get()), nullptr);
}

// Tells the material classes apart: 1 basic, 2 four-layer wrapper, 3 quad light map,
// 4 light map.
struct MaterialClass : MaterialVisitor {
    int VisitBasic(BasicMaterial&) override { return 1; }
    int VisitMultiTexture4(Material&) override { return 2; }
    int VisitQuadLightmap(Material&) override { return 3; }
    int VisitLightmap(Material&) override { return 4; }
};

TEST_F(ModelLoaderTest, LightMapFlagsGiveTheLightMapMaterialsWithTheirOptions) {
    struct Case {
        std::initializer_list<size_t> flags;
        // An inner value of 0 means that nothing is wrapped; the class numbers start at 1, so the
        // two cannot be confused.
        int outer, inner; // classes (inner: the wrapped one)
        bool alphaBlend, falloff;
    };
    // Byte 26 asks for a light map, 29 turns the single map into the quad one, and 25 wraps the
    // result in four layers, which also switches alpha blending off. Byte 31 overrides them all:
    // the last row sets every flag and still gets a basic material.
    const Case cases[] = {
        {{26}, 4, 0, true, false},
        {{26, 29}, 3, 0, true, false},
        {{26, 25}, 2, 4, false, true},
        {{26, 25, 29}, 2, 3, false, false},
        {{26, 25, 29, 31}, 1, 0, false, false}, // two-sided fish draw plainly
    };
    for (const Case& c : cases) {
        FishAttributes attributes;
        for (size_t flag : c.flags) {
            attributes.SetByte(flag, 1);
        }
        // Both numbers are exact in binary, so they can be compared with EXPECT_EQ. Offset 32 has
        // to arrive as lightValue and offset 52 as the quad map's shiftRate; two different values
        // would expose a swap.
        attributes.SetFloat(32, 0.75f);
        attributes.SetFloat(52, 0.125f);
        SharedHandle<Material> material = ChooseFishMaterial(device_, &attributes);
        ASSERT_TRUE(material);
        MaterialClass visitor;
        ASSERT_EQ(material->Accept(visitor), c.outer) << c.flags.size();
        Material* lit = material.Get();
        if (c.inner != 0) {
            // The downcast is valid because the rows with an inner class are the ones whose outer
            // class was just asserted to be 2. From here on, lit is the light-map material whether
            // or not it was wrapped.
            lit = static_cast<MultiTexture4Material&>(*material).Wrapped().Get();
            ASSERT_EQ(lit->Accept(visitor), c.inner);
        }
        // At most one of the two casts succeeds. For the two-sided row neither does, so that row
        // checks the class alone. The falloff column is compared only for the single light map.
        if (auto* single = dynamic_cast<LightmapMaterial*>(lit)) {
            EXPECT_EQ(single->alphaBlend, c.alphaBlend);
            EXPECT_EQ(single->falloff, c.falloff);
            EXPECT_EQ(single->GetLightParams().lightValue, 0.75f);
        }
        if (auto* quad = dynamic_cast<QuadLightmapMaterial*>(lit)) {
            EXPECT_EQ(quad->alphaBlend, c.alphaBlend);
            EXPECT_TRUE(quad->fourMaps);
            EXPECT_EQ(quad->GetLightParams().lightValue, 0.75f);
            EXPECT_EQ(quad->Dispatch().shiftRate, 0.125f);
        }
    }
}

TEST_F(ModelLoaderTest, TheGeneratedLightMapKindsCarryTheirFlagsAndLightMaps) {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(folder, nullptr);
    const auto load = [&](const char* stem) {
        ModelFile source(
            platform::files::ToWindowsPath(std::string(folder) + "/Fish/" + stem + ".rsp"));
        Loaded loaded(source, device_);
        EXPECT_TRUE(loaded.ok) << stem;
        // The returned handle keeps the material alive after the source and the other loaded parts
        // are gone. A failed load gives an empty handle, which the assertions on the cast then
        // report.
        return loaded.ok ? loaded.nodes[0]->GetMaterial() : SharedHandle<Material>();
    };
    SharedHandle<Material> single = load("KV10003");
    ASSERT_NE(dynamic_cast<LightmapMaterial*>(single.Get()), nullptr);
    EXPECT_NE(static_cast<LightmapMaterial&>(*single).Flags(), 0) << "its light maps loaded";
    SharedHandle<Material> quad = load("KV10004");
    ASSERT_NE(dynamic_cast<QuadLightmapMaterial*>(quad.Get()), nullptr);
    EXPECT_TRUE(static_cast<QuadLightmapMaterial&>(*quad).Dispatch().Active())
        << "a quad light-map fish carries at least one light map";
    SharedHandle<Material> layers = load("KV10005");
    ASSERT_NE(dynamic_cast<MultiTexture4Material*>(layers.Get()), nullptr);
    // Flags 25 and 26 together give this pairing in the table above; here the same choice is
    // reached through a package's own attributes.
    EXPECT_NE(dynamic_cast<LightmapMaterial*>(
                  static_cast<MultiTexture4Material&>(*layers).Wrapped().Get()),
              nullptr);
}

// Every creature package of the generated installation loads whole; the hand loads as a basic
// model.
TEST_F(ModelLoaderTest, EveryGeneratedCreatureLoads) {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(folder, nullptr);
    // Counted over both folders, so that folders without any package fail the test and do not pass
    // with nothing checked.
    int packages = 0;
    // The directory iterator does not descend into subfolders, so "Fish/event" has to be listed by
    // itself.
    for (const char* sub : {"Fish", "Fish/event"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(folder) + "/" + sub)) {
            if (entry.path().extension() != ".rsp") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            ++packages;
            ModelFile source(platform::files::ToWindowsPath(entry.path().string()));
            Loaded loaded(source, device_);
            ASSERT_TRUE(loaded.ok);
            ASSERT_FALSE(loaded.nodes.empty());
            EXPECT_TRUE(loaded.nodes[0]->Skin());
            EXPECT_TRUE(loaded.nodes[0]->GetMaterial());
            // One spine frame is enough here. Creatures with fewer than four get a plain mover, so
            // the next check asks only that a mover exists and not that it is a Swimmer.
            EXPECT_GE(CountSpineFrames(loaded.sequencer->FrameRoot().Get()), 1);
            EXPECT_NE(loaded.mover, nullptr);
        }
    }
    EXPECT_GT(packages, 0);
    ModelFile hand(platform::files::ToWindowsPath(std::string(folder) + "/media/hand.rsp"));
    SharedHandle<MeshNode> node = LoadBasicModel(hand, device_);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->GetMaterial());
}

} // namespace
