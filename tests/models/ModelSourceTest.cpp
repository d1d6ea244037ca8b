// Model sources: packages and plain .x files give the model's mesh, its .x data and its
// attribute and animation companions.
#include "models/CompanionFileReader.h"
#include "models/ModelSource.h"

#include "ModelPackages.h"
#include "models/XFileReader.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"
#include "services/textures/TextureLoader.h"
#include "support/DeviceFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace xf = platform::xfile;
using testing_support::TempFolder;

// What a source's LoadMesh gave, released at the end.
struct Loaded {
    // The pointers start null so that the destructor can tell which objects a failed or partial
    // load never gave.
    xf::DataBuffer* adjacency = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;
    xf::Mesh* mesh = nullptr;
    platform::HResult result = platform::kFail;

    // Loads straight away, so a test only has to look at result and the members. Declare it after
    // its source, as the tests do, so that its objects are released before the source is
    // destroyed.
    Loaded(ModelSource& source, platform::gfx::Device* device) {
        result = source.LoadMesh(device, &adjacency, &materials, &materialCount, &mesh);
    }
    ~Loaded() {
        // The casts give the list one element type, which the loop needs, since the three pointers
        // are of different types.
        for (platform::gfx::Unknown* object : {static_cast<platform::gfx::Unknown*>(adjacency),
                                               static_cast<platform::gfx::Unknown*>(materials),
                                               static_cast<platform::gfx::Unknown*>(mesh)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
    }
};

// The top-level objects of the source's .x data, read with the standard templates.
size_t ObjectCount(ModelSource& source) {
    XFileReader reader;
    reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize);
    // A source that can't be opened counts as 0, the same as data without objects, so a test that
    // expects 0 can't tell the two apart.
    if (platform::Failed(source.OpenXData(reader))) {
        return 0;
    }
    return reader.ObjectCount();
}

// A null list and an empty one both give no names; tests that care about the difference check the
// pointer themselves.
std::vector<std::string> SetNames(const KeyframeSetList* sets) {
    std::vector<std::string> names;
    if (sets != nullptr) {
        for (const SharedHandle<KeyframeSet>& set : *sets) {
            names.push_back(set->Name());
        }
    }
    return names;
}

// gtest builds a new fixture for every test, so each one starts with its own folder_ and device_
// objects.
class ModelSourceTest : public ::testing::Test {
protected:
    // Writes a package of the fish's .x data (under that entry name), attributes and animations.
    std::string WritePackage(const std::string& file, const std::string& xEntry,
                             bool companions = true) {
        tools::PackageWriter writer;
        // The default fish has four spine frames, one skinned body and two rigid fins; the mesh
        // and material counts in the tests rest on this.
        EXPECT_TRUE(writer.AddText(xEntry, model_test::FishText()));
        if (companions) {
            // The companion entries are named "fish" whatever the package or its model entry is
            // called. The attribute text is a bare header without objects, enough to show that its
            // bytes arrive.
            EXPECT_TRUE(writer.AddText("fish.att", "xof 0303txt 0032\n"));
            EXPECT_TRUE(writer.AddText("fish.anim", model_test::SwimTurnText()));
        }
        EXPECT_TRUE(writer.WriteFile(folder_.Native(file)));
        return folder_.File(file);
    }

