#pragma once

#include "models/BoundingBox.h"
#include "models/ConvexShapes.h"

#include <memory>
#include <utility>

class CollisionQuery;

// The nodes of a triangle mesh's tree of axis-aligned boxes. Every branch has two children; each
// leaf holds one triangle. The nodes live in two arrays owned by the mesh shape, so a tree costs
// no allocation per node and none during queries.
class AabbTreeNode {
public:
    explicit AabbTreeNode(bool branch) : branch_(branch ? 1 : 0) {}
    virtual ~AabbTreeNode() = default;
    AabbTreeNode(const AabbTreeNode&) = delete;
    AabbTreeNode& operator=(const AabbTreeNode&) = delete;

    // Whether a triangle under this node overlaps the convex shape, whose box in the mesh's
    // space is given; the walk stops at the first that does.
    virtual bool QueryBox(const ConvexShape& shape, const CentredBox& box,
                          CollisionQuery& query) const = 0;
    // The walk of two trees together: this node in the query's first space, the other in the
    // second's; true at the first pair of triangles that overlap.
    virtual bool QueryNode(const AabbTreeNode& other, CollisionQuery& query) const = 0;
    // Recomputes the boxes under this node from the triangles' points.
    virtual void Refit() = 0;

    bool IsBranch() const { return branch_ != 0; }
    const CentredBox& Box() const { return box_; }
    void SetBox(const CentredBox& box) { box_ = box; }

protected:
    CentredBox box_;
    int branch_;
};

// A leaf: one triangle, owned. Made without one in its tree's array, then given its triangle.
class AabbTreeLeaf : public AabbTreeNode {
public:
    AabbTreeLeaf() : AabbTreeNode(false) {}

    void SetTriangle(std::unique_ptr<TriangleShape> triangle) { triangle_ = std::move(triangle); }

    bool QueryBox(const ConvexShape& shape, const CentredBox& box,
                  CollisionQuery& query) const override;
    bool QueryNode(const AabbTreeNode& other, CollisionQuery& query) const override;
    // The empty box grown by the triangle's three points.
    void Refit() override;

    const TriangleShape& Triangle() const { return *triangle_; }

private:
    std::unique_ptr<TriangleShape> triangle_;
};

// A branch: two children of the same tree, not owned.
class AabbTreeBranch : public AabbTreeNode {
public:
    AabbTreeBranch() : AabbTreeNode(true) {}

    bool QueryBox(const ConvexShape& shape, const CentredBox& box,
                  CollisionQuery& query) const override;
    bool QueryNode(const AabbTreeNode& other, CollisionQuery& query) const override;
    // Refits both children, then takes the merge of their boxes.
    void Refit() override;

    const AabbTreeNode* First() const { return first_; }
    const AabbTreeNode* Second() const { return second_; }
    void SetChildren(AabbTreeNode* first, AabbTreeNode* second);

private:
    AabbTreeNode* first_ = nullptr;
    AabbTreeNode* second_ = nullptr;
};

// Builds the subtree of branch over the n nodes of the list (reordered in place): its box is
// their merge; they are split on the axis of its largest half extent by their box centres
// against its centre (into halves by position when all fall on one side); a side of one node is
// that node, a larger side the next branch from the cursor, built before the other side.
void BuildAabbTree(AabbTreeBranch& branch, size_t n, AabbTreeNode** nodes, AabbTreeBranch*& cursor);

// The empty box grown by a point, and the merge of two boxes, on their corners.
void GrowBox(CentredBox& box, const Vector3& point);
CentredBox MergeBoxes(const CentredBox& a, const CentredBox& b);
// Axis-aligned overlap of two boxes of one space: on each axis the centres are at most the sum
// of the half extents apart.
bool AlignedBoxesOverlap(const CentredBox& a, const CentredBox& b);
// The separating-axis test on the six face axes of box a (in the query's first space) and box b
// (in its second space).
bool BoxesOverlap(const CentredBox& a, const CentredBox& b, CollisionQuery& query);
