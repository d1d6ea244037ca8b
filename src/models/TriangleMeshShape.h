#pragma once

#include "models/AabbTree.h"
#include "models/CollisionShape.h"

#include <memory>
#include <vector>

namespace platform::xfile {
class Mesh;
}

// A shape of triangles kept in a tree of boxes, built once over the triangles given and not
// rebuilt; a caller that moves the triangles' points refits it from the root.
class TriangleMeshShape : public CollisionShape {
public:
    TriangleMeshShape() : CollisionShape(TriangleMesh) {}

    // The root's box; under a matrix its centre transformed as a point and its half extents as a
    // row vector times the absolute values of the matrix's rotation. Empty without triangles.
    CentredBox GetBounds(const Matrix4* matrix) const override;
    // Against another triangle mesh: the two trees walked together. Against a convex shape: the
    // tree asked for a triangle that overlaps the shape's box in this mesh's space. False for an
    // empty mesh.
    bool Intersect(const CollisionShape& other, CollisionQuery& query) const override;

    // Makes one leaf per triangle (taking them over) and the count - 1 branches over them; the
    // root is the first branch, the only leaf with one triangle, or none without triangles. Only
    // once per shape.
    void BuildTree(std::vector<std::unique_ptr<TriangleShape>> triangles);

    size_t TriangleCount() const { return leaves_.size(); }
    size_t BranchCount() const { return branches_.size(); }
    AabbTreeNode* Root() { return root_; }
    const AabbTreeNode* Root() const { return root_; }
    const AabbTreeLeaf& Leaf(size_t i) const { return leaves_[i]; }
    const AabbTreeBranch& Branch(size_t i) const { return branches_[i]; }

private:
    std::vector<AabbTreeLeaf> leaves_;
    std::vector<AabbTreeBranch> branches_;
    AabbTreeNode* root_ = nullptr;
};

// A triangle mesh shape made from a mesh: its own copy of the vertex positions and of the 16-bit
// indices, one triangle per three indices. A mesh without 16-bit indices, or whose buffers cannot
// be read, or whose indices name vertices it lacks, gives an empty shape, which overlaps nothing.
class MeshCollisionShape : public TriangleMeshShape {
public:
    explicit MeshCollisionShape(platform::xfile::Mesh* mesh);

    // The copied positions the triangles read; a caller that moves them refits the tree.
    std::vector<Vector3>& Positions() { return positions_; }
    const std::vector<uint16_t>& Indices() const { return indices_; }

private:
    bool ReadMesh(platform::xfile::Mesh* mesh);

    std::vector<Vector3> positions_;
    std::vector<uint16_t> indices_;
};