    TempFolder folder_;
    testing_support::TestDevice device_;
};

TEST_F(ModelSourceTest, APackageServesItsMeshDataAndCompanions) {
    // The entry is named with an upper-case ".X": the mesh and the walk both find it.
    ModelFile source(WritePackage("fish.rsp", "fish.X"));
    ASSERT_TRUE(source.IsOpen());
    EXPECT_EQ(source.GetName(), folder_.File("fish.rsp"));
    EXPECT_EQ(source.Stem(), "fish");
    EXPECT_NE(source.GetTextureLoader(), nullptr);

    Loaded loaded(source, device_.get());
    ASSERT_EQ(loaded.result, platform::kOk);
    ASSERT_NE(loaded.mesh, nullptr);
    // Each tube has four quads, which load as two triangles each, so 8 faces; Body, Fin1 and Fin2
    // together make 24.
    EXPECT_EQ(loaded.mesh->GetNumFaces(), 3u * 8u) << "all three meshes joined into one";
    // Each tube brings its own material. The two fins name the same texture and still count
    // separately, so the total is 3 and not 2.
    EXPECT_EQ(loaded.materialCount, 3u);
    EXPECT_EQ(loaded.mesh->GetOptions() & xf::MeshSystemMem, uint32_t{xf::MeshSystemMem});

    // Body hangs under Scene_Root and the fins under S01, so no mesh stands at the top level and
    // the frame tree is the single object.
    EXPECT_EQ(ObjectCount(source), 1u) << "the frame tree under Scene_Root";

    CompanionFileReader companions;
    source.Accept(companions);
    EXPECT_GT(companions.AttributeBytes().size, 0);
    // The first set of a block takes the block's name and later ones the letter of their index,
    // counted anew in each block: "swim" with three sets gives swim, b, c, and "turn" with two
    // gives turn, b. The names stored in the sets ("stored0" and so on) don't appear.
    EXPECT_EQ(SetNames(companions.Animations()),
              (std::vector<std::string>{"swim", "b", "c", "turn", "b"}));
}

TEST_F(ModelSourceTest, TheStemIsTheFileTitleOrTheWholePathWithoutExtension) {
    // The dot in the folder name is no extension. Only a path with an extension loses its folder
    // as well, which is why the next case keeps the whole path.
    EXPECT_EQ(ModelFile("C:\\fish.v2\\cod.rsp").Stem(), "cod");
    EXPECT_EQ(ModelFile("C:\\fish.v2\\cod").Stem(), "C:\\fish.v2\\cod");
    EXPECT_EQ(ModelFile("cod").Stem(), "cod");
}

TEST_F(ModelSourceTest, MissingOrBrokenPackagesFailEveryRead) {
    const std::string whole = WritePackage("whole.rsp", "whole.x");
    const std::string bytes = folder_.Read("whole.rsp");
    // Above 40 bytes, half the file is at least 20 bytes, so the tail cut is never shorter than
    // the head cut.
    ASSERT_GT(bytes.size(), 40u);
    // Cut in the directory, and cut in the entries' data.
    ASSERT_TRUE(folder_.Write("head.rsp", bytes.substr(0, 20)));
    ASSERT_TRUE(folder_.Write("tail.rsp", bytes.substr(0, bytes.size() / 2)));
    for (const char* name : {"missing.rsp", "head.rsp", "tail.rsp"}) {
        SCOPED_TRACE(name);
        ModelFile source(folder_.File(name));
        Loaded loaded(source, device_.get());
        EXPECT_TRUE(platform::Failed(loaded.result));
        EXPECT_EQ(loaded.mesh, nullptr);
        EXPECT_EQ(ObjectCount(source), 0u);
        CompanionFileReader companions;
        source.Accept(companions);
        EXPECT_EQ(companions.AttributeBytes().size, 0);
        PackBlock block;
        // This is the entry's real name in the uncut package, so for the two cut files the refusal
        // comes from the cut and not from a wrong name.
        EXPECT_FALSE(source.ReadEntry("whole.x", block));
        EXPECT_EQ(block.data, nullptr);
    }
    EXPECT_EQ(ModelFile(folder_.File("missing.rsp")).GetTextureLoader(), nullptr);
}

TEST_F(ModelSourceTest, APackageWithoutCompanionsGivesNone) {
    ModelFile source(WritePackage("fish.rsp", "fish.x", false));
    CompanionFileReader companions;
    source.Accept(companions);
    EXPECT_EQ(companions.AttributeBytes().size, 0);
    // Null means that there is no animation companion; one that is present but can't be parsed
    // gives an empty list instead.
    EXPECT_EQ(companions.Animations(), nullptr);
}

TEST_F(ModelSourceTest, ADiskModelGetsNormalsOnlyWhenItHasNone) {
    for (bool normals : {false, true}) {
        SCOPED_TRACE(normals ? "with normals" : "without normals");
        tools::XWriter writer;
        ASSERT_TRUE(model_test::TubeMesh(0.5f, -0.5f, "", normals).WriteTo(writer, "Body"));
        // Both passes write the same file name, so the second replaces the first pass's model.
        ASSERT_TRUE(writer.WriteFile(folder_.Native("tube.x")));
        DiskModelFile source(folder_.File("tube.x"));
        Loaded loaded(source, device_.get());
        ASSERT_EQ(loaded.result, platform::kOk);
        ASSERT_NE(loaded.mesh, nullptr);
        EXPECT_NE(loaded.mesh->GetFVF() & platform::gfx::FvfNormal, 0u);
        // Given normals all point along z; computed ones lie across the tube's sides.
        void* locked = nullptr;
        ASSERT_EQ(loaded.mesh->LockVertexBuffer(0, &locked), 0);
        // The position fills floats 0 to 2 of a vertex and the normal floats 3 to 5. The sides run
        // parallel to z, so a computed normal has z 0, while the given one is (0, 0, 1).
        const float* vertex = static_cast<const float*>(locked);
        const float length =
            std::sqrt(vertex[3] * vertex[3] + vertex[4] * vertex[4] + vertex[5] * vertex[5]);
        EXPECT_NEAR(length, 1.0f, 1e-4f);
        EXPECT_NEAR(vertex[5], normals ? 1.0f : 0.0f, 1e-4f);
        // The checks since the lock are EXPECTs, which don't leave the test, so the unlock is
        // reached even when one fails.
        loaded.mesh->UnlockVertexBuffer();
    }
}

TEST_F(ModelSourceTest, ADiskModelFindsItsCompanionFiles) {
    // Dots in folder names do not start an extension.
    ASSERT_TRUE(folder_.Write("v1.2/fish.x", model_test::FishText()));
    DiskModelFile source(folder_.File("v1.2/fish.x"));
    EXPECT_EQ(source.AttributePath(), folder_.File("v1.2/fish.att"));
    EXPECT_EQ(source.AnimationPath(), folder_.File("v1.2/fish.anim"));
    EXPECT_EQ(ObjectCount(source), 1u);
    // Two disk models with different paths give the same loader, even when the file doesn't exist.
    EXPECT_EQ(source.GetTextureLoader(), DiskModelFile("other.x").GetTextureLoader());
    {
        // This first visit comes before the companions are written. The same source finds them
        // below, so a visit that finds nothing must not be remembered.
        CompanionFileReader none;
        source.Accept(none);
        EXPECT_EQ(none.AttributeBytes().size, 0);
        EXPECT_EQ(none.Animations(), nullptr);
    }
    const std::string attributes = "xof 0303txt 0032\nFishAtt2 {}\n";
    ASSERT_TRUE(folder_.Write("v1.2/fish.att", attributes));
    ASSERT_TRUE(folder_.Write("v1.2/fish.anim", model_test::SwimTurnText()));
    CompanionFileReader companions;
    source.Accept(companions);
    // The size is asserted first because memcmp below reads that many bytes. The attribute file is
    // handed over byte for byte, header included.
    ASSERT_EQ(companions.AttributeBytes().size, static_cast<int32_t>(attributes.size()));
    EXPECT_EQ(std::memcmp(companions.AttributeBytes().data, attributes.data(), attributes.size()),
              0);
    EXPECT_EQ(SetNames(companions.Animations()),
              (std::vector<std::string>{"swim", "b", "c", "turn", "b"}));
}

TEST_F(ModelSourceTest, AnimationBlocksAreReadWithinTheirData) {
    // An unparseable companion is an empty list, not none; a block without a name keeps its
    // letter names, one without sets adds none.
    ASSERT_TRUE(folder_.Write("broken.anim", "xof 0303txt 0032\nBinaryAnimationBlock {"));
    const std::unique_ptr<KeyframeSetList> broken = OpenAnimFile(folder_.File("broken.anim"));
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->empty());

