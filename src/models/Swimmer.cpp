/*
 * Moves a creature whose body is a bending Spine. The bones hold the pose in world units, while
 * position and velocity are kept in body lengths, so the methods convert by Length() wherever the
 * two meet. FollowMotionSource and AdvanceFree both steer first, then update the spine, then read
 * position and heading back from it. The same spine is handed out as the animation set that poses
 * the mesh.
 */
#include "models/Swimmer.h"

#include "models/DebugDraw.h"
#include "models/FishAttributes.h"
#include "models/RenderStateScope.h"

#include <algorithm>
#include <cmath>

namespace gfx = platform::gfx;

namespace {

// Parameter-block offsets the swimmer reads.
constexpr size_t kNormalSpeedOffset = 4;
constexpr size_t kWaveSizeOffset = 12;
constexpr size_t kBeatRateOffset = 16;
constexpr size_t kElasticityOffset = 20;
constexpr size_t kVerticalBeatByte = 24;
constexpr size_t kDragOffset = 64;
constexpr size_t kTurnAgilityOffset = 112;
constexpr size_t kBeatGainOffset = 136;
constexpr size_t kLongTurnsByte = 140;

// Debug sizes: bone gizmos and head axes in spine lengths.
constexpr float kGizmoLength = 0.05f;
// Passed to the gizmo as it stands, unlike the two lengths, which are multiplied by Length().
constexpr float kGizmoThickness = 0.1f;
constexpr float kHeadAxisLength = 0.25f;

// A rotation ready to blend: normalised when its length is off 1 by 0.0001 or more, the identity
// when it is shorter than 1e-6.
Quaternion UnitRotation(Quaternion q) {
    const float length = std::sqrt(Dot(q, q));
    if (length < 1e-6f) {
        return Quaternion();
    }
    if (std::fabs(length - 1.0f) >= 0.0001f) {
        q = Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
    }
    return q;
}

// m's rotation replaced by the unit rotation q, translation kept.
void SetRotation(Matrix4& m, const Quaternion& q) {
    const Vector3 translation = m.GetRow(3);
    q.ToMatrix(m);
    m.SetRow(3, translation);
}

} // namespace

Swimmer::Swimmer(FrameNodeBase* root)
    : Mover(root), spine(new Spine(root, Vector3{1.0f, 1.0f, 1.0f})) {}

// The spine is copied, not shared, so a clone bends and swims apart from its original.
Swimmer::Swimmer(const Swimmer& other) : Mover(other), spine(new Spine(*other.spine)) {}

Swimmer::~Swimmer() = default;

void Swimmer::GetWorldMatrix(Matrix4& out) const {
    out = spine->GetBodyMatrix();
}

// The head is dragged to the new place and the other bones follow part of the way; Place is the
// one that resets the pose. A translation of 6 with a length of 2 gives a position of 3. The
// velocity is left alone.
void Swimmer::SetWorldMatrix(const Matrix4& m) {
    spine->SetBodyMatrix(m);
    position = m.GetRow(3) * (1.0f / Length());
}

// Puts the creature down straight, with no drag from its earlier pose, moving along the matrix's
// forward row at the default speed.
void Swimmer::Place(const Matrix4& m) {
    position = m.GetRow(3) * (1.0f / Length());
    velocity = m.GetRow(2) * DefaultSpeed();
    std::vector<SpineBone>& bones = spine->Bones();
    if (!bones.empty()) {
        bones[0].matrix = m;
        // The matrix describes the body's origin, so the head goes forward from it: with a centre
        // fraction of 0.5 and a length of 2, by 1 unit.
        bones[0].SetPosition(m.GetRow(3) + m.GetRow(2) * (spine->CentreFraction() * Length()));
    }
    // Must come after the head is set, as each bone is placed under the one before it.
    spine->PlaceBonesFromRest();
}

void Swimmer::Translate(const Vector3& v) {
    position += v * (1.0f / Length());
    std::vector<SpineBone>& bones = spine->Bones();
    for (size_t i = 0; i < bones.size(); ++i) {
        // The head goes half as far again as the others: a shift of 2 moves it by 3 and the rest
        // by 2.
        bones[i].SetPosition(bones[i].Position() + v * (i == 0 ? 1.5f : 1.0f));
    }
}

