/*
 * Moves a body through the world, either by following a motion source or by steering freely. In
 * free motion Steer turns a force into a wanted velocity and acceleration, and the next Update
 * turns those into timed yaw, pitch and speed requests on the body. The body then advances its
 * world matrix, from which velocity and position are read back, so Steer belongs before Update.
 * The world matrix is in world units, while position is the same place divided by BodyUnit().
 */
#include "models/Mover.h"

#include "models/DebugDraw.h"
#include "models/FishAttributes.h"
#include "models/FrameNode.h"
#include "models/RenderStateScope.h"
#include "services/core/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace gfx = platform::gfx;

namespace {

// Parameter-block offsets the mover reads.
constexpr size_t kNormalSpeedOffset = 4;
constexpr size_t kVerticalLimitOffset = 88;
// The default speed and vertical limit of a new attribute record.
constexpr float kNewRecordSpeed = 0.2f;
constexpr float kNewRecordVerticalLimit = 0.6f;
constexpr float kVerticalLimitMargin = 0.01f;

// Grows a box over the origins of every frame it visits: each frame's combined translation.
class FrameBoundsVisitor : public FrameVisitor {
public:
    // Visits a sibling chain and, through each frame, its children.
    void VisitChain(FrameNodeBase* first) {
        for (FrameNodeBase* node = first; node != nullptr; node = node->NextSibling()) {
            node->Accept(*this);
        }
    }
    void VisitFrameNode(FrameNode& node) override {
        box_.Extend(node.CombinedMatrix().GetRow(3));
        VisitChain(node.FirstChild());
    }
    // A plain base node adds no point of its own; only frames below it count.
    void VisitFrameNodeBase(FrameNodeBase& node) override { VisitChain(node.FirstChild()); }

    // The largest extent of the three axes (negative while nothing was visited).
    float LargestExtent() const {
        const Vector3 extent = box_.max - box_.min;
        return std::max({extent.x, extent.y, extent.z});
    }

private:
    BoundingBox box_;
};

float MeasureBodySize(FrameNodeBase* root) {
    if (root == nullptr) {
        return 1.0f;
    }
    // Starting from identity measures the model in its own space, wherever it stands. The nodes
    // keep these matrices until they are next updated.
    root->UpdateWorldMatrices(*IdentityMatrix());
    FrameBoundsVisitor visitor;
    visitor.VisitChain(root);
    const float size = visitor.LargestExtent();
    // A model without extent still needs a unit to measure speeds in.
    return size > 0.0f ? size : 1.0f;
}

// v rescaled to the length (v must not be zero).
Vector3 WithLength(const Vector3& v, float length) {
    return v * (length / v.Length());
}

// The colour is also emissive so that the lines show without any light.
gfx::Material LineMaterial(float r, float g, float b) {
    gfx::Material material;
    material.diffuse = {r, g, b, 1.0f};
    material.ambient = {r, g, b, 1.0f};
    material.emissive = {r, g, b, 1.0f};
    return material;
}

} // namespace

float MoverStep() {
    return static_cast<float>(FrameClock::Instance().SmoothedDelta());
}

// Finds the yaw that brings the body's forward row round to v, using only the part of v at right
// angles to up. A v that is nearly zero or nearly parallel to up gives no command. For a unit v
// straight to the right, side is 1 and acos(0) is 1.571, so the angle is 0.314 over 0.5 seconds.
std::optional<TurnCommand> ComputeTurnToward(const Matrix4& world, const Vector3& v) {
    const Vector3 right = world.GetRow(0);
    const Vector3 up = world.GetRow(1);
    const Vector3 forward = world.GetRow(2);
    float side = Dot(right, v);
    const Vector3 across = v - up * Dot(up, v);
    const float acrossLength = across.Length();
    if (acrossLength <= 0.01f) {
        return std::nullopt;
    }
    // Behind the body the sideways part shrinks again and would be 0 straight behind, giving no
    // turn at all. A full 1 or -1 keeps it turning, with straight behind counted as positive.
    if (Dot(forward, v) < 0.0f) {
        side = side > -0.0001f ? 1.0f : -1.0f;
    }
    TurnCommand command;
    // The factor 0.999 keeps the argument inside acos's range when rounding pushes the cosine
    // slightly past 1.
    command.angle = 0.2f * side * std::acos(0.999f * (Dot(forward, across) / acrossLength));
    command.duration = (1.0f + std::max(0.0f, 1.0f - v.Length())) * 0.5f;
    return command;
}

std::optional<TurnCommand> ComputePitchToward(const Matrix4& world, const Vector3& v) {
    const Vector3 up = world.GetRow(1);
    const float along = Dot(up, v);
    if (std::fabs(along * up.y) <= 0.00001f) {
        return std::nullopt;
    }
    TurnCommand command;
    command.angle = -0.1f * along;
    const float speed = v.Length();
    command.duration = speed > 1.0f ? 0.2f : 1.2f - speed;
    return command;
}

