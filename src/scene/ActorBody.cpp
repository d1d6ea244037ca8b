/*
 * Gives a scene entity its body: a box placed by the entity's world matrix, a reference frame
 * taken from its node, and a stack of behaviours whose top one Update runs. A body starts as a
 * unit cube that wanders, and takes its size from the model's bounds later. AttachToNode,
 * RestoreHomeFrame and Detach change the frame to suit the node.
 */
#include "scene/ActorBody.h"

#include "models/FishAttributes.h"
#include "models/MoverBase.h"

#include <algorithm>
#include <cmath>

namespace {

// The attributes' mouth point, in body sizes.
constexpr size_t kMouthPointOffset = 92;

uint64_t NextBodySerial() {
    static uint64_t next = 0;
    return ++next;
}

} // namespace

ActorBody::ActorBody(Matrix4* worldMatrixOfEntity)
    : worldMatrix(worldMatrixOfEntity),
      bodyBox(std::make_unique<BoxShape>(Vector3{0.5f, 0.5f, 0.5f})),
      bodyShape(std::make_unique<ShapeInstance>(bodyBox.get(), worldMatrixOfEntity)),
      serial(NextBodySerial()), behaviours(std::make_unique<BehaviourStack>(this)) {
    behaviours->StartWander();
}

ActorBody::~ActorBody() {
    // Leaving the node comes first, while the body is still whole. Below, the shape instance goes
    // before the box, to which it was given a raw pointer.
    if (node != nullptr) {
        node->RemoveMember(*this);
    }
    behaviours.reset();
    bodyShape.reset();
    bodyBox.reset();
}

void ActorBody::SetReferenceFrame(const Matrix4* frame) {
    referenceFrame = frame;
    if (frame != nullptr) {
        // The inverse is computed once, so a frame that moves needs another call. A null frame
        // leaves the previous inverse in place, so referenceFrame tells whether it applies.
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

void ActorBody::Detach() {
    node = nullptr;
    referenceFrame = nullptr;
}

void ActorBody::SetSizeFromBounds(const FishAttributes* modelAttributes,
                                  const BoundingBox& bounds) {
    attributes = modelAttributes;
    // A model without a mesh keeps the size and box of a new body.
    if (bounds.IsEmpty()) {
        return;
    }
    size = bounds.max.z - bounds.min.z;
    // A model of no length would give steering and placement a unit of 0.
    if (size == 0.0f) {
        size = 1.0f;
    }
    // Takes the largest distance from the origin on each axis: x from -1 to 3 gives 3, not half
    // the width of 4.
    const Vector3 half{std::max(std::fabs(bounds.min.x), std::fabs(bounds.max.x)),
                       std::max(std::fabs(bounds.min.y), std::fabs(bounds.max.y)),
                       std::max(std::fabs(bounds.min.z), std::fabs(bounds.max.z))};
    bodyBox = std::make_unique<BoxShape>(half);
    bodyShape = std::make_unique<ShapeInstance>(bodyBox.get(), worldMatrix);
}

Vector3 ActorBody::GetMouthPosition() const {
    Vector3 mouth;
    if (attributes != nullptr) {
        mouth = attributes->GetVector(kMouthPointOffset) * size;
    }
    Vector3 placed;
    TransformPoint(placed, mouth, *worldMatrix);
    return placed;
}

MemberMap* ActorBody::GetGroupMembers() const {
    return node != nullptr ? &node->Members() : nullptr;
}

WeakHandle<ActorBody> ActorBody::GetOwnerEntity() const {
    return node != nullptr ? node->GetMemberHandle(*this) : WeakHandle<ActorBody>();
}

void ActorBody::Update(MoverBase& mover) {
    // Speeds below 1 count as 1: at speed 0.5 the factor is 10, at speed 3 it is 30.
    reachFactor = 10.0f * std::max(1.0f, mover.GetVelocity()->Length());
    // A behaviour that pops itself stays alive in the stack's cache while it finishes.
    SmartPtr<Behaviour> top = behaviours->Top();
    if (top) {
        top->Update(mover);
    }
}
