#pragma once

#include "creatures/BehaviourStack.h"
#include "models/BoundingBox.h"
#include "models/ConvexShapes.h"
#include "models/ShapeInstance.h"
#include "scene/SceneNode.h"
#include "services/core/Handles.h"
#include "services/core/SmartPtr.h"
#include "services/math/Matrix4.h"

#include <cstdint>
#include <memory>

class FishAttributes;
class MoverBase;

// The decision-making side of a placed creature: the box it keeps to (its reference frame), its
// size and tuning, its collision box, its neighbours (the members of its node) and its
// behaviour stack, whose top steers the entity's mover each frame. Made by its ModelEntity on
// the entity's world matrix and held by it through a SharedHandle; main thread only.
class ActorBody {
public:
    // The entity's world matrix, not owned. No node, no reference frame, size 1, a box of half
    // extents 0.5 placed by the world matrix; the stack starts with a wanderer.
    explicit ActorBody(Matrix4* worldMatrix);
    // Leaves its node, then deletes its stack.
    virtual ~ActorBody();
    ActorBody(const ActorBody&) = delete;
    ActorBody& operator=(const ActorBody&) = delete;

    // The frame (not owned) or null; its inverse is kept while it is set.
    void SetReferenceFrame(const Matrix4* frame);
    // Joins the node's box: the node (not owned) and its matrix as the reference frame.
    void AttachToNode(SceneNode* node);
    // The node's matrix as the reference frame again, when the body has a node.
    void RestoreHomeFrame();
    // No node and no reference frame (the body does not leave the node's members).
    void Detach();
    // size = the z extent of the bounds (0 counts as 1.0); the box's half extents = the largest
    // magnitude of the bounds on each axis; the attributes are kept (not owned). Empty bounds
    // change only the attributes.
    void SetSizeFromBounds(const FishAttributes* attributes, const BoundingBox& bounds);
    // The mouth point of the attributes (in body sizes) times the size, placed by the world
    // matrix; the model's origin without attributes.
    Vector3 GetMouthPosition() const;

    // The members of the body's node, null without a node.
    MemberMap* GetGroupMembers() const;
    // This body's handle as its node's member map keeps it; empty without node or membership.
    WeakHandle<ActorBody> GetOwnerEntity() const;
    // The top behaviour of the stack.
    SmartPtr<Behaviour> GetCurrentBehaviour() const { return behaviours->Top(); }
    // The reach of the schooling search follows the speed; then the top behaviour steers the
    // mover.
    void Update(MoverBase& mover);

    // Each ends the top behaviour when it is of its type (unless it is the only one) and tells
    // whether it was.
    bool EndFollowPath() { return behaviours->EndTop(BehaviourTest::FollowPath); }
    bool EndGoOnStage() { return behaviours->EndTop(BehaviourTest::GoOnStage); }
    bool EndPlayAnim() { return behaviours->EndTop(BehaviourTest::PlayAnim); }
    bool EndSpeedUp() { return behaviours->EndTop(BehaviourTest::SpeedUp); }
    bool EndEatingFish() { return behaviours->EndTop(BehaviourTest::EatingFish); }
    bool EndAttack() { return behaviours->EndTop(BehaviourTest::Attack); }
    bool EndEscape() { return behaviours->EndTop(BehaviourTest::Escape); }

    // The translation and the forward axis (row 2) of the world matrix.
    Vector3 Position() const { return worldMatrix->GetRow(3); }
    Vector3 Forward() const { return worldMatrix->GetRow(2); }

    // The collision box and its instance under the world matrix (the schools' view-frustum
    // tests read it).
    const BoxShape& BodyBox() const { return *bodyBox; }
    const ShapeInstance& BodyShape() const { return *bodyShape; }

    Matrix4* worldMatrix = nullptr;
    SceneNode* node = nullptr;
    const Matrix4* referenceFrame = nullptr;
    Matrix4 referenceInverse;
    std::unique_ptr<BoxShape> bodyBox;
    std::unique_ptr<ShapeInstance> bodyShape;
    // The model's tuning, not owned; null until the size is known.
    const FishAttributes* attributes = nullptr;
    // The z extent of the model's bounds; 1.0 until known.
    float size = 1.0f;
    uint32_t kindId = 0;
    // 10 x max(1, the mover's speed): the schooling search's reach in body sizes.
    float reachFactor = 10.0f;
    // The order of the body's making, which keys it in member maps.
    const uint64_t serial;
    std::unique_ptr<BehaviourStack> behaviours;
};
