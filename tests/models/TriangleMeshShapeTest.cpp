/*
 * Checks triangle-mesh collision shapes: how they overlap boxes and other meshes, how their
 * bounding-box trees are built and refitted, and how they are filled from platform meshes. The
 * tests build a mesh through BuildMesh or MeshCollisionShape, wrap it with a placement in a
 * ShapeInstance and compare Intersects with an answer worked out by hand. The tree tests go
 * through Root() instead, and Walk gathers the leaves below a node for counting. A null placement
 * leaves a shape in its own space. The mesh-made shapes need a null device, so they have a fixture
 * of their own.
 */
#include "models/CollisionQuery.h"
#include "models/CollisionTestSupport.h"
#include "models/ShapeInstance.h"
#include "models/TriangleMeshShape.h"
#include "platform/xfile/Mesh.h"
#include "services/math/MathExpect.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace collision_test;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

// Half extents, so the box has sides of 1 and its faces stand 0.5 from its centre. The near-miss
// distances below follow from this: a centre at 0.4 from a plane crosses it, one at 0.6 does not.
const Vector3 kUnitHalf{0.5f, 0.5f, 0.5f};

// A flat square [-1, 1] x [-1, 1] in the plane z = 0, as two triangles.
const std::vector<Vector3> kSquare = {
    {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
// Both triangles share the diagonal from point 0 to point 2 and run the same way round. Each one
// reaches all four sides of the square, so the box of either triangle equals the box of the whole
// square.
const std::vector<std::array<uint16_t, 3>> kSquareFaces = {{0, 1, 2}, {0, 2, 3}};

// A mesh whose triangle tests count how often it was the first shape.
class SpyMesh : public TriangleMeshShape {
public:
    // Counts the call and hands it on unchanged, so the overlap answer is still that of the real
    // mesh.
    bool Intersect(const CollisionShape& other, CollisionQuery& query) const override {
        ++asFirst;
        return TriangleMeshShape::Intersect(other, query);
    }
    // Mutable because Intersect is const, and the mesh is reached through const access.
    mutable int asFirst = 0;
};

// Leaves under a node, each reached once; the branch boxes hold their children's.
void Walk(const AabbTreeNode* node, std::vector<const AabbTreeNode*>& leaves) {
    if (!node->IsBranch()) {
        leaves.push_back(node);
        return;
    }
    // The cast holds only because leaves have already returned above; IsBranch is what tells the
    // two node types apart.
    const auto* branch = static_cast<const AabbTreeBranch*>(node);
    for (const AabbTreeNode* child : {branch->First(), branch->Second()}) {
        const Vector3 slack = node->Box().halfExtents - child->Box().halfExtents;
        EXPECT_GE(slack.x, 0.0f);
        Walk(child, leaves);
    }
}

// Starts from an empty list on each call, so the counts of two subtrees can be compared without
// one leaking into the other.
size_t LeavesUnder(const AabbTreeNode* node) {
    std::vector<const AabbTreeNode*> leaves;
    Walk(node, leaves);
    return leaves.size();
}

// Overlap of a triangle mesh with a convex shape or another mesh ----------------------------------

TEST(TriangleMeshShapeTest, AMeshIsTheFirstShapeWhateverTheOrder) {
    SpyMesh mesh;
    BuildMesh(mesh, kSquare, kSquareFaces);
    const BoxShape box(kUnitHalf);
    struct Case {
        const char* what;
        Matrix4 meshPlacement;
        Vector3 boxCentre;
        bool overlap;
    };
    // The box reaches 0.5 from its centre. At z 0.4 it spans -0.1 to 0.9 and cuts the plane; at
    // 0.6 it starts at 0.1 and misses. At x 1.6 it starts at 1.1, past the edge at 1; at the
    // corner it starts at 0.9 and touches. The quarter turn about x puts the square in the plane y
    // = 5, so a box at y 5.4 starts at 4.9 and cuts it, while one at 5.7 starts at 5.2.
    const Case cases[] = {
        {"box through the square", Matrix4(), {0.3f, 0.3f, 0.4f}, true},
        {"box above the square", Matrix4(), {0.3f, 0.3f, 0.6f}, false},
        {"box beside the square", Matrix4(), {1.6f, 0.0f, 0.0f}, false},
        {"box at the square's corner", Matrix4(), {1.4f, 1.4f, 0.0f}, true},
        {"square stood up, box through it",
         Placement({1.0f, 0.0f, 0.0f}, 1.5707964f, {0.0f, 5.0f, 0.0f}),
         {0.0f, 5.4f, 0.5f},
         true},
        {"square stood up, box beside it",
         Placement({1.0f, 0.0f, 0.0f}, 1.5707964f, {0.0f, 5.0f, 0.0f}),
         {0.0f, 5.7f, 0.0f},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix4 boxPlacement = Translation(c.boxCentre);
        const ShapeInstance meshInstance(&mesh, &c.meshPlacement);
        const ShapeInstance boxInstance(&box, &boxPlacement);
        Vector3 direction;
        // Reset for each case, since one mesh serves them all and the count below is per case.
        mesh.asFirst = 0;
        EXPECT_EQ(boxInstance.Intersects(meshInstance, &direction), c.overlap);
        EXPECT_EQ(meshInstance.Intersects(boxInstance, &direction), c.overlap);
        // One call from each order of the two instances. The count is 2 for the misses too, so the
        // mesh must be asked even when the answer is no.
        EXPECT_EQ(mesh.asFirst, 2);
    }
}

TEST(TriangleMeshShapeTest, MeshBoundsUnderAMatrixAreThoseOfTheRootBoxCorners) {
    TriangleMeshShape mesh;
    const std::vector<Vector3> points = {
        {0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {0.0f, 3.0f, 1.0f}, {-1.0f, 0.0f, 4.0f}};
    BuildMesh(mesh, points, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
    const CentredBox own = mesh.GetBounds(nullptr);
    // The tolerance can be zero because the centre (0.5, 1.5, 2) and half extents (1.5, 1.5, 2)
    // are exact in floating point.
    ExpectVectorNear(own.centre - own.halfExtents, Vector3{-1.0f, 0.0f, 0.0f}, 0.0f);
    ExpectVectorNear(own.centre + own.halfExtents, Vector3{2.0f, 3.0f, 4.0f}, 0.0f);
    const Matrix4 m = Placement({1.0f, 2.0f, -1.0f}, 0.8f, {3.0f, 0.0f, -2.0f});
    BoundingBox brute;
    // The bits of i pick low or high on x, y and z: i = 5 sets bits 0 and 2 and gives (2, 0, 4).
    // The expected box encloses the eight turned corners, not the four turned points, and may
    // therefore be larger than the tightest fit.
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? 2.0f : -1.0f, (i & 2) ? 3.0f : 0.0f, (i & 4) ? 4.0f : 0.0f};
        Vector3 placed;
        TransformPoint(placed, corner, m);
        brute.Extend(placed);
    }
    const CentredBox placed = mesh.GetBounds(&m);
    ExpectVectorNear(placed.centre - placed.halfExtents, brute.min, 1e-4f);
    ExpectVectorNear(placed.centre + placed.halfExtents, brute.max, 1e-4f);
}

// Trees ------------------------------------------------------------------------------------------

TEST(TriangleMeshShapeTest, OneTriangleIsALeafRootWithoutBranches) {
    TriangleMeshShape mesh;
    BuildMesh(mesh, kSquare, {{0, 1, 2}});
    ASSERT_NE(mesh.Root(), nullptr);
    // With a single triangle there is nothing to split, so the root is the leaf's own storage.
    // Code that walks a tree can't assume that a root is a branch.
    EXPECT_EQ(mesh.Root(), &mesh.Leaf(0));
    EXPECT_FALSE(mesh.Root()->IsBranch());
    EXPECT_EQ(mesh.BranchCount(), 0u);
    TriangleMeshShape empty;
    // Points without faces make no tree: the root is null and the bounds are empty, even though
    // four points were given.
    BuildMesh(empty, kSquare, {});
    EXPECT_EQ(empty.Root(), nullptr);
    EXPECT_TRUE(empty.GetBounds(nullptr).IsEmpty());
}

TEST(TriangleMeshShapeTest, NTrianglesMakeNMinusOneBranchesOverEveryLeafOnce) {
    // A strip of n triangles along x, so the tree splits them by their centres.
    for (uint16_t n : {2, 3, 5, 8, 33}) {
        SCOPED_TRACE(n);
        std::vector<Vector3> points;
        std::vector<std::array<uint16_t, 3>> faces;
        // Each triangle takes three points in a row, so n triangles need n + 2 points. For n = 2
        // the faces are {0, 1, 2} and {1, 2, 3} over four points.
        for (uint16_t i = 0; i < n + 2; ++i) {
            points.push_back({static_cast<float>(i), (i % 2) ? 1.0f : 0.0f, 0.0f});
        }
        for (uint16_t i = 0; i < n; ++i) {
            faces.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
        }
        TriangleMeshShape mesh;
        BuildMesh(mesh, points, faces);
        // Each branch has exactly two children, so n leaves need n - 1 branches: 33 triangles give
        // 32. The root is the first of them in the branch storage.
        EXPECT_EQ(mesh.BranchCount(), n - 1u);
        EXPECT_EQ(mesh.Root(), &mesh.Branch(0));
        std::vector<const AabbTreeNode*> leaves;
        Walk(mesh.Root(), leaves);
        ASSERT_EQ(leaves.size(), n);
        // std::unique finds only neighbouring duplicates, so the pointers are sorted first. With
        // the count already equal to n, no duplicates means that no leaf is missing.
        std::sort(leaves.begin(), leaves.end());
        EXPECT_EQ(std::unique(leaves.begin(), leaves.end()), leaves.end());
    }
}

TEST(TriangleMeshShapeTest, CentresAllOnOneSideSplitByPositionAtHalf) {
    // Identical triangles: every centre equals the split value, none lies in front.
    for (size_t n : {3u, 4u, 5u, 9u}) {
        SCOPED_TRACE(n);
        TriangleMeshShape mesh;
        BuildMesh(mesh, kSquare, std::vector<std::array<uint16_t, 3>>(n, {0, 1, 2}));
        // The cast needs a branch root, which the smallest n of 3 ensures.
        const auto& root = static_cast<const AabbTreeBranch&>(*mesh.Root());
        // The halving rounds down for the first child: 5 triangles split into 2 and 3. With n = 3
        // the first child gets one triangle and is a leaf itself, which the last check covers.
        EXPECT_EQ(LeavesUnder(root.First()), n / 2);
        EXPECT_EQ(LeavesUnder(root.Second()), n - n / 2);
        EXPECT_EQ(root.First()->IsBranch(), n / 2 >= 2);
    }
}

TEST(TriangleMeshShapeTest, IdenticalTreesOverlapUntilMovedApart) {
    // A closed tetrahedron and a crumpled strip, each against a copy of itself.
    const std::vector<Vector3> points = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f},
                                         {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 2.0f},
                                         {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, -1.0f}};
    const std::vector<std::array<uint16_t, 3>> shapes[] = {
        {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}},
        {{0, 1, 4}, {1, 4, 5}, {4, 5, 2}, {5, 2, 3}, {2, 3, 0}},
    };
    for (const auto& faces : shapes) {
        TriangleMeshShape a;
        TriangleMeshShape b;
        BuildMesh(a, points, faces);
        BuildMesh(b, points, faces);
        // Both shapes span x from 0 to 2, so width is 2. A shift of 1 leaves them overlapping, and
        // 2.1 either way leaves a gap of 0.1.
        const float width = 2.0f * a.GetBounds(nullptr).halfExtents.x;
        struct Case {
            Matrix4 second;
            bool overlap;
        };
        const Case cases[] = {
            {Matrix4(), true},
            {Translation({0.5f * width, 0.0f, 0.0f}), true},
            {Translation({width + 0.1f, 0.0f, 0.0f}), false},
            {Translation({-width - 0.1f, 0.0f, 0.0f}), false},
            {Placement({0.0f, 0.0f, 1.0f}, 0.3f, {0.2f, 0.0f, 0.0f}), true},
            {Placement({0.0f, 1.0f, 1.0f}, 1.0f, {10.0f, 0.0f, 0.0f}), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.second._41);
            const Matrix4 first = Translation({1.0f, -2.0f, 3.0f});
            // Vectors are rows here, so the case's placement acts first and the shared shift after
            // it. The second mesh thus stands relative to the first exactly as the case says, away
            // from the origin.
            const Matrix4 second = c.second * first;
            Vector3 direction;
            EXPECT_EQ(ShapeInstance(&a, &first).Intersects(ShapeInstance(&b, &second), &direction),
                      c.overlap);
        }
    }
}

