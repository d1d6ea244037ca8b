#include "models/FrameNode.h"

#include "models/BoundingBox.h"
#include "platform/gfx/Constants.h"
#include "support/DeviceFixture.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;
using model_test::ExpectNear;
using model_test::Translation;

Matrix4 RotationZ(float angle) {
    Matrix4 m;
    m.RotateAxis({0.0f, 0.0f, 1.0f}, angle, false);
    return m;
}

// A frame (owned by the caller) with a name and a local matrix.
std::unique_ptr<FrameNode> Frame(const std::string& name, const Matrix4& local = Matrix4()) {
    auto node = std::make_unique<FrameNode>(name);
    node->SetLocalMatrix(local);
    return node;
}

// Adds a child frame to parent and returns it.
FrameNode* Child(FrameNodeBase& parent, const std::string& name, const Matrix4& local = Matrix4()) {
    std::unique_ptr<FrameNode> node = Frame(name, local);
    FrameNode* added = node.get();
    parent.AddChild(std::move(node));
    return added;
}

TEST(FrameNodeTest, CombinedMatricesAreLocalTimesParent) {
    // A (root) with child B, C a sibling of B, D under B.
    const Matrix4 a = RotationZ(0.5f) * Translation(1, 2, 3);
    const Matrix4 b = Translation(0, 0, 5);
    const Matrix4 c = RotationZ(-1.0f) * Translation(4, 0, 0);
    const Matrix4 d = Translation(0, 7, 0);
    std::unique_ptr<FrameNode> root = Frame("A", a);
    FrameNode* nodeB = Child(*root, "B", b);
    FrameNode* nodeC = Child(*root, "C", c);
    FrameNode* nodeD = Child(*nodeB, "D", d);
    ASSERT_EQ(root->FirstChild(), nodeB);
    ASSERT_EQ(nodeB->NextSibling(), nodeC);

    root->UpdateWorldMatrices(Matrix4());
    ExpectNear(root->CombinedMatrix(), a);
    ExpectNear(nodeC->CombinedMatrix(), c * a);
    ExpectNear(nodeD->CombinedMatrix(), d * b * a);

    // The entity's world matrix comes last; the pointer skinned meshes keep stays valid.
    const Matrix4* bone = nodeD->CombinedMatrixPointer();
    const Matrix4 world = Translation(100, 0, 0);
    root->UpdateWorldMatrices(world);
    ExpectNear(*bone, d * b * a * world);
}

TEST(FrameNodeTest, FindByNameIsDepthFirstAndExactBelowTheStart) {
    std::unique_ptr<FrameNode> root = Frame("Scene_Root");
    FrameNode* first = Child(*root, "S01A");
    FrameNode* deep = Child(*first, "xS01");
    FrameNode* s01 = Child(*root, "S01");
    FrameNode* s02 = Child(*s01, "S02");
    FrameNode* twin = Child(*root, "S02");

    struct Case {
        const char* name;
        bool exact;
        FrameNode* want;
    };
    const Case cases[] = {
        // Names that merely contain the text are never taken below the start.
        {"S01", true, s01},
        {"S01", false, s01},
        // The start itself may match by containing the text.
        {"Scene", false, root.get()},
        {"Scene", true, nullptr},
        {"Scene_Root", true, root.get()},
        // Depth first: S01's child comes before S01's later sibling of the same name.
        {"S02", true, s02},
        {"xS01", true, deep},
        // Case-sensitive.
        {"s01", true, nullptr},
        {"S03", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.exact ? " exact" : " contained"));
        EXPECT_EQ(root->FindByName(c.name, c.exact), c.want);
    }
    // A search from a child goes on to the child's later siblings, not back up.
    EXPECT_EQ(first->FindByName("S02", true), s02);
    EXPECT_EQ(s02->FindByName("S01", true), nullptr);
    EXPECT_NE(twin, s02);
}

