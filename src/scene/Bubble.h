#pragma once

#include "services/math/Vector3.h"

#include <cstdint>

// One rising bubble: it lives 1.5 s, floats up by buoyancy, drifts with the noise loops as it
// ages, and steps down through the four rows of the bubble texture every 0.05 s.
class Bubble {
public:
    // Draws its noise phase, size (1.7 .. 2.2) and texture row (a quarter step 0..3), in that
    // order, then spawns at position.
    explicit Bubble(const Vector3& position);

    // Starts its life again within 0.3 of its size around position (three further draws, for
    // z, y and x), moving up at 1 a second with a slight sideways swing set by the clock's
    // time. Emitters call it again for a spare bubble they reuse.
    void Spawn(const Vector3& position);

    // One step of the frame clock's smoothed delta; true when the bubble is dead (life 1).
    bool Update();

    float lifeRate = 0.6666667f;
    float life = 0.0f;
    Vector3 position;
    Vector3 velocity;
    Vector3 acceleration{0.0f, 59.0f, 0.0f};
    uint8_t phase = 0;
    float size = 0.0f;
    float row = 0.0f;
    float stepTimer = 0.0f;
};