Mover::Mover(FrameNodeBase* root) : body(new RootMotionSet()) {
    body->size = MeasureBodySize(root);
}

// The copy gets a body of its own, so the two move independently. Of the old body only size and
// scale carry over, not its world matrix or running requests, and the motion source is not taken
// along.
Mover::Mover(const Mover& other)
    : attributes(other.attributes), scale(other.scale), body(new RootMotionSet()) {
    body->size = other.body->size;
    body->scale = scale;
}

Mover::~Mover() = default;

void Mover::GetWorldMatrix(Matrix4& out) const {
    out = body->world;
}

void Mover::SetWorldMatrix(const Matrix4& m) {
    body->world = m;
    // With a body unit of 2, a translation of 6 becomes a position of 3. Velocity is untouched;
    // Place sets that as well.
    position = m.GetRow(3) * (1.0f / BodyUnit());
}

void Mover::Place(const Matrix4& m) {
    SetWorldMatrix(m);
    velocity = m.GetRow(2) * DefaultSpeed();
}

void Mover::Translate(const Vector3& v) {
    // Matrix and position move together, so that position times BodyUnit() stays equal to the
    // translation row.
    body->world.SetRow(3, body->world.GetRow(3) + v);
    position += v * (1.0f / BodyUnit());
}

void Mover::Update() {
    if (!held) {
        StepBody();
    }
}

void Mover::StepBody() {
    if (motionSource) {
        FollowMotionSource();
    } else {
        AdvanceFree();
    }
}

void Mover::FollowMotionSource() {
    const SrtTransform* transform = motionSource->Advance();
    // The transform belongs to the source and lasts only until its next advance, so it is written
    // into the matrix at once.
    transform->ToMatrix(body->world);
}

void Mover::AdvanceFree() {
    // Steering must come first: it reads the velocity and acceleration left by Steer, and the
    // lines below overwrite velocity with the body's real motion, its forward row times the ramp's
    // current speed.
    SteerBody();
    body->Advance(MoverStep());
    velocity = body->world.GetRow(2) * body->speedRamp.current;
    position = body->world.GetRow(3) * (1.0f / BodyUnit());
}

void Mover::SteerBody() {
    Matrix4 world;
    GetWorldMatrix(world);
    if (const std::optional<TurnCommand> turn = ComputeTurnToward(world, acceleration)) {
        TurnBy(turn->angle, turn->duration, false);
    }
    if (const std::optional<TurnCommand> pitch = ComputePitchToward(world, acceleration)) {
        PitchBy(pitch->angle, pitch->duration, false);
    }
    // Acceleration decides the turning, but only the length of velocity decides the speed. The
    // short duration makes the change almost immediate.
    ChangeSpeed(velocity.Length(), 0.01f, true);
}

// Adds the shaped force to velocity over one step, limits the climb and the speed, and leaves a
// smoothed acceleration for SteerBody. A negative maxSpeed stands for the default speed.
void Mover::Steer(const Vector3& force, float maxSpeed) {
    const float dt = MoverStep();
    if (maxSpeed < 0.0f) {
        maxSpeed = DefaultSpeed();
    }
    Vector3 shaped = force;
    ShapeSteeringForce(shaped, maxSpeed);

    Vector3 next = velocity + shaped * dt;
    const float nextLength = next.Length();
    if (nextLength > 0.01f) {
        const float horizontal = std::sqrt(next.x * next.x + next.z * next.z);
        // A purely vertical velocity has no horizontal part to measure the climb against, so a
        // small sideways one replaces it.
        if (horizontal < 1e-7f) {
            next = {0.1f, 0.0f, 0.0f};
        } else {
            const float limit = verticalLimit * horizontal;
            // Limits the slope without losing speed. With verticalLimit 0.61, (3, 4, 0) is cut to
            // (3, 1.83, 0) and then stretched back to length 5, about (4.27, 2.60, 0).
            next.y = std::clamp(next.y, -limit, limit);
            next = WithLength(next, nextLength);
        }
    }
    // This outer cap is never below five times the default speed; the tighter hold on maxSpeed is
    // in ShapeSteeringForce.
    const float cap = std::max(5.0f * DefaultSpeed(), maxSpeed);
    if (next.Length() > cap) {
        next = WithLength(next, cap);
        // Acceleration is recomputed to match the change that the cap really allowed. A zero step
        // would divide by zero, so the shaped force then stands.
        if (dt > 0.0f) {
            shaped = (next - velocity) * (1.0f / dt);
        }
    }
    velocity = next;
    acceleration = shaped;
    // Smoothed after velocity is settled, so it softens the turning and pitching but not this
    // step's velocity.
    SmoothAcceleration();
}

