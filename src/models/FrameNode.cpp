/*
 * Implements the frame tree's ownership, posing, name search, drawing and bounding boxes. Nodes
 * are linked as first child and next sibling, and walks loop along siblings and recurse only into
 * children. After local matrices change, UpdateWorldMatrices has to run before Draw, because
 * drawing uses the combined matrices stored by the last update. GetBounds works from local
 * matrices instead and keeps its first non-null result.
 */
#include "models/FrameNode.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"

#include <boost/container/small_vector.hpp>

namespace gfx = platform::gfx;

FrameNodeBase::~FrameNodeBase() {
    // Unlinks the subtree and the later siblings into one chain and deletes it node by node:
    // a node with a child first hands that child to the front of the chain, so every node is
    // deleted without children or siblings of its own and nothing recurses.
    std::unique_ptr<FrameNodeBase> head = std::move(firstChild_);
    // This node's own later siblings go behind its last child, so a single chain holds everything
    // it owns.
    FrameNodeBase* tail = LastOfChain(head.get());
    if (tail != nullptr) {
        tail->nextSibling_ = std::move(nextSibling_);
    } else {
        head = std::move(nextSibling_);
    }
    while (head) {
        if (head->firstChild_) {
            std::unique_ptr<FrameNodeBase> child = std::move(head->firstChild_);
            // The child's siblings must move to the parent before the next line overwrites the
            // child's sibling link, or that assignment would delete them. For a node A with
            // children B and C, B goes in front of A and C becomes A's first child, so the
            // deletion order is B, C, A.
            head->firstChild_ = std::move(child->nextSibling_);
            child->nextSibling_ = std::move(head);
            head = std::move(child);
        } else {
            // The move empties the old head's sibling link before the old head is deleted, so its
            // destructor finds nothing left to unlink.
            head = std::move(head->nextSibling_);
        }
    }
}

void FrameNodeBase::SetLocalMatrix(const Matrix4& matrix) {
    localMatrix_ = matrix;
}

void FrameNodeBase::Accept(FrameVisitor& visitor) {
    visitor.VisitFrameNodeBase(*this);
}

FrameNodeBase* FrameNodeBase::LastOfChain(FrameNodeBase* node) {
    while (node != nullptr && node->nextSibling_) {
        node = node->nextSibling_.get();
    }
    return node;
}

void FrameNodeBase::AddChild(std::unique_ptr<FrameNodeBase> node) {
    if (!node) {
        return;
    }
    FrameNodeBase* added = node.get();
    if (!firstChild_) {
        firstChild_ = std::move(node);
    } else {
        // lastChild_ only saves walking the chain from its start. AddSibling on a child, or a node
        // added with siblings of its own, can put nodes after it, so the walk goes on to the real
        // end. After AddChild(A) and A's AddSibling(B), AddChild(C) starts at A, reaches B and
        // links C behind it.
        LastOfChain(lastChild_ != nullptr ? lastChild_ : firstChild_.get())->nextSibling_ =
            std::move(node);
    }
    lastChild_ = added;
}

void FrameNodeBase::AddSibling(std::unique_ptr<FrameNodeBase> node) {
    if (!node) {
        return;
    }
    LastOfChain(this)->nextSibling_ = std::move(node);
}

void FrameNodeBase::UpdateWorldMatrices(const Matrix4& parent) {
    Matrix4 combined;
    MatrixMultiply(combined, localMatrix_, parent);
    StoreCombined(combined);
    // Bare nodes store nothing, yet their matrix still reaches the frames below them through this
    // argument.
    for (FrameNodeBase* child = firstChild_.get(); child != nullptr;
         child = child->nextSibling_.get()) {
        child->UpdateWorldMatrices(combined);
    }
}

bool FrameNodeBase::Matches(const FrameNodeBase& node, const std::string& name, bool exact) {
    const FrameNode* frame = node.AsFrameNode();
    if (frame == nullptr) {
        return false;
    }
    return exact ? frame->Name() == name : frame->Name().find(name) != std::string::npos;
}

