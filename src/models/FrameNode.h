#pragma once

#include "models/BoundingBox.h"
#include "models/Drawable.h"
#include "services/core/Handles.h"
#include "services/math/Matrix4.h"

#include <memory>
#include <string>
#include <vector>

// A model's skeleton: a tree of named frames, each with a local matrix relative to its parent,
// the combined matrix of the last pose, and the drawables (mesh nodes) attached to it. Children
// are kept as a first child and a chain of next siblings; a node owns both, so deleting the root
// deletes the whole tree. Tree walks recurse only into children, never along a sibling chain, so
// their depth is the tree's (which the .x layer bounds for trees read from data); deleting a
// tree does not recurse at all.

class FrameNode;
class FrameNodeBase;

// Visits frames. A visitor decides itself whether to go on to the visited frame's next sibling
// and first child (through their Accept). Every operation of the base does nothing.
class FrameVisitor {
public:
    virtual ~FrameVisitor() = default;
    virtual void VisitFrameNode(FrameNode& node) {}
    virtual void VisitFrameNodeBase(FrameNodeBase& node) {}
};

// The tree structure: local matrix, owned first child, owned next sibling. A new node has
// neither, and the identity as its local matrix.
class FrameNodeBase {
public:
    FrameNodeBase() = default;
    virtual ~FrameNodeBase();
    FrameNodeBase(const FrameNodeBase&) = delete;
    FrameNodeBase& operator=(const FrameNodeBase&) = delete;

    // Copies the 16 floats.
    virtual void SetLocalMatrix(const Matrix4& matrix);
    // Calls visitor.VisitFrameNodeBase(*this).
    virtual void Accept(FrameVisitor& visitor);
    // This node as a named frame, or null for a bare one.
    virtual FrameNode* AsFrameNode() { return nullptr; }
    virtual const FrameNode* AsFrameNode() const { return nullptr; }

    // The node (owned from now on) becomes the first child, or, when there is one, is appended
    // at the end of the first child's sibling chain.
    void AddChild(std::unique_ptr<FrameNodeBase> node);
    // The node (owned from now on) is appended at the end of this node's sibling chain.
    void AddSibling(std::unique_ptr<FrameNodeBase> node);

    const Matrix4& LocalMatrix() const { return localMatrix_; }
    FrameNodeBase* FirstChild() const { return firstChild_.get(); }
    FrameNodeBase* NextSibling() const { return nextSibling_.get(); }

    // combined = local x parent for this node, then for each child in order with that combined
    // matrix; only named frames keep theirs. Called on the root with the identity or the
    // entity's world matrix. Does not walk this node's siblings.
    void UpdateWorldMatrices(const Matrix4& parent);

    // Depth first: this node, then its first child's subtree, then its next sibling's. On this
    // node a false exact flag accepts a name that contains the text and a true one a name equal
    // to it; every node below or beside it is compared for equality. Case-sensitive; bare nodes
    // have no name. Null when no frame matches.
    FrameNode* FindByName(const std::string& name, bool exact);

private:
    // The last node of the sibling chain that starts at node.
    static FrameNodeBase* LastOfChain(FrameNodeBase* node);
    // FindByName over the subtree of node's first child and then node's later siblings.
    static FrameNode* FindBelowAndBeside(FrameNodeBase* node, const std::string& name);
    static bool Matches(const FrameNodeBase& node, const std::string& name, bool exact);
    virtual void StoreCombined(const Matrix4& combined) {}

    Matrix4 localMatrix_;
    std::unique_ptr<FrameNodeBase> firstChild_;
    std::unique_ptr<FrameNodeBase> nextSibling_;
    // Where the last AddChild appended; the end of the children's chain lies at or after it.
    FrameNodeBase* lastChild_ = nullptr;
};

// A named frame, drawable. Its combined matrix has a stable address for the node's life: the
// bone matrices of skinned meshes point at it.
class FrameNode : public FrameNodeBase, public Drawable {
public:
    FrameNode() = default;
    explicit FrameNode(std::string name) : name_(std::move(name)) {}
    ~FrameNode() override;

    void SetLocalMatrix(const Matrix4& matrix) override;
    // Calls visitor.VisitFrameNode(*this).
    void Accept(FrameVisitor& visitor) override;
    virtual void SetName(const std::string& name);
    FrameNode* AsFrameNode() override { return this; }
    const FrameNode* AsFrameNode() const override { return this; }

    // Appends to the attached drawables, drawn in attachment order.
    void AttachDrawable(const SharedHandle<Drawable>& drawable);

    // Draws the next siblings' trees (the last first), then the first child's tree, then sets
    // the world transform to this node's combined matrix and draws the attached drawables in
    // order. Drawing the root draws the whole tree. The first failed result, else 0.
    platform::HResult Draw(platform::gfx::Device* device) override;

    // The box of this frame's subtree in its own space, computed on the first call and kept
    // (later poses do not change it): each child frame's box placed under the child's local
    // matrix (BoxBoundsUnderMatrix), then every attached drawable's box. Null, with nothing
    // kept, when no child has a box and nothing is attached.
    const BoundingBox* GetBounds() override;

    const std::string& Name() const { return name_; }
    const Matrix4& CombinedMatrix() const { return combinedMatrix_; }
    const Matrix4* CombinedMatrixPointer() const { return &combinedMatrix_; }
    const std::vector<SharedHandle<Drawable>>& Drawables() const { return drawables_; }

private:
    void StoreCombined(const Matrix4& combined) override { combinedMatrix_ = combined; }
    // Sets the world transform and draws the attached drawables.
    platform::HResult DrawOwn(platform::gfx::Device* device);
    // Draws a sibling chain as each node's Draw would: the later siblings first (the last of
    // them first), and of each node its children's chain before its own drawables. Bare nodes
    // draw only their children.
    static platform::HResult DrawChain(FrameNodeBase* first, platform::gfx::Device* device);

    std::string name_;
    Matrix4 combinedMatrix_;
    std::vector<SharedHandle<Drawable>> drawables_;
    std::unique_ptr<BoundingBox> bounds_;
};