    const std::string text = model_test::AnimationText({{"", 2}, {"empty", 0}, {"last", 1}});
    // The test registers no templates on this reader; AnimationText declares the block's template
    // when it writes the text.
    XFileReader reader;
    // This only points into text, which therefore has to stay alive and unchanged while it is
    // read.
    const xf::XFileLoadMemory memory{text.data(), text.size()};
    ASSERT_EQ(reader.Open(&memory, xf::kXLoadFromMemory), 0) << reader.LastError();
    // With no block name to take its place, the first set keeps its letter: "" with two sets gives
    // a, b. "empty" adds nothing, and the single set of "last" takes the block's name.
    EXPECT_EQ(SetNames(ReadAnimationBlocks(reader).get()),
              (std::vector<std::string>{"a", "b", "last"}));
}

TEST_F(ModelSourceTest, ACutAnimationBlockKeepsTheSetsReadWhole) {
    // The block's Count claims more DWORDs than the packed sets: a block cut after its first
    // set.
    std::vector<tools::PackedSet> sets{model_test::SwimSet("x"), model_test::SwimSet("y")};
    std::vector<uint8_t> packed = tools::PackKeySets(sets);
    // Packing the first set alone measures where to cut. The eight bytes kept beyond that length
    // are too few for the second set, so only one can be read whole.
    const std::vector<uint8_t> first = tools::PackKeySets({sets[0]});
    packed.resize(first.size() + 8);
    tools::XValues values;
    // Count is in DWORDs, rounded up, and the data is then padded with zeros to match: 45 bytes
    // would give 12 DWORDs and 48 bytes.
    values.Dword(static_cast<uint32_t>((packed.size() + 3) / 4));
    packed.resize((packed.size() + 3) / 4 * 4, 0);
    values.Raw(packed.data(), packed.size());
    tools::XWriter writer;
    writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    writer.Declare({kTemplateBinaryAnimationBlock});
    writer.Add(kTemplateBinaryAnimationBlock, "swim", values);
    std::string text;
    ASSERT_TRUE(writer.Text(&text)) << writer.error();
    XFileReader reader;
    const xf::XFileLoadMemory memory{text.data(), text.size()};
    ASSERT_EQ(reader.Open(&memory, xf::kXLoadFromMemory), 0) << reader.LastError();
    // The set that was read whole is the block's first, so it carries the name "swim" and not its
    // stored "x"; the cut one adds no name.
    EXPECT_EQ(SetNames(ReadAnimationBlocks(reader).get()), (std::vector<std::string>{"swim"}));
}

} // namespace
