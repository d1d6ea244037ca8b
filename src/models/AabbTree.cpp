/*
 * Finds whether triangles of a mesh touch a convex shape or another mesh by walking trees of boxes
 * and testing triangles only where boxes overlap. BuildAabbTree shapes a tree top-down from nodes
 * whose boxes are already set; Refit renews the boxes bottom-up without changing that shape.
 * QueryBox compares boxes of one space, while QueryNode takes two trees in different spaces and
 * converts through the matrices of the CollisionQuery handed down the walk.
 */
#include "models/AabbTree.h"

#include "models/CollisionQuery.h"
#include "services/math/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

float Component(const Vector3& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

float LargestHalfExtent(const CentredBox& box) {
    return std::max(box.halfExtents.x, std::max(box.halfExtents.y, box.halfExtents.z));
}

Vector3 Min(const Vector3& a, const Vector3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Max(const Vector3& a, const Vector3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Whether the axes of a (centre ca, half extents ha) separate it from a box whose centre in a's
// space is cb and whose half extents projected on a's axes are hb.
bool SeparatedOnAxesOf(const Vector3& ca, const Vector3& ha, const Vector3& cb, const Vector3& hb) {
    // Strictly greater, so touching boxes overlap: half extents 1 and 2 with centres 3 apart are
    // not separated.
    return std::fabs(cb.x - ca.x) > ha.x + hb.x || std::fabs(cb.y - ca.y) > ha.y + hb.y ||
           std::fabs(cb.z - ca.z) > ha.z + hb.z;
}

} // namespace

void GrowBox(CentredBox& box, const Vector3& point) {
    box = BoxFromCorners(Min(box.centre - box.halfExtents, point),
                         Max(box.centre + box.halfExtents, point));
}

CentredBox MergeBoxes(const CentredBox& a, const CentredBox& b) {
    return BoxFromCorners(Min(a.centre - a.halfExtents, b.centre - b.halfExtents),
                          Max(a.centre + a.halfExtents, b.centre + b.halfExtents));
}

bool AlignedBoxesOverlap(const CentredBox& a, const CentredBox& b) {
    return !SeparatedOnAxesOf(a.centre, a.halfExtents, b.centre, b.halfExtents);
}

// The half extents go through the Abs matrices because signed rotation terms could cancel and make
// a turned box too small. Axes formed from pairs of edges are not tested, so boxes slightly apart
// may still give true; that costs extra descent, and the triangle test decides.
bool BoxesOverlap(const CentredBox& a, const CentredBox& b, CollisionQuery& query) {
    Vector3 bInA;
    TransformPoint(bInA, b.centre, query.Relative());
    Vector3 bExtents;
    TransformVector(bExtents, b.halfExtents, query.AbsRelative());
    if (SeparatedOnAxesOf(a.centre, a.halfExtents, bInA, bExtents)) {
        return false;
    }
    Vector3 aInB;
    TransformPoint(aInB, a.centre, query.RelativeInverse());
    Vector3 aExtents;
    TransformVector(aExtents, a.halfExtents, query.AbsRelativeInverse());
    return !SeparatedOnAxesOf(b.centre, b.halfExtents, aInB, aExtents);
}

bool AabbTreeLeaf::QueryBox(const ConvexShape& shape, const CentredBox& box,
                            CollisionQuery& query) const {
    return AlignedBoxesOverlap(box_, box) && triangle_->Intersect(shape, query);
}

bool AabbTreeLeaf::QueryNode(const AabbTreeNode& other, CollisionQuery& query) const {
    if (!BoxesOverlap(box_, other.Box(), query)) {
        return false;
    }
    // A leaf cannot be split, so only the other tree is descended; this leaf stays the first
    // operand, as the query's matrices expect.
    if (other.IsBranch()) {
        const auto& branch = static_cast<const AabbTreeBranch&>(other);
        return QueryNode(*branch.First(), query) || QueryNode(*branch.Second(), query);
    }
    return triangle_->Intersect(static_cast<const AabbTreeLeaf&>(other).Triangle(), query);
}

void AabbTreeLeaf::Refit() {
    box_ = CentredBox();
    for (uint32_t i = 0; i < 3; ++i) {
        GrowBox(box_, triangle_->Point(i));
    }
}

void AabbTreeBranch::SetChildren(AabbTreeNode* first, AabbTreeNode* second) {
    first_ = first;
    second_ = second;
}

bool AabbTreeBranch::QueryBox(const ConvexShape& shape, const CentredBox& box,
                              CollisionQuery& query) const {
    return AlignedBoxesOverlap(box_, box) &&
           (first_->QueryBox(shape, box, query) || second_->QueryBox(shape, box, query));
}

bool AabbTreeBranch::QueryNode(const AabbTreeNode& other, CollisionQuery& query) const {
    if (!BoxesOverlap(box_, other.Box(), query)) {
        return false;
    }
    // The node with the larger box is split, a tie going to this one. Against a leaf this branch
    // is split whatever the sizes.
    if (other.IsBranch() && LargestHalfExtent(other.Box()) > LargestHalfExtent(box_)) {
        const auto& branch = static_cast<const AabbTreeBranch&>(other);
        return QueryNode(*branch.First(), query) || QueryNode(*branch.Second(), query);
    }
    return first_->QueryNode(other, query) || second_->QueryNode(other, query);
}

void AabbTreeBranch::Refit() {
    first_->Refit();
    second_->Refit();
    box_ = MergeBoxes(first_->Box(), second_->Box());
}

// Needs n of at least 2. A tree of n leaves takes n - 1 branches, so besides the given one the
// cursor must have n - 2 left: for 5 leaves, 3.
void BuildAabbTree(AabbTreeBranch& branch, size_t n, AabbTreeNode** nodes,
                   AabbTreeBranch*& cursor) {
    CentredBox box;
    for (size_t i = 0; i < n; ++i) {
        box = MergeBoxes(box, nodes[i]->Box());
    }
    branch.SetBox(box);

    const Vector3& half = box.halfExtents;
    int axis = 0;
    if (half.z > std::max(half.x, half.y)) {
        axis = 2;
    } else if (half.y > half.x) {
        axis = 1;
    }
    const float split = Component(box.centre, axis);
    size_t front = 0;
    size_t back = n;
    // Nodes before front lie below the split, nodes from back on do not, and each pass narrows the
    // gap by one. Centres 1, 5, 2 with split 3 become 1, 2, 5 and leave front at 2.
    while (front < back) {
        if (Component(nodes[front]->Box().centre, axis) < split) {
            ++front;
        } else {
            --back;
            std::swap(nodes[front], nodes[back]);
        }
    }
    size_t k = front;
    // An empty side would leave the recursion without progress; halving gives both sides at least
    // one node.
    if (k == 0 || k == n) {
        k = n / 2;
    }

    AabbTreeNode* first = nodes[0];
    if (k >= 2) {
        AabbTreeBranch* child = cursor++;
        BuildAabbTree(*child, k, nodes, cursor);
        first = child;
    }
    // Building the first subtree reorders only the nodes before k, so nodes[k] still starts the
    // second side.
    AabbTreeNode* second = nodes[k];
    if (n - k >= 2) {
        AabbTreeBranch* child = cursor++;
        BuildAabbTree(*child, n - k, nodes + k, cursor);
        second = child;
    }
    branch.SetChildren(first, second);
}