TEST(TriangleMeshShapeTest, RefitFollowsMovedPoints) {
    // The mesh reads its points from this vector, which is why moving them and refitting has an
    // effect. The vector is declared before the mesh so that it outlives it.
    std::vector<Vector3> points = kSquare;
    TriangleMeshShape mesh;
    BuildMesh(mesh, points, kSquareFaces);
    const BoxShape box(kUnitHalf);
    // The box spans x 4.5 to 5.5, clear of the square at -1 to 1 but inside it once the points
    // have moved to 4 to 6.
    const Matrix4 moved = Translation({5.0f, 0.0f, 0.0f});
    const ShapeInstance boxInstance(&box, &moved);
    const ShapeInstance meshInstance(&mesh, nullptr);
    Vector3 direction;
    EXPECT_FALSE(meshInstance.Intersects(boxInstance, &direction));
    for (Vector3& p : points) {
        p.x += 5.0f;
    }
    // The boxes still stand where the points were until the tree is refitted.
    EXPECT_FALSE(meshInstance.Intersects(boxInstance, &direction));
    // Refitting from the root has to renew the leaves as well as the branches; the root's bounds
    // and a leaf's box are both checked below.
    mesh.Root()->Refit();
    EXPECT_TRUE(meshInstance.Intersects(boxInstance, &direction));
    const CentredBox bounds = mesh.GetBounds(nullptr);
    ExpectVectorNear(bounds.centre, Vector3{5.0f, 0.0f, 0.0f}, 0.0f);
    ExpectVectorNear(mesh.Leaf(1).Box().centre, Vector3{5.0f, 0.0f, 0.0f}, 0.0f);
}

