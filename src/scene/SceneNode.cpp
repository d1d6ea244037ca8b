#include "scene/SceneNode.h"

#include "scene/ActorBody.h"

SceneNode::SceneNode(std::string name) : name_(std::move(name)) {}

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

WeakHandle<ActorBody> SceneNode::GetMemberHandle(const ActorBody& body) const {
    const auto found = members_->find(body.serial);
    return found == members_->end() ? WeakHandle<ActorBody>() : found->second;
}

void SceneNode::Clear() {
    members_->clear();
}
