#pragma once

#include "models/MoverBase.h"
#include "models/MotionSource.h"
#include "models/RootMotionSet.h"
#include "services/core/Handles.h"

#include <optional>

class AnimationSet;
class FrameNodeBase;

// A timed turn or pitch that a steering direction asks for: radians and seconds.
struct TurnCommand {
    float angle = 0.0f;
    float duration = 0.0f;
};

// The yaw toward v that a body with this world matrix should make: none when v has almost no
// part across the body's up axis (at most 0.01); a v behind the body turns it fully toward the
// side v lies on. Angles are 0.2 of the angle to v's horizontal part, positive to the right.
std::optional<TurnCommand> ComputeTurnToward(const Matrix4& world, const Vector3& v);
// The pitch toward v's part along the body's up axis: none when that part is negligible or the
// body lies on its side. Negative angles raise the nose.
std::optional<TurnCommand> ComputePitchToward(const Matrix4& world, const Vector3& v);

// The plain mover, for models without a swimming spine: steering forces become limited yaw,
// pitch and speed changes of its body, a RootMotionSet. Positions and velocities are in body
// sizes (the body's scale z x size in world units). While a motion source is set the source
// writes the body's matrix instead; while held nothing moves.
class Mover : public MoverBase {
public:
    // A mover of the model whose frame tree starts at root (may be null): the tree's combined
    // matrices are updated from the identity and the body's size is the largest extent of the
    // box around every frame's origin; a tree whose frames give no extent (one frame, or none)
    // makes a size of 1.
    explicit Mover(FrameNodeBase* root);
    ~Mover() override;
    Mover& operator=(const Mover&) = delete;

    void GetWorldMatrix(Matrix4& out) const override;
    void SetWorldMatrix(const Matrix4& m) override;
    void Place(const Matrix4& m) override;
    void Translate(const Vector3& v) override;
    void Update() override;
    void Steer(const Vector3& force, float maxSpeed) override;
    Vector3* GetVelocity() override { return &velocity; }
    void SetHeld(bool held) override;
    bool SetMotionSource(const SharedHandle<MotionSource>& source) override;
    bool HasMotionSource() const override { return static_cast<bool>(motionSource); }
    std::unique_ptr<Mover> Clone() const override;
    // Also sets the vertical limit: the attributes' offset 88 plus 0.01 (0.61 without them).
    int SetAttributes(const FishAttributes* attributes) override;
    // A line along the velocity (blue) and one along the acceleration (green) from the body's
    // position, and the body's unit box in wireframe (red); the fill mode is given back.
    int DebugDraw(platform::gfx::Device* device) override;

    // The body takes the transform the motion source gives at this time.
    virtual void FollowMotionSource();
    // The free step: steer the body toward the acceleration, advance it, read back velocity
    // and position.
    virtual void AdvanceFree();
    // The body as an endless animation set (the entity's motion track plays it).
    virtual SharedHandle<AnimationSet> GetAnimationSet() const;
    // Starts a timed yaw change of 1.5 x angle; refused while a turn runs unless forced.
    virtual void TurnBy(float angle, float duration, bool force);
    // Starts a timed pitch change of 1.5 x angle; refused (forced or not) when it would steepen
    // a forward axis already beyond the vertical limit.
    virtual void PitchBy(float angle, float duration, bool force);
    // Ramps the speed to the target over the duration; refused while a ramp runs, forced or not.
    virtual void ChangeSpeed(float speed, float duration, bool force);
    // The body's scale; the tuning is read again from the attributes.
    virtual void SetScale(const Vector3& s);
    // Rescales a velocity longer than 0.00001 to s; the acceleration becomes 0.
    virtual void SetSpeed(float s);

    const Vector3& Position() const { return position; }
    const Vector3& Acceleration() const { return acceleration; }
    bool IsHeld() const { return held; }
    float VerticalLimit() const { return verticalLimit; }
    const FishAttributes* Attributes() const { return attributes; }
    const SharedHandle<MotionSource>& GetMotionSource() const { return motionSource; }
    RootMotionSet& Body() { return *body; }
    const RootMotionSet& Body() const { return *body; }

protected:
    // The three fixed colours of the debug views, in the order of the axes they draw.
    enum DebugColour : int { DebugRed = 0, DebugGreen = 1, DebugBlue = 2 };
    // Sets a material of the colour that shows with lighting on or off (emissive).
    static void SetDebugMaterial(platform::gfx::Device* device, DebugColour colour);

    // A copy for Clone: the attributes and scale, and a new body of the source's size and this
    // scale at the identity; nothing else carries over.
    Mover(const Mover& other);

    // The movement step of Update: follow the motion source when one is set, else move freely.
    void StepBody();
    // Turns, pitches and speeds the body toward the acceleration.
    void SteerBody();
    // The default speed: the attributes' offset 4 (0.2 without attributes).
    float DefaultSpeed() const;

    Vector3 position;
    Vector3 velocity;
    Vector3 acceleration;
    SharedHandle<MotionSource> motionSource;
    Vector3 smoothedAcceleration;
    bool held = false;
    const FishAttributes* attributes = nullptr;
    float verticalLimit = 0.61f;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    SharedHandle<RootMotionSet> body;

private:
    // Shapes a copy of the steering force for the speed goal: a velocity above maxSpeed is
    // brought down to it, the force grows with the speed, and a weak or forward force gains a
    // push along the heading in proportion to the missing speed.
    void ShapeSteeringForce(Vector3& force, float maxSpeed);
    // The acceleration follows the force with a rate of 5 per second.
    void SmoothAcceleration();
    // The world units of one body size.
    float BodyUnit() const { return body->scale.z * body->size; }
};
