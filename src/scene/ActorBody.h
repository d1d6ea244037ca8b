#pragma once

#include "services/math/Matrix4.h"

#include <cstdint>

// The decision-making side of a placed creature. This class holds so far only what the world
// reads: the body's size and its kind id; its reference frame, collision box, neighbours and
// behaviour stack come with the scene's entities.
class ActorBody {
public:
    // The entity's world matrix, not owned.
    explicit ActorBody(Matrix4* worldMatrix);
    virtual ~ActorBody() = default;

    Matrix4* worldMatrix = nullptr;
    // The z extent of the model's bounds; 1.0 until known.
    float size = 1.0f;
    uint32_t kindId = 0;
};
