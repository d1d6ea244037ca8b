// The hierarchy reader: one walk over a model's .x data gives its frame tree, the mesh nodes its
// callback makes (attached to their frames) and its keyframe sets.
#include "models/HierarchyReader.h"

#include "ModelPackages.h"
#include "ModelTestSupport.h"
#include "models/ModelSource.h"
#include "models/XFileReader.h"
#include "platform/xfile/StandardTemplates.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace xf = platform::xfile;
using model_test::ExpectNear;
using model_test::Translation;

// Makes a bare node per Mesh object and remembers its name; refuses the names it is told to.
class RecordingCallback : public MeshCallback {
public:
    SharedHandle<MeshNode> CreateMesh(XFileData& mesh, platform::gfx::Device*,
                                      TextureLoader* textures) override {
        const std::string name = mesh.GetNameString();
        names.push_back(name);
        loaders.push_back(textures);
        if (name == refused) {
            return SharedHandle<MeshNode>();
        }
        SharedHandle<MeshNode> node = MakeHandle<MeshNode>();
        nodes[name] = node.Get();
        return node;
    }

    std::vector<std::string> names;
    std::vector<TextureLoader*> loaders;
    std::map<std::string, MeshNode*> nodes;
    std::string refused;
};

// The spine Scene_Root > S01 > ... S04 with "Body" under Scene_Root and "Fin1" under S01, a
// mesh "Loose" outside any frame, a second top-level frame "Q" (its own transform and a mesh
// "QMesh"), and, when asked, AnimationSet "walk", a two-set BinaryAnimationBlock "block" and
// AnimationSet "run", in that order.
std::string ModelText(bool animations) {
    tools::XWriter writer;
    writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    writer.Declare({kTemplateBinaryAnimationBlock});
    const std::vector<tools::XNode> frames = model_test::AddSpine(writer, 4);
    EXPECT_TRUE(model_test::TubeMesh(0.5f, -0.5f).WriteTo(frames[0], "Body"));
    EXPECT_TRUE(model_test::TubeMesh(0.2f, 0.1f).WriteTo(frames[1], "Fin1"));
    EXPECT_TRUE(model_test::TubeMesh(0.2f, 0.1f).WriteTo(writer, "Loose"));
    tools::Matrix16 local = tools::kIdentityMatrix;
    local[13] = 2.0f;
    const tools::XNode q = tools::AddFrame(writer, "Q", local);
    EXPECT_TRUE(model_test::TubeMesh(0.2f, 0.1f).WriteTo(q, "QMesh"));
    if (animations) {
        writer.Add(xf::kTemplateAnimationSet, "walk");
        writer.Add(kTemplateBinaryAnimationBlock, "block",
                   tools::BinaryAnimationBlockValues(
                       {model_test::SwimSet("one"), model_test::SwimSet("two")}));
        writer.Add(xf::kTemplateAnimationSet, "run");
    }
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

bool Holds(const FrameNode& frame, const MeshNode* node) {
    for (const SharedHandle<Drawable>& drawable : frame.Drawables()) {
        if (drawable.Get() == node) {
            return true;
        }
    }
    return false;
}

class HierarchyReaderTest : public ::testing::Test {
protected:
    std::string WritePackage(const std::string& xText) {
        tools::PackageWriter writer;
        EXPECT_TRUE(writer.AddText("fish.X", xText));
        EXPECT_TRUE(writer.WriteFile(folder_.Native("fish.rsp")));
        return folder_.File("fish.rsp");
    }

    testing_support::TempFolder folder_;
};

TEST_F(HierarchyReaderTest, ReadsFramesMeshesAndSetsInFileOrder) {
    ModelFile source(WritePackage(ModelText(true)));
    RecordingCallback callback;
    HierarchyReader reader(&callback);
    HierarchyData data = reader.Load(source, nullptr);

    ASSERT_NE(data.root, nullptr);
    EXPECT_EQ(data.root->Name(), "Scene_Root");
    FrameNode* s01 = data.root->FindByName("S01", true);
    FrameNode* q = data.root->FindByName("Q", true);
    ASSERT_NE(s01, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(s01->NextSibling(), q) << "a later top-level frame is the root's last child";
    ExpectNear(q->LocalMatrix(), Translation(0, 2, 0));

    // Creation order follows the file; each mesh was given the source's texture loader.
    EXPECT_EQ(callback.names, (std::vector<std::string>{"Fin1", "Body", "Loose", "QMesh"}));
    EXPECT_EQ(callback.loaders, std::vector<TextureLoader*>(4, source.GetTextureLoader()));
    ASSERT_EQ(reader.Meshes().size(), 4u);
    EXPECT_EQ(reader.Meshes()[2].Get(), callback.nodes["Loose"]);
    EXPECT_TRUE(Holds(*data.root, callback.nodes["Body"]));
    EXPECT_TRUE(Holds(*s01, callback.nodes["Fin1"]));
    EXPECT_TRUE(Holds(*q, callback.nodes["QMesh"]));
    EXPECT_EQ(data.root->Drawables().size(), 1u) << "a top-level mesh hangs on no frame";
    EXPECT_EQ(s01->Drawables().size(), 1u);

    // AnimationSet objects count 'a', 'b' among themselves; a block names its own sets.
    ASSERT_NE(data.sets, nullptr);
    std::vector<std::string> names;
    for (const SharedHandle<KeyframeSet>& set : *data.sets) {
        names.push_back(set->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a", "b", "b"}));
    EXPECT_EQ((*data.sets)[1]->AnimationCount(), 1) << "the block's sets keep their tracks";
}

TEST_F(HierarchyReaderTest, WithoutACallbackOrAnimationsOnlyTheTreeIsRead) {
    DiskModelFile source(folder_.File("model.x"));
    ASSERT_TRUE(folder_.Write("model.x", ModelText(false)));
    HierarchyReader reader;
    HierarchyData data = reader.Load(source, nullptr);
    ASSERT_NE(data.root, nullptr);
    EXPECT_NE(data.root->FindByName("S04", true), nullptr);
    EXPECT_EQ(data.sets, nullptr) << "no animation, no list";
    EXPECT_TRUE(reader.Meshes().empty());
    EXPECT_TRUE(data.root->Drawables().empty());
}

TEST_F(HierarchyReaderTest, ARefusedMeshIsNeitherListedNorAttached) {
    ModelFile source(WritePackage(ModelText(false)));
    RecordingCallback callback;
    callback.refused = "Body";
    HierarchyReader reader(&callback);
    HierarchyData data = reader.Load(source, nullptr);
    ASSERT_NE(data.root, nullptr);
    EXPECT_EQ(reader.Meshes().size(), 3u);
    EXPECT_TRUE(data.root->Drawables().empty());
}

TEST_F(HierarchyReaderTest, SourcesThatDoNotOpenGiveNothing) {
    RecordingCallback callback;
    HierarchyReader reader(&callback);
    for (const char* name : {"missing.rsp", "broken.rsp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(folder_.Write("broken.rsp", "not a package"));
        ModelFile source(folder_.File(name));
        HierarchyData data = reader.Load(source, nullptr);
        EXPECT_EQ(data.root, nullptr);
        EXPECT_EQ(data.sets, nullptr);
        EXPECT_TRUE(reader.Meshes().empty());
    }
    // Text that is not .x data: no objects.
    ASSERT_TRUE(folder_.Write("junk.x", "xof 0303txt 0032\nFrame {"));
    DiskModelFile junk(folder_.File("junk.x"));
    HierarchyData data = reader.Load(junk, nullptr);
    EXPECT_EQ(data.root, nullptr);
    EXPECT_TRUE(callback.names.empty());
}

} // namespace