// Shapes made from meshes -------------------------------------------------------------------------

class MeshCollisionShapeTest : public testing_support::NullDeviceFixture {
protected:
    // A mesh of the square with position and normal per vertex.
    xf::Mesh* MakeSquare(uint32_t options) {
        xf::Mesh* mesh = nullptr;
        // Two faces and four vertices. EXPECT is used because the ASSERT macros return without a
        // value and can't stand in a function that returns one. The caller owns the mesh and must
        // release it.
        EXPECT_EQ(xf::CreateMeshFVF(2, 4, options, gfx::FvfXyz | gfx::FvfNormal, device_, &mesh),
                  platform::kOk);
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        auto* vertices = static_cast<float*>(data);
        for (const Vector3& p : kSquare) {
            // Six floats, position then normal, in the order the vertex format lays them out; the
            // stride below must match.
            const float vertex[6] = {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f};
            std::memcpy(vertices, vertex, sizeof(vertex));
            vertices += 6;
        }
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &data);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) {
            // The option decides how wide an index is in the buffer, so the writes must follow it:
            // six indices take 12 bytes as 16-bit values and 24 as 32-bit ones.
            if ((options & xf::Mesh32Bit) != 0) {
                static_cast<uint32_t*>(data)[i] = indices[i];
            } else {
                static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(indices[i]);
            }
        }
        mesh->UnlockIndexBuffer();
        return mesh;
    }
};

