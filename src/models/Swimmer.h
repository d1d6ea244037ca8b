#pragma once

#include "models/Mover.h"
#include "models/Spine.h"

// The mover of a model with a swimming spine: it keeps the mover's interface, so behaviours steer
// it like any mover, but its body is a Spine. Steering becomes turn, pitch and tail-beat requests
// of the spine; the body matrix is the spine's head matrix moved back to the model's origin; the
// animation set the entity plays is the spine. Positions and velocities are in spine lengths.
class Swimmer : public Mover {
public:
    // The mover of the frame tree (Mover's constructor), then a spine of the same tree at scale
    // (1, 1, 1).
    explicit Swimmer(FrameNodeBase* root);
    ~Swimmer() override;

    // The spine's body matrix.
    void GetWorldMatrix(Matrix4& out) const override;
    void SetWorldMatrix(const Matrix4& m) override;
    // Puts the head at the matrix moved forward to it, every other bone at rest behind it,
    // swimming at the model's default speed.
    void Place(const Matrix4& m) override;
    // Moves every bone by v, the head by 1.5 x v (the body stretches and then follows).
    void Translate(const Vector3& v) override;
    // Unless held, the mover's step; while held only the spine's own dynamics run.
    void Update() override;
    void SetHeld(bool held) override;
    // Clearing a source lets the spine go on at its cruising speed.
    bool SetMotionSource(const SharedHandle<MotionSource>& source) override;
    // The mover's copy with a copy of the spine (sharing its name map).
    std::unique_ptr<Mover> Clone() const override;
    // The mover's part, then the spine's tuning: beat rate (offset 16), amplitude (12, unless
    // negative), cruising speed (4), stiffness (20), vertical beat (byte 24), drag (64), beat
    // gain (136) and turn agility (112).
    int SetAttributes(const FishAttributes* attributes) override;
    // The head's axes, the velocity and acceleration, the spine's chain with an axis gizmo per
    // bone, the body's box (wireframe, scaled by the length) and the motion source's own view.
    int DebugDraw(platform::gfx::Device* device) override;

    // Swims after the motion source: the body turns part of the way toward the source's
    // direction of motion each frame and the tail beats for its speed.
    void FollowMotionSource() override;
    void AdvanceFree() override;
    // The spine.
    SharedHandle<AnimationSet> GetAnimationSet() const override;
    // A turn of the spine; twice as long for models with the longer-turns flag (byte 140).
    void TurnBy(float angle, float duration, bool force) override;
    void PitchBy(float angle, float duration, bool force) override;
    // Moves the velocity's length toward the speed by dt / duration of the difference and asks
    // the tail beat for that speed.
    void ChangeSpeed(float speed, float duration, bool force) override;
    void SetScale(const Vector3& s) override;
    // Rescales a velocity that is notably faster (above 0.0001) or slower (above 0.00001) than
    // x to x; the acceleration becomes 0.
    void SetSpeed(float x) override;

    Spine& GetSpine() { return *spine; }
    const Spine& GetSpine() const { return *spine; }

protected:
    Swimmer(const Swimmer& other);

private:
    // Positions and velocities are measured in spine lengths.
    float Length() const { return spine->Length(); }

    SharedHandle<Spine> spine;
    // The heading the body is turned to while it follows a motion source: it starts at the
    // body's rotation when the source is set and turns toward the source's direction of motion
    // by dt of the way each frame.
    Quaternion followRotation;
};