TEST(FrameNodeTest, ChildrenAndSiblingsAppendAtTheEndOfTheChain) {
    std::unique_ptr<FrameNode> root = Frame("R");
    FrameNode* one = Child(*root, "1");
    one->AddSibling(Frame("2"));
    Child(*root, "3");
    root->FirstChild()->AddSibling(Frame("4"));
    Child(*root, "5");
    std::string order;
    for (FrameNodeBase* node = root->FirstChild(); node != nullptr; node = node->NextSibling()) {
        order += node->AsFrameNode()->Name();
    }
    EXPECT_EQ(order, "12345");
}

// A frame tree far wider than any model, and far deeper: the walks never recurse along a
// sibling chain (only into children, as deep as .x data may nest), and deleting a tree does not
// recurse at all.
TEST(FrameNodeTest, HugeSiblingChainsAreWalkedAndDeepTreesDeletedSafely) {
    constexpr int kSiblings = 200000;
    std::unique_ptr<FrameNode> root = Frame("root");
    for (int i = 0; i < kSiblings; ++i) {
        Child(*root, i + 1 == kSiblings ? "last" : "s", Translation(1, 0, 0));
    }
    FrameNodeBase* parent = root->FirstChild();
    for (int i = 0; i < platform::xfile::kXMaxNestingDepth; ++i) {
        parent = Child(*parent, "deep");
    }
    Child(*parent, "deepest");
    EXPECT_NE(root->FindByName("last", true), nullptr);
    EXPECT_NE(root->FindByName("deepest", true), nullptr);
    root->UpdateWorldMatrices(Matrix4());
    EXPECT_FLOAT_EQ(root->FindByName("last", true)->CombinedMatrix()._41, 1.0f);
    EXPECT_EQ(root->GetBounds(), nullptr);
    for (int i = 0; i < 300000; ++i) {
        auto node = std::make_unique<FrameNodeBase>();
        FrameNodeBase* added = node.get();
        parent->AddChild(std::move(node));
        parent = added;
    }
    root.reset(); // Must not exhaust the stack.
}

// A drawable that records the order of draws and the world transform each one saw.
class RecordingDrawable : public Drawable {
public:
    RecordingDrawable(std::string name, std::vector<std::string>* log, const BoundingBox* box)
        : name_(std::move(name)), log_(log), box_(box) {}
    platform::HResult Draw(gfx::Device* device) override {
        Matrix4 world;
        device->GetTransform(gfx::TsWorld, world.data());
        log_->push_back(name_ + "@" + std::to_string(static_cast<int>(world._41)));
        return platform::kOk;
    }
    const BoundingBox* GetBounds() override { return box_; }

private:
    std::string name_;
    std::vector<std::string>* log_;
    const BoundingBox* box_;
};

class FrameNodeDrawTest : public testing_support::NullDeviceFixture {};

TEST_F(FrameNodeDrawTest, DrawingTheRootDrawsLaterSiblingsFirstAndChildrenBeforeTheirParent) {
    // R { A { A1 }, B, C }: each node draws its later siblings, then its children, then itself.
    std::vector<std::string> log;
    std::unique_ptr<FrameNode> root = Frame("R", Translation(1, 0, 0));
    FrameNode* a = Child(*root, "A", Translation(10, 0, 0));
    FrameNode* a1 = Child(*a, "A1", Translation(100, 0, 0));
    FrameNode* b = Child(*root, "B", Translation(20, 0, 0));
    FrameNode* c = Child(*root, "C", Translation(30, 0, 0));
    for (FrameNode* node : {root.get(), a, a1, b, c}) {
        node->AttachDrawable(
            SharedHandle<Drawable>(new RecordingDrawable(node->Name(), &log, nullptr)));
    }
    a->AttachDrawable(SharedHandle<Drawable>(new RecordingDrawable("A'", &log, nullptr)));
    root->UpdateWorldMatrices(Matrix4());
    EXPECT_EQ(root->Draw(device_), platform::kOk);
    const std::vector<std::string> want = {"C@31", "B@21", "A1@111", "A@11", "A'@11", "R@1"};
    EXPECT_EQ(log, want);
}