TEST_F(MeshCollisionShapeTest, CopiesPositionsAndIndicesOfA16BitMesh) {
    xf::Mesh* mesh = MakeSquare(xf::MeshManaged);
    const MeshCollisionShape shape(mesh);
    // Released before any check, so what follows has to come from the shape's own copy.
    mesh->Release();
    ASSERT_EQ(shape.TriangleCount(), 2u);
    EXPECT_EQ(shape.Indices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const BoxShape box(kUnitHalf);
    for (float z : {0.4f, 0.6f}) {
        const Matrix4 placement = Translation({0.0f, 0.0f, z});
        Vector3 direction;
        EXPECT_EQ(
            ShapeInstance(&box, &placement).Intersects(ShapeInstance(&shape, nullptr), &direction),
            z < 0.5f);
    }
}

TEST_F(MeshCollisionShapeTest, AMeshWithout16BitIndicesGivesAnEmptyShape) {
    xf::Mesh* mesh = MakeSquare(xf::MeshManaged | xf::Mesh32Bit);
    const MeshCollisionShape shape(mesh);
    mesh->Release();
    EXPECT_EQ(shape.TriangleCount(), 0u);
    // A box at the origin would cut this square if it had been read, so the missed overlap below
    // also shows that a null root is handled as no overlap.
    EXPECT_EQ(shape.Root(), nullptr);
    EXPECT_TRUE(shape.GetBounds(nullptr).IsEmpty());
    const BoxShape box(kUnitHalf);
    Vector3 direction;
    EXPECT_FALSE(
        ShapeInstance(&box, nullptr).Intersects(ShapeInstance(&shape, nullptr), &direction));
    const MeshCollisionShape none(nullptr);
    EXPECT_EQ(none.TriangleCount(), 0u);
}

TEST_F(MeshCollisionShapeTest, AnIndexPastTheVerticesGivesAnEmptyShape) {
    xf::Mesh* mesh = MakeSquare(xf::MeshManaged);
    void* data = nullptr;
    mesh->LockIndexBuffer(0, &data);
    // Replaces the second corner of the second triangle, formerly 2, with 9 where only vertices 0
    // to 3 exist. The first triangle is still valid, yet the whole shape must come out empty.
    static_cast<uint16_t*>(data)[4] = 9;
    mesh->UnlockIndexBuffer();
    const MeshCollisionShape shape(mesh);
    mesh->Release();
    EXPECT_EQ(shape.TriangleCount(), 0u);
}

} // namespace
