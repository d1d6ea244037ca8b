/*
 * Records which bodies belong to a node, through weak handles, so membership keeps no body alive.
 * The constructor picks the member map from the name once, and the other methods work on that map,
 * so a change made through one node shows in every node of its group.
 */
#include "scene/SceneNode.h"

#include "scene/ActorBody.h"

namespace {

// The member maps of the name groups by their two-character prefix; made on first use and
// destroyed at exit (after the handle allocator it depends on was prepared).
std::map<std::string, SharedHandle<MemberMap>>& NodeGroupRegistry() {
    CountBlock::PrepareAllocator();
    static std::map<std::string, SharedHandle<MemberMap>> groups;
    return groups;
}

SharedHandle<MemberMap> MemberMapFor(const std::string& name) {
    // "A_1" and "A_2" both get the map "A_", while "OceanBox" gets one of its own.
    if (name.size() < 2 || name[1] != '_') {
        return MakeHandle<MemberMap>();
    }
    SharedHandle<MemberMap>& shared = NodeGroupRegistry()[name.substr(0, 2)];
    if (!shared) {
        shared = MakeHandle<MemberMap>();
    }
    return shared;
}

} // namespace

// members_ is declared before name_ and so initialised first, reading the name before it is moved
// from; swapping the declarations would break this.
SceneNode::SceneNode(std::string name) : members_(MemberMapFor(name)), name_(std::move(name)) {}

SceneNode::~SceneNode() {
    for (const auto& entry : *members_) {
        ActorBody* member = entry.second.Get();
        // A shared map can also list bodies placed in other nodes of the group, which must stay
        // attached.
        if (member != nullptr && member->node == this) {
            member->Detach();
        }
    }
}

void SceneNode::SetMatrix(const Matrix4& matrix) {
    if (!matrix_) {
        matrix_ = std::make_unique<Matrix4>(matrix);
        return;
    }
    *matrix_ = matrix;
}

void SceneNode::AddMember(const WeakHandle<ActorBody>& body) {
    const ActorBody* living = body.Get();
    if (living != nullptr) {
        (*members_)[living->serial] = body;
    }
}

void SceneNode::RemoveMember(const ActorBody& body) {
    members_->erase(body.serial);
}

void SceneNode::RemoveAllMembers(const WeakHandle<ActorBody>& body) {
    if (const ActorBody* member = body.Get()) {
        members_->erase(member->serial);
    }
}

WeakHandle<ActorBody> SceneNode::GetMemberHandle(const ActorBody& body) const {
    const auto found = members_->find(body.serial);
    return found == members_->end() ? WeakHandle<ActorBody>() : found->second;
}

void SceneNode::Clear() {
    members_->clear();
}