// Cuts velocity to maxSpeed, strengthens the force with speeds above 1, and adds forward thrust
// while the body is slower than maxSpeed.
void Mover::ShapeSteeringForce(Vector3& force, float maxSpeed) {
    if (maxSpeed > 0.001f && velocity.Length() > maxSpeed) {
        velocity = WithLength(velocity, maxSpeed);
    }
    const float speed = velocity.Length();
    force *= std::max(1.0f, speed);
    // A noticeable force across or against the motion is a wish to turn or brake, so no forward
    // thrust is mixed into it.
    if (force.Length() >= 0.1f && Dot(force, velocity) <= 0.0f) {
        return;
    }
    if (maxSpeed - speed > 0.0f) {
        Matrix4 world;
        GetWorldMatrix(world);
        // The thrust equals the missing speed: at 0.05 with a maxSpeed of 0.2 it adds 0.15 along
        // the forward row.
        force += world.GetRow(2) * (maxSpeed - speed);
    }
}

void Mover::SmoothAcceleration() {
    // With a step of 0.02 the rate is 0.1, so a tenth of the new acceleration is blended with nine
    // tenths of the old.
    const float rate = 5.0f * MoverStep();
    smoothedAcceleration = smoothedAcceleration * (1.0f - rate) + acceleration * rate;
    acceleration = smoothedAcceleration;
}

void Mover::SetHeld(bool isHeld) {
    held = isHeld;
}

bool Mover::SetMotionSource(const SharedHandle<MotionSource>& source) {
    motionSource = source;
    return true;
}

std::unique_ptr<Mover> Mover::Clone() const {
    return std::unique_ptr<Mover>(new Mover(*this));
}

int Mover::SetAttributes(const FishAttributes* newAttributes) {
    attributes = newAttributes;
    const float limit = attributes != nullptr ? attributes->GetFloat(kVerticalLimitOffset)
                                              : kNewRecordVerticalLimit;
    verticalLimit = limit + kVerticalLimitMargin;
    return 0;
}

float Mover::DefaultSpeed() const {
    return attributes != nullptr ? attributes->GetFloat(kNormalSpeedOffset) : kNewRecordSpeed;
}

SharedHandle<AnimationSet> Mover::GetAnimationSet() const {
    return body;
}

void Mover::TurnBy(float angle, float duration, bool force) {
    // SteerBody asks on each free update; without this check the timer would restart every time
    // and no turn would finish.
    if (body->yawTimer.IsRunning() && !force) {
        return;
    }
    body->yawTimer.Restart(duration);
    body->yawRequest = angle * 1.5f;
}

void Mover::PitchBy(float angle, float duration, bool force) {
    // This is the y of the forward row, so beyond the limit only a pitch that would tilt the body
    // further is refused; one that levels it still passes.
    const float forwardY = body->world._32;
    if ((forwardY > verticalLimit && angle < 0.0f) || (forwardY < -verticalLimit && angle > 0.0f)) {
        return;
    }
    body->pitchTimer.Restart(duration);
    body->pitchRequest = angle * 1.5f;
}

void Mover::ChangeSpeed(float speed, float duration, bool force) {
    RootMotionSet::SpeedRamp& ramp = body->speedRamp;
    if (ramp.timer.IsRunning()) {
        return;
    }
    ramp.timer.Restart(duration);
    ramp.target = speed;
}

void Mover::SetScale(const Vector3& s) {
    scale = s;
    // The body works with its own copy, while the mover's copy is the one that cloning reads.
    body->scale = s;
    SetAttributes(attributes);
}

void Mover::SetSpeed(float s) {
    // A velocity near zero has no direction to rescale, so this cannot set a resting body moving.
    if (velocity.Length() > 0.00001f) {
        velocity = WithLength(velocity, s);
    }
    acceleration = Vector3();
}

void Mover::SetDebugMaterial(gfx::Device* device, DebugColour colour) {
    // DebugColour indexes this array, so the order red, green, blue must match its values.
    static const gfx::Material kMaterials[3] = {LineMaterial(1.0f, 0.0f, 0.0f),
                                                LineMaterial(0.0f, 1.0f, 0.0f),
                                                LineMaterial(0.0f, 0.0f, 1.0f)};
    device->SetMaterial(&kMaterials[colour]);
}

int Mover::DebugDraw(gfx::Device* device) {
    const float unit = BodyUnit();
    // Position and velocity are in body units and are scaled back to world units for drawing.
    const Vector3 origin = position * unit;
    device->SetTexture(0, nullptr);
    SetDebugMaterial(device, DebugBlue);
    DrawLine(device, origin, origin + velocity * unit);
    SetDebugMaterial(device, DebugGreen);
    DrawLine(device, origin, origin + acceleration * unit);

    WireframeScope wireframe(device);
    SetDebugMaterial(device, DebugRed);
    BoundingBox box;
    // A cube one body unit wide around the body's origin, placed and turned by its world matrix.
    box.min = Vector3{-0.5f, -0.5f, -0.5f} * unit;
    box.max = Vector3{0.5f, 0.5f, 0.5f} * unit;
    DrawBox(device, box, body->world, false);
    return 0;
}