void Swimmer::Update() {
    if (held) {
        // A held creature skips StepBody, but its spine still runs, so the tail keeps beating.
        spine->Update();
    } else {
        StepBody();
    }
}

// Both flags must change together: the one here picks the branch in Update, the spine's own stops
// its head from moving.
void Swimmer::SetHeld(bool isHeld) {
    held = isHeld;
    spine->SetHeld(isHeld);
}

bool Swimmer::SetMotionSource(const SharedHandle<MotionSource>& source) {
    // Tested before the member is replaced, as it looks for the change from a source to none.
    // FollowMotionSource zeroes the head's speed at each step, so the cruise speed is asked for
    // here. The velocity is read back from the spine because SetHeadSpeed leaves a still head as
    // it is.
    if (motionSource && !source) {
        spine->SetHeadSpeed(spine->CruiseSpeed());
        velocity = spine->Forward() * spine->ForwardSpeed();
    }
    if (source) {
        // Starts the blend at the present heading, so that the body turns gradually toward the new
        // source's direction.
        spine->GetBodyMatrix().ToQuaternion(followRotation);
    }
    motionSource = source;
    return true;
}

std::unique_ptr<Mover> Swimmer::Clone() const {
    return std::unique_ptr<Mover>(new Swimmer(*this));
}

int Swimmer::SetAttributes(const FishAttributes* newAttributes) {
    Mover::SetAttributes(newAttributes);
    // Without a parameter block the spine keeps its present settings.
    if (attributes == nullptr) {
        return 0;
    }
    spine->SetBeatRate(attributes->GetFloat(kBeatRateOffset));
    const float waveSize = attributes->GetFloat(kWaveSizeOffset);
    // A negative wave size keeps the current amplitude; SetBeatRate makes the same check itself.
    if (waveSize >= 0.0f) {
        spine->SetBeatAmplitudeBase(waveSize);
    }
    spine->SetCruiseSpeed(attributes->GetFloat(kNormalSpeedOffset));
    spine->SetStiffness(attributes->GetFloat(kElasticityOffset));
    spine->SetVerticalBeat(attributes->GetByte(kVerticalBeatByte) != 0);
    spine->SetDragFactor(attributes->GetFloat(kDragOffset));
    spine->SetBeatGain(attributes->GetFloat(kBeatGainOffset));
    spine->SetTurnAgility(attributes->GetFloat(kTurnAgilityOffset));
    return 0;
}

void Swimmer::FollowMotionSource() {
    const float dt = MoverStep();
    Matrix4 m;
    motionSource->Advance()->ToMatrix(m);
    const Vector3 v = *motionSource->GetVelocity();
    float speed = v.Length();
    if (speed > 1e-7f) {
        m.SetAxesFromForward(v * (1.0f / speed), m.GetRow(1), false);
        Quaternion toward;
        m.ToQuaternion(toward);
        Quaternion blended;
        // Covers the fraction dt of the remaining turn: with a step of 0.02, 2% of it. Both ends
        // are made unit rotations first.
        blended.Slerp(UnitRotation(followRotation), UnitRotation(toward), dt);
        followRotation = UnitRotation(blended);
        SetRotation(m, followRotation);
    } else {
        // A source at rest lends its own rotation unblended. The speed put in here comes to 0.8 /
        // 0.5 = 1.6 below, which the clamp cuts to 1.5.
        speed = 0.8f * dt * Length();
        m.ToQuaternion(followRotation);
    }
    spine->SetBodyMatrix(m);

    // The source's velocity counts as the distance covered in this step, hence the division by dt.
    // Moving 0.01 lengths in 0.02 s is 0.5 lengths per second, giving a rate of 1.
    const float rate = dt > 0.0f ? std::clamp((speed / dt) / (0.5f * Length()), 0.05f, 1.5f) : 1.5f;
    // The source carries the body, so the head's own speed is cleared. This comes before
    // SetTargetSpeed, which would beat only faintly for a head that is already too fast.
    spine->SetHeadSpeed(0.0f);
    spine->SetTargetSpeed(rate);
    Steer(Vector3(), 0.0f);
    spine->Update();
    position = spine->BodyCentre() * (1.0f / Length());
    velocity = spine->Forward() * spine->ForwardSpeed();
}

