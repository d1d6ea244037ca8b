#pragma once

// Creatures in the behaviour tests: a body, a plain mover of the body's length and the world
// matrix the mover writes, stepped as the scene steps an entity (body, then mover); the frame
// clock steps exactly 1/64 s (models/MotionTestSupport.h).

#include "models/MotionTestSupport.h"

#include "models/FishAttributes.h"
#include "models/Mover.h"
#include "scene/ActorBody.h"
#include "scene/SceneNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace creature_test {

// Attribute records of the installation's two families: group creatures (sociable, ranked,
// never prey, grouping with other flagged kinds) and ambient school fish.
inline void MakeGroupAttributes(FishAttributes& a) {
    a.SetFloat(0, 0.6f);
    a.SetFloat(4, 0.5f);
    a.SetFloat(72, 0.3f);
    a.SetFloat(116, 2.0f);
    a.SetFloat(124, 1.0f);
    a.SetByte(140, 1);
}

inline void MakeSchoolAttributes(FishAttributes& a, float speed = 0.5f) {
    a.SetFloat(0, 1.5f);
    a.SetFloat(4, speed);
    a.SetFloat(72, 1.0f);
}

// One creature of the given length (world units) at the placement, its mover and body tuned by
// the attributes (not owned), member of the node when one is given.
class Creature {
public:
    Creature(float length, const FishAttributes* attributes, const Matrix4& placement,
             SceneNode* node = nullptr, uint32_t kind = 1)
        : tree_(motion_test::MakeFishTree(3, length, 0.5f * length)), mover(tree_.get()),
          body(MakeHandle<ActorBody>(&world)) {
        mover.SetAttributes(attributes);
        mover.Place(placement);
        mover.GetWorldMatrix(world);
        body->size = length;
        body->attributes = attributes;
        body->kindId = kind;
        if (node != nullptr) {
            body->AttachToNode(node);
            node->AddMember(body);
        }
    }
    Creature(const Creature&) = delete;
    Creature& operator=(const Creature&) = delete;

    // One frame of the creature: its top behaviour steers, the mover moves it.
    void Step() {
        body->Update(mover);
        mover.Update();
        mover.GetWorldMatrix(world);
    }
    // Moves the creature to the placement at once.
    void Put(const Matrix4& placement) {
        mover.Place(placement);
        mover.GetWorldMatrix(world);
    }
    Vector3 Position() const { return world.GetRow(3); }
    Vector3 Forward() const { return world.GetRow(2); }

private:
    std::unique_ptr<FrameNode> tree_;

public:
    Matrix4 world;
    Mover mover;
    SharedHandle<ActorBody> body;
};

// A node whose box is the unit cube scaled by the extents and moved to the centre.
inline std::unique_ptr<SceneNode> MakeBoxNode(const Vector3& extents, const Vector3& centre) {
    auto node = std::make_unique<SceneNode>("OceanBox");
    Matrix4 box;
    box.PreScale(extents.x, extents.y, extents.z);
    box.SetRow(3, centre);
    node->SetMatrix(box);
    return node;
}

} // namespace creature_test
