#include "models/FrameTreeReader.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using model_test::ExpectNear;
using model_test::ReadObjects;
using model_test::Translation;

// Two top-level frames P and Q, a mesh in each, Q with its own transform and a child frame, a
// frame without a transform and one without a name.
const char kTwoRoots[] = R"(xof 0303txt 0032
Frame P {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1;; }
 Mesh pMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
 Frame P1 { }
}
Header { 1; 0; 1; }
Frame Q {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,9,1;; }
 Mesh qMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
 Frame Q1 {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; }
  Frame { }
 }
}
)";

TEST(FrameTreeReaderTest, TheFirstTopLevelFrameIsTheRootAndLaterOnesItsChildren) {
    std::vector<std::pair<std::string, std::string>> meshes; // {mesh, frame}
    FrameTreeReader reader([&](XFileData& mesh, FrameNode& frame) {
        meshes.emplace_back(mesh.GetNameString(), frame.Name());
    });
    for (const XFileDataHandle& object : ReadObjects(kTwoRoots, false)) {
        if (object->GetType() == platform::xfile::kTemplateFrame) {
            ASSERT_EQ(reader.ReadTopLevelFrame(*object), platform::kOk);
        }
    }
    std::unique_ptr<FrameNode> root = reader.TakeRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "P");
    ExpectNear(root->LocalMatrix(), Translation(1, 2, 3));

    // P's children: P1 (no transform: the identity), then Q with its own transform and frames.
    FrameNode* p1 = root->FindByName("P1", true);
    FrameNode* q = root->FindByName("Q", true);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(root->FirstChild(), p1);
    EXPECT_EQ(p1->NextSibling(), q);
    ExpectNear(p1->LocalMatrix(), Matrix4());
    ExpectNear(q->LocalMatrix(), Translation(0, 0, 9));
    FrameNode* q1 = q->FindByName("Q1", true);
    ASSERT_NE(q1, nullptr);
    EXPECT_EQ(q->FirstChild(), q1);
    ExpectNear(q1->LocalMatrix(), Translation(0, 5, 0));
    ASSERT_NE(q1->FirstChild(), nullptr);
    EXPECT_EQ(q1->FirstChild()->AsFrameNode()->Name(), "");

    // Each mesh goes to the handler with the frame that holds it.
    const std::vector<std::pair<std::string, std::string>> want = {{"pMesh", "P"}, {"qMesh", "Q"}};
    EXPECT_EQ(meshes, want);

    root->UpdateWorldMatrices(Matrix4());
    ExpectNear(q1->CombinedMatrix(), Translation(1, 7, 12));
}

TEST(FrameTreeReaderTest, WithoutFramesThereIsNoRoot) {
    FrameTreeReader reader;
    EXPECT_EQ(reader.TakeRoot(), nullptr);
}

} // namespace
