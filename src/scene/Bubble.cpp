/*
 * Moves a single bubble through its life, from a random start near a given point to the moment
 * Update reports it dead. The constructor fixes phase and size once, while Spawn resets place,
 * velocity and both timers, so a reused bubble keeps its size. Update then integrates noise,
 * buoyancy and damping over the smoothed frame time.
 */
#include "scene/Bubble.h"

#include "platform/base/Random.h"
#include "services/core/FrameClock.h"
#include "services/math/LoopNoise.h"

#include <algorithm>
#include <cmath>

namespace {

float Unit() {
    return static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax);
}

// A draw in [-1, 1].
float Signed() {
    return 2.0f * static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax) -
           1.0f;
}

} // namespace

Bubble::Bubble(const Vector3& at) {
    phase = static_cast<uint8_t>(Unit() * 255.0f);
    size = 1.7f + Unit() * 0.5f;
    row = static_cast<float>(platform::Rand() % 4) * 0.25f;
    Spawn(at);
}

void Bubble::Spawn(const Vector3& at) {
    const double t = FrameClock::Instance().Time();
    const float a = Signed();
    const float b = Signed();
    const float c = Signed();
    const float spread = 0.3f * size;
    position = Vector3{at.x + spread * c, at.y + spread * b, at.z + spread * a};
    const float angle = static_cast<float>(t * 10.0) * 10.0f;
    velocity = Vector3{0.1f * std::cos(angle), 1.0f, 0.1f * std::sin(angle)};
    life = 0.0f;
    stepTimer = 0.0f;
}

bool Bubble::Update() {
    const float dt = static_cast<float>(FrameClock::Instance().SmoothedDelta());
    velocity += (life * 0.3f) * SampleLoopNoiseVec3(phase, 3.0f);
    if (life < 0.2f) {
        // At life 0 the sine is about -0.31, so the y speed gains 0.93; past life 0.1 the sign
        // turns and the push slows the bubble.
        velocity.y -= 3.0f * std::sin((life - 0.1f) * 3.1415927f);
    }
    position += velocity * dt + acceleration * (dt * dt / 2.0f);
    velocity += acceleration * dt;
    velocity *= 1.0f - dt;
    life = std::min(life + dt * lifeRate, 1.0f);
    stepTimer += dt;
    if (stepTimer > 0.05f) {
        row -= 0.25f;
        // row runs down in quarter steps to -10 and then restarts at 0, which is also a whole row.
        if (row < -10.0f) {
            row = 0.0f;
        }
        stepTimer -= 0.05f;
    }
    return life >= 1.0f;
}