// The child's FindByName covers the whole child chain, because it comes back here for that child's
// siblings. This node's later siblings are walked in a loop, so a long chain adds no call depth.
FrameNode* FrameNodeBase::FindBelowAndBeside(FrameNodeBase* node, const std::string& name) {
    if (FrameNode* found =
            node->firstChild_ ? node->firstChild_->FindByName(name, true) : nullptr) {
        return found;
    }
    for (FrameNodeBase* sibling = node->nextSibling_.get(); sibling != nullptr;
         sibling = sibling->nextSibling_.get()) {
        if (Matches(*sibling, name, true)) {
            return sibling->AsFrameNode();
        }
        if (sibling->firstChild_) {
            if (FrameNode* found = sibling->firstChild_->FindByName(name, true)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The search also covers this node's later siblings, so a call on a node other than the root can
// return a frame outside its subtree.
FrameNode* FrameNodeBase::FindByName(const std::string& name, bool exact) {
    if (Matches(*this, name, exact)) {
        return AsFrameNode();
    }
    return FindBelowAndBeside(this, name);
}

FrameNode::~FrameNode() = default;

void FrameNode::SetLocalMatrix(const Matrix4& matrix) {
    FrameNodeBase::SetLocalMatrix(matrix);
}

void FrameNode::Accept(FrameVisitor& visitor) {
    visitor.VisitFrameNode(*this);
}

void FrameNode::SetName(const std::string& name) {
    name_ = name;
}

void FrameNode::AttachDrawable(const SharedHandle<Drawable>& drawable) {
    drawables_.push_back(drawable);
}

platform::HResult FrameNode::DrawChain(FrameNodeBase* first, gfx::Device* device) {
    // Sibling links lead only forward, so the chain is collected first and then walked backwards.
    // For a root R with children A and B, where A has a child X, the drawing order is B, X, A, R.
    boost::container::small_vector<FrameNodeBase*, 8> chain;
    for (FrameNodeBase* node = first; node != nullptr; node = node->NextSibling()) {
        chain.push_back(node);
    }
    platform::HResult result = platform::kOk;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->FirstChild() != nullptr) {
            const platform::HResult children = DrawChain((*it)->FirstChild(), device);
            // The first failure is kept, but drawing continues with the remaining nodes.
            result = platform::Failed(result) ? result : children;
        }
        if (FrameNode* frame = (*it)->AsFrameNode()) {
            const platform::HResult own = frame->DrawOwn(device);
            result = platform::Failed(result) ? result : own;
        }
    }
    return result;
}

platform::HResult FrameNode::DrawOwn(gfx::Device* device) {
    // Set anew for each frame, because its children were drawn just before with their own world
    // transforms.
    device->SetTransform(gfx::TsWorld, combinedMatrix_.data());
    platform::HResult result = platform::kOk;
    for (const SharedHandle<Drawable>& drawable : drawables_) {
        if (drawable) {
            const platform::HResult drawn = drawable->Draw(device);
            result = platform::Failed(result) ? result : drawn;
        }
    }
    return result;
}

platform::HResult FrameNode::Draw(gfx::Device* device) {
    return DrawChain(this, device);
}

const BoundingBox* FrameNode::GetBounds() {
    if (bounds_) {
        return bounds_.get();
    }
    BoundingBox running;
    bool childContributed = false;
    for (FrameNodeBase* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
        FrameNode* frame = child->AsFrameNode();
        // A bare child has no box, and frames below it are not looked at either.
        const BoundingBox* childBox = frame != nullptr ? frame->GetBounds() : nullptr;
        if (childBox != nullptr) {
            // The child's box is in the child's space, so only the child's local matrix is needed
            // to bring it into this one. This frame's own local matrix is applied by its parent in
            // the same way.
            running.Merge(BoxBoundsUnderMatrix(*childBox, child->LocalMatrix()));
            childContributed = true;
        }
    }
    // Nothing is stored here, so a later call computes again and can see children or drawables
    // added since.
    if (!childContributed && drawables_.empty()) {
        return nullptr;
    }
    auto box = std::make_unique<BoundingBox>();
    if (childContributed) {
        *box = running;
    }
    for (const SharedHandle<Drawable>& drawable : drawables_) {
        const BoundingBox* own = drawable ? drawable->GetBounds() : nullptr;
        if (own != nullptr) {
            box->Merge(*own);
        }
    }
    bounds_ = std::move(box);
    return bounds_.get();
}
