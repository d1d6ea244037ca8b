#include "scene/ActorBody.h"

#include "models/MoverBase.h"

#include <algorithm>

namespace {

uint64_t NextBodySerial() {
    static uint64_t next = 0;
    return ++next;
}

} // namespace

ActorBody::ActorBody(Matrix4* worldMatrixOfEntity)
    : worldMatrix(worldMatrixOfEntity), serial(NextBodySerial()),
      behaviours(std::make_unique<BehaviourStack>(this)) {
    behaviours->StartWander();
}

ActorBody::~ActorBody() {
    if (node != nullptr) {
        node->RemoveMember(*this);
    }
    behaviours.reset();
}

void ActorBody::SetReferenceFrame(const Matrix4* frame) {
    referenceFrame = frame;
    if (frame != nullptr) {
        referenceInverse = frame->Inverse();
    }
}

void ActorBody::AttachToNode(SceneNode* home) {
    node = home;
    SetReferenceFrame(home != nullptr ? home->GetMatrix() : nullptr);
}

void ActorBody::RestoreHomeFrame() {
    if (node != nullptr) {
        SetReferenceFrame(node->GetMatrix());
    }
}

MemberMap* ActorBody::GetGroupMembers() const {
    return node != nullptr ? &node->Members() : nullptr;
}

WeakHandle<ActorBody> ActorBody::GetOwnerEntity() const {
    return node != nullptr ? node->GetMemberHandle(*this) : WeakHandle<ActorBody>();
}

void ActorBody::Update(MoverBase& mover) {
    reachFactor = 10.0f * std::max(1.0f, mover.GetVelocity()->Length());
    // A behaviour that pops itself stays alive in the stack's cache while it finishes.
    SmartPtr<Behaviour> top = behaviours->Top();
    if (top) {
        top->Update(mover);
    }
}