TEST(FrameNodeTest, BoundsPlaceEachChildBoxUnderItsLocalMatrixAndAreKept) {
    BoundingBox unit;
    unit.min = {-1.0f, -2.0f, -3.0f};
    unit.max = {1.0f, 2.0f, 3.0f};
    std::vector<std::string> log;
    std::unique_ptr<FrameNode> root = Frame("R");
    // A child turned a quarter about z and moved 10 along x; its box swaps x and y extents.
    FrameNode* child = Child(*root, "C", RotationZ(1.5707964f) * Translation(10, 0, 0));
    child->AttachDrawable(SharedHandle<Drawable>(new RecordingDrawable("m", &log, &unit)));
    // A child without a box contributes nothing.
    Child(*root, "empty");

    const BoundingBox* box = root->GetBounds();
    ASSERT_NE(box, nullptr);
    ExpectNear(box->min, {8.0f, -1.0f, -3.0f});
    ExpectNear(box->max, {12.0f, 1.0f, 3.0f});

    // Kept for the node's life: re-posing the child changes nothing.
    child->SetLocalMatrix(Translation(-50, 0, 0));
    EXPECT_EQ(root->GetBounds(), box);
    ExpectNear(root->GetBounds()->min, {8.0f, -1.0f, -3.0f});

    // Nothing attached and no child with a box: no box.
    std::unique_ptr<FrameNode> bare = Frame("bare");
    Child(*bare, "leaf");
    EXPECT_EQ(bare->GetBounds(), nullptr);
}

TEST(FrameNodeTest, VisitorsSeeNamedAndBareFrames) {
    struct Counter : FrameVisitor {
        int named = 0;
        int bare = 0;
        void VisitFrameNode(FrameNode&) override { ++named; }
        void VisitFrameNodeBase(FrameNodeBase&) override { ++bare; }
    } counter;
    FrameNode named("n");
    FrameNodeBase bare;
    named.Accept(counter);
    bare.Accept(counter);
    EXPECT_EQ(counter.named, 1);
    EXPECT_EQ(counter.bare, 1);
}

TEST(BoundingBoxTest, BoundsUnderAMatrixAreTheBoundsOfTheTransformedCorners) {
    BoundingBox box;
    box.min = {-1.0f, 0.5f, 2.0f};
    box.max = {3.0f, 1.5f, 2.25f};
    Matrix4 m = RotationZ(0.7f);
    m.RotateAxis({1.0f, 1.0f, 0.0f}, -0.4f, false);
    m.PostScale(2.0f, 0.5f, 1.5f);
    m.Translate({5.0f, -6.0f, 7.0f});
    BoundingBox corners;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{i & 4 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                             i & 1 ? box.max.z : box.min.z};
        Vector3 placed;
        TransformPoint(placed, corner, m);
        corners.Extend(placed);
    }
    const BoundingBox placed = BoxBoundsUnderMatrix(box, m);
    ExpectNear(placed.min, corners.min, 1e-4f);
    ExpectNear(placed.max, corners.max, 1e-4f);

    // The centred form gives the same, and an empty box stays empty either way.
    CentredBox centred;
    centred.centre = box.Centre();
    centred.halfExtents = box.HalfExtents();
    const CentredBox placedCentred = BoxBoundsUnderMatrix(centred, m);
    ExpectNear(placedCentred.centre - placedCentred.halfExtents, corners.min, 1e-4f);
    EXPECT_TRUE(BoxBoundsUnderMatrix(BoundingBox(), m).IsEmpty());
    EXPECT_TRUE(BoxBoundsUnderMatrix(CentredBox(), m).IsEmpty());

    // Merging an empty box changes nothing.
    BoundingBox merged = box;
    merged.Merge(BoundingBox());
    ExpectNear(merged.min, box.min);
    ExpectNear(merged.max, box.max);
}

} // namespace