void Swimmer::AdvanceFree() {
    SteerBody();
    spine->Update();
    position = spine->BodyCentre() * (1.0f / Length());
    // The spine gives the direction and the mover keeps its own speed, unlike FollowMotionSource,
    // which takes both from the spine.
    velocity = spine->Forward() * velocity.Length();
}

SharedHandle<AnimationSet> Swimmer::GetAnimationSet() const {
    return spine;
}

void Swimmer::TurnBy(float angle, float duration, bool force) {
    if (attributes != nullptr && attributes->GetByte(kLongTurnsByte) != 0) {
        // Halves the turn's rate, which can also change how it is handled: 1 radian in 0.5 s
        // becomes 1 rad/s, gentle enough that an unforced turn only sets the bend rate.
        duration *= 2.0f;
    }
    spine->SetTurn(angle, duration, force);
}

void Swimmer::PitchBy(float angle, float duration, bool force) {
    // The spine may refuse the pitch when it is already steep that way, and the caller is not
    // told.
    spine->SetPitch(angle, duration);
}

void Swimmer::ChangeSpeed(float speed, float duration, bool force) {
    const float g = velocity.Length();
    // Moves by the step's share of the duration, which must be above 0. From 0.2 toward 1 with a
    // step of 0.02 and a duration of 0.5, h is 0.2 + 0.04 x 0.8 = 0.232.
    const float h = g + MoverStep() / duration * (speed - g);
    if (g > 0.0001f) {
        velocity *= h / g;
    } else {
        // A velocity near 0 has no usable direction, so the spine's heading supplies it.
        velocity = spine->Forward() * h;
    }
    // The tail beat is driven toward the full target at once, not toward the eased h.
    spine->SetTargetSpeed(speed);
}

void Swimmer::SetScale(const Vector3& s) {
    spine->SetScale(s);
    if (attributes != nullptr) {
        // Sends the parameters to the spine again, so a setting changed directly on the spine in
        // the meantime may be overwritten.
        SetAttributes(attributes);
    }
}

void Swimmer::SetSpeed(float x) {
    const float d = velocity.Length();
    // Both tests keep d above 0 for the division; a slower velocity is left as it is, having too
    // little direction to scale.
    if ((d > 0.0001f && d > x) || (d > 0.00001f && d < x)) {
        velocity *= x / d;
    }
    acceleration = Vector3();
}

int Swimmer::DebugDraw(gfx::Device* device) {
    const float length = Length();
    const std::vector<SpineBone>& bones = spine->Bones();
    device->SetTexture(0, nullptr);
    if (!bones.empty()) {
        const Matrix4& head = bones[0].matrix;
        const Vector3 origin = head.GetRow(3);
        for (int axis = 0; axis < 3; ++axis) {
            SetDebugMaterial(device, static_cast<DebugColour>(axis));
            DrawLine(device, origin, origin + head.GetRow(axis) * (kHeadAxisLength * length));
        }
    }
    const Vector3 centre = spine->BodyCentre();
    SetDebugMaterial(device, DebugBlue);
    // Velocity and acceleration are in lengths, so they are scaled to world units for drawing.
    DrawLine(device, centre, centre + velocity * length);
    SetDebugMaterial(device, DebugGreen);
    DrawLine(device, centre, centre + acceleration * length);
    for (size_t i = 1; i < bones.size(); ++i) {
        DrawLine(device, bones[i - 1].Position(), bones[i].Position());
    }
    for (const SpineBone& bone : bones) {
        DrawAxisGizmo(device, bone.matrix, kGizmoLength * length, kGizmoThickness);
    }
    {
        WireframeScope wireframe(device);
        SetDebugMaterial(device, DebugRed);
        BoundingBox box;
        // A cube with edges one body length long, centred on the body's origin rather than on the
        // head.
        box.min = Vector3{-0.5f, -0.5f, -0.5f} * length;
        box.max = Vector3{0.5f, 0.5f, 0.5f} * length;
        DrawBox(device, box, spine->GetBodyMatrix(), false);
    }
    if (motionSource) {
        motionSource->DebugDraw(device);
    }
    return 0;
}
