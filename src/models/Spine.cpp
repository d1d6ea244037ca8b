/*
 * Simulates a swimming body as a chain of bones and turns it into animation samples. Building
 * collects the frames "S01", "S02" and so on with their side frames, and fills the rest poses,
 * entry lengths and channel map. SetTurn, SetPitch and SetTargetSpeed store requests that Update
 * turns into forces; it then moves the head, lets the other bones follow on springs and fits a
 * curve through them. FitToCurve writes outputs_, which Sample only copies. Bone 0 is the head,
 * and each later bone's rest matrix is relative to the bone before it.
 */
#include "models/Spine.h"

#include "models/FrameNode.h"
#include "models/MoverBase.h"
#include "platform/base/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr float kTwoPi = 6.2831855f;
// Share of the tail-swing force on the head, the neck (against) and the third bone.
constexpr float kSwingHead = 0.05f;
constexpr float kSwingNeck = 1.2f;
constexpr float kSwingThird = 2.1f;
// How far a vertical swimmer's bones may stray sideways, in bone lengths.
constexpr float kVerticalSideLimit = 0.25f;
// Velocity of the following bones kept after one second.
constexpr float kBoneDampingPerSecond = 1e-9f;

// The spine frame's name: "S01" for 1.
std::string SpineFrameName(int i) {
    char name[8] = {};
    std::snprintf(name, sizeof(name), "S%02d", i);
    return name;
}

FrameNode* FindFrame(FrameNodeBase* root, const std::string& name) {
    return root != nullptr ? root->FindByName(name, true) : nullptr;
}

// The split of a matrix into scale, rotation and translation.
SrtTransform Split(const Matrix4& m) {
    SrtTransform out;
    m.Decompose(out);
    return out;
}

// The inverse of a matrix whose axes are orthonormal: the transposed axes and the translation
// taken back through them.
Matrix4 RigidInverse(const Matrix4& m) {
    // Valid only for unscaled axes: at scale 2 the transpose would again scale by 2, not by 1/2.
    Matrix4 inverse;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            inverse(row, column) = m(column, row);
        }
    }
    const Vector3 t = m.GetRow(3);
    // With identity axes a translation of (0, 0, 5) becomes (0, 0, -5).
    inverse.SetRow(3, -Vector3{Dot(t, m.GetRow(0)), Dot(t, m.GetRow(1)), Dot(t, m.GetRow(2))});
    return inverse;
}

// m with its translation moved by distance along its row 2.
Matrix4 MovedAlongForward(const Matrix4& m, float distance) {
    Matrix4 moved = m;
    moved.SetRow(3, m.GetRow(3) + m.GetRow(2) * distance);
    return moved;
}

} // namespace

// The random start between 0 and 1 lets bodies built together beat out of step.
TailBeat::TailBeat()
    : phase(static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax)) {}

void TailBeat::Advance(float dt) {
    if (!active) {
        return;
    }
    phase += dt * rate;
    // Each finished beat uses up one pending beat. Only one wrap is taken off per step, so phase
    // returns below 1 only while dt x rate stays under 1.
    if (phase >= 1.0f) {
        pending -= 1.0f;
        phase -= 1.0f;
    }
    // Stops only near phase 0 or 0.5, where both the sine of the swing and the thrust pass through
    // zero, so the tail does not halt in mid-stroke.
    if (pending < 0.01f && (phase < 0.1f || std::fabs(phase - 0.5f) < 0.1f)) {
        active = false;
    }
}

void TailBeat::Drive(float x, float amplitudeRequest, float rateRequest) {
    drive = x * gain * 30.0f;
    // Each call halves the gap to the request: from 1 toward 2 it goes 1.5, then 1.75.
    amplitude = (amplitude + std::max(0.01f, amplitudeRequest)) / 2.0f;
    rate = (rate + rateRequest) / 2.0f;
    // The cap lets the beat run out after about two more cycles once the calls stop.
    pending = std::min(pending + 1.0f, 2.0f);
    if (pending > 0.0f) {
        active = true;
    }
}

Spine::Spine(FrameNodeBase* root, const Vector3& scale)
    : scale_(scale), boneIndex_(new BoneIndexMap()) {
    BuildFromFrames(root);
}

// Members are listed by hand, so a new one must be added here or copies get its default. The turn
// and pitch timers are not listed: a copy does not take over a timed change under way.
Spine::Spine(const Spine& other)
    : AnimationSet(other), frameCount_(other.frameCount_), entryLengths_(other.entryLengths_),
      length_(other.length_), forward_(other.forward_), scale_(other.scale_),
      centreFraction_(other.centreFraction_), dragFactor_(other.dragFactor_), bones_(other.bones_),
      turnPush_(other.turnPush_), bendRate_(other.bendRate_), pitchPush_(other.pitchPush_),
      baseStiffness_(other.baseStiffness_), forceScale_(other.forceScale_),
      beatAmplitudeBase_(other.beatAmplitudeBase_), beatRateBase_(other.beatRateBase_),
      cruiseSpeed_(other.cruiseSpeed_), verticalBeat_(other.verticalBeat_), held_(other.held_),
      tailBeat_(other.tailBeat_), turnAgility_(other.turnAgility_), outputs_(other.outputs_),
      boneIndex_(other.boneIndex_), curve_(other.curve_) {}

void Spine::BuildFromFrames(FrameNodeBase* root) {
    std::vector<const FrameNode*> spineFrames;
    for (int i = 1; i <= kMaxFrames; ++i) {
        const std::string name = SpineFrameName(i);
        const FrameNode* frame = FindFrame(root, name);
        // The first gap ends the spine: S01, S02, S04 gives two bones.
        if (frame == nullptr) {
            break;
        }
        spineFrames.push_back(frame);
        // Registration order fixes the channels. S01, S01A, S02 take 0, 1 and 2 and the root takes
        // 3, so a channel is not a bone index once side frames exist.
        RegisterEntry(*frame);
        RegisterSideFrames(root, name);
    }
    frameCount_ = static_cast<int>(spineFrames.size());
    const int rootIndex = static_cast<int>(entryLengths_.size());
    if (root != nullptr && root->AsFrameNode() != nullptr) {
        (*boneIndex_)[root->AsFrameNode()->Name()] = rootIndex;
    }

    float summed = 0.0f;
    // Entry 0 is left out because it measures the offset of S01 from its own parent, not a stretch
    // of the spine.
    for (size_t i = 1; i < entryLengths_.size(); ++i) {
        summed += entryLengths_[i];
    }
    // A spine without extent keeps the unit length, so that speeds in lengths stay finite.
    if (summed > 0.0f) {
        length_ = summed;
        // The head's distance ahead of the body centre as a share of the length: an unscaled z of
        // 1, length_ 4 and scale 2 give 1 / (4 / 2) = 0.5.
        centreFraction_ = spineFrames[0]->LocalMatrix()._43 / (length_ / scale_.z);
    }
    // The extra slot is the root's. It also keeps outputs_ from being empty, which FitToCurve
    // relies on when it subtracts 1 from the size.
    outputs_.assign(static_cast<size_t>(rootIndex) + 1, SrtTransform{Vector3{}, {}, {}});

    bones_.resize(spineFrames.size());
    for (size_t i = 0; i < spineFrames.size(); ++i) {
        SpineBone& bone = bones_[i];
        if (i == 0) {
            // The head has no parent bone, so its rest is the full matrix; the others are divided
            // by their parent's, which RestTarget multiplies back in.
            bone.rest = spineFrames[0]->CombinedMatrix();
            bone.matrix = bone.rest;
        } else {
            bone.rest =
                spineFrames[i]->CombinedMatrix() * spineFrames[i - 1]->CombinedMatrix().Inverse();
        }
        const Vector3 t = bone.rest.GetRow(3);
        // Only the translation is scaled; the axes stay as they were.
        bone.rest.SetRow(3, Vector3{t.x * scale_.x, t.y * scale_.y, t.z * scale_.z});
    }
    forward_ = Vector3{0.0f, 0.0f, 1.0f};
    forceScale_ = 80.0f * length_;
    cruiseSpeed_ = 0.2f;
    // Needs length_ and bones_ filled in already.
    DistributeStiffness(baseStiffness_);
    curve_ = BSplineCurve(frameCount_);
}

void Spine::RegisterEntry(const FrameNode& frame) {
    (*boneIndex_)[frame.Name()] = static_cast<int>(entryLengths_.size());
    // The z scale is applied to the whole offset, so the length is exact for offsets along z.
    entryLengths_.push_back(frame.LocalMatrix().GetRow(3).Length() * scale_.z);
}

void Spine::RegisterSideFrames(FrameNodeBase* root, const std::string& spineName) {
    // Tries S01A and then S01a, and stops at the first letter found in neither case; a later
    // letter after a gap is not registered.
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        const FrameNode* side = FindFrame(root, spineName + letter);
        if (side == nullptr) {
            side = FindFrame(root, spineName + static_cast<char>(letter - 'A' + 'a'));
        }
        if (side == nullptr) {
            return;
        }
        RegisterEntry(*side);
    }
}

int Spine::AnimationIndex(const std::string& frameName) const {
    const auto found = boneIndex_->find(frameName);
    return found == boneIndex_->end() ? -1 : found->second;
}

bool Spine::Sample(SrtTransform& out, int channel, double seconds) const {
    if (channel < 0 || static_cast<size_t>(channel) >= outputs_.size()) {
        return false;
    }
    out = outputs_[static_cast<size_t>(channel)];
    return true;
}

double Spine::Period() const {
    return std::numeric_limits<float>::max();
}

void Spine::Push(size_t i, const Vector3& force) {
    // Indices beyond the chain are ignored, so the three-bone force patterns also work on shorter
    // spines.
    if (i < bones_.size()) {
        bones_[i].force += force;
    }
}

Matrix4 Spine::RestTarget(size_t i) const {
    // Needs i of at least 1. The result follows the parent's present matrix, so it changes as soon
    // as the parent moves.
    return bones_[i].rest * bones_[i - 1].matrix;
}

void Spine::Update() {
    if (bones_.empty()) {
        return;
    }
    const float dt = MoverStep();
    // The forces come first because MoveHead uses up the head's. The springs are then measured
    // against the moved head, and the curve is fitted last, to the final positions.
    AddTailSwing(dt);
    AddTurnForces(dt);
    AddPitchForce(dt);
    AddThrust();
    MoveHead(dt);
    if (bones_.size() >= 2) {
        ApplySprings();
        FollowParents(dt);
    }
    SpineBone& head = bones_[0];
    head.velocity.y *= 1.0f - dt;
    bendRate_ *= 10.0f * dt;
    // MoveHead does not clear the force of a held head, so without this it would pile up from step
    // to step.
    head.force = Vector3();
    FitToCurve();
}

void Spine::AddTailSwing(float dt) {
    Vector3 side;
    if (verticalBeat_) {
        const Vector3 up{0.0f, 1.0f, 0.0f};
        // Takes the part along forward_ out of world up, leaving a beat direction square to the
        // body.
        side = up - forward_ * Dot(up, forward_);
        side.Normalize();
    } else {
        side = Cross(bones_[0].matrix.GetRow(1), forward_);
    }
    tailBeat_.Advance(dt);
    // At phase 0.25 with amplitude 1 and rate 2 the swing is 0.2 x 1 x 1 x 2 = 0.4.
    const float swing = tailBeat_.active ? 0.2f * std::sin(kTwoPi * tailBeat_.phase) *
                                               tailBeat_.amplitude * tailBeat_.rate
                                         : 0.0f;
    const float a = forceScale_ * swing;
    Push(0, side * (kSwingHead * a));
    Push(1, side * (-kSwingNeck * a));
    Push(2, side * (kSwingThird * a));
}

void Spine::AddTurnForces(float dt) {
    const Vector3 side = bones_[0].matrix.GetRow(0);
    if (turnTimer_.IsRunning()) {
        turnTimer_.Advance(dt);
        // The push grows evenly from 0 to its full value over the timer.
        const float g =
            static_cast<float>(turnTimer_.elapsed / turnTimer_.duration) * forceScale_ * turnPush_;
        Push(0, side * g);
        // The neck is pushed against the head, which bends the chain instead of shifting it
        // sideways.
        Push(1, side * (-8.2f * g));
        Push(2, side * (0.1f * g));
    } else {
        const float f = forceScale_ * bendRate_;
        Push(0, side * f);
        Push(1, side * (-4.2f * f));
        Push(2, side * (-0.01f * f));
    }
}

void Spine::AddPitchForce(float dt) {
    if (!pitchTimer_.IsRunning()) {
        return;
    }
    pitchTimer_.Advance(dt);
    // Tested after the timer has advanced, so a blocked pitch change still runs out.
    if ((forward_.y > 0.5f && pitchPush_ > 0.0f) || (forward_.y < -0.5f && pitchPush_ < 0.0f)) {
        return;
    }
    // The push fades with the square of the time left: halfway through, a quarter remains.
    const float left = 1.0f - static_cast<float>(pitchTimer_.elapsed / pitchTimer_.duration);
    Push(0, bones_[0].matrix.GetRow(1) * (pitchPush_ * left * left));
}

void Spine::AddThrust() {
    const TailBeat& beat = tailBeat_;
    // Zero at phases 0 and 0.5 and full at 0.25 and 0.75, giving two pushes per beat.
    const float push = beat.active ? (1.0f - std::fabs(std::cos(kTwoPi * beat.phase))) *
                                         beat.drive * beat.amplitude * beat.rate
                                   : 0.0f;
    // Smoothed per call, so thrust builds up slowly and fades after the beat stops.
    tailBeat_.thrust = 0.9f * tailBeat_.thrust + 0.1f * push;
    Push(0, forward_ * (tailBeat_.thrust * length_));
}

void Spine::MoveHead(float dt) {
    SpineBone& head = bones_[0];
    const Vector3 before = head.Position();
    // A held head does not move here, so the distance below is 0 and nothing is dragged.
    if (!held_) {
        const Vector3 accel = head.force * (1.0f / head.mass);
        // Uses the velocity from before this step, so it must come ahead of the velocity update.
        head.SetPosition(before + head.velocity * dt + accel * (dt * dt * 0.5f));
        head.velocity += accel * dt;
        head.force = Vector3();
        head.velocity.x *= 1.0f - dt;
        head.velocity.z *= 1.0f - dt;
        // At dt 0.02 this keeps 0.98 x 0.8 = 0.784 of the vertical speed, against 0.98 sideways.
        head.velocity.y *= (1.0f - dt) * (1.0f - 10.0f * dt);
    }
    const Vector3 moved = head.Position() - before;
    const float distance = moved.Length();
    // Above one body length per second the followers are carried along by part of the head's step:
    // the full dragFactor_ for level forward motion, nothing for sideways or vertical motion.
    if (distance > dt * length_) {
        const float along = std::max(0.0f, Dot(moved * (1.0f / distance), forward_));
        const float k = (1.0f - std::fabs(forward_.y)) * along * dragFactor_;
        for (size_t i = 1; i < bones_.size(); ++i) {
            bones_[i].SetPosition(bones_[i].Position() + moved * k);
        }
    }
}

void Spine::ApplySprings() {
    // All the pulls are measured before FollowParents moves the first follower.
    for (size_t i = 1; i < bones_.size(); ++i) {
        SpineBone& bone = bones_[i];
        bone.force += (RestTarget(i).GetRow(3) - bone.Position()) * bone.stiffness;
    }
}

void Spine::FollowParents(float dt) {
    // The power makes damping independent of the step size: two half steps keep as much as one
    // whole. At dt 0.02 about 0.66 remains.
    const float damping = std::pow(kBoneDampingPerSecond, dt);
    for (size_t i = 1; i < bones_.size(); ++i) {
        SpineBone& bone = bones_[i];
        Vector3 position = bone.Position() + bone.velocity * dt;
        bone.velocity += bone.force * (dt / bone.mass);
        bone.force = Vector3();
        bone.velocity *= damping;

        // The parent has already been moved in this pass, so the loop must run from head to tail.
        const Matrix4 target = RestTarget(i);
        const float restLength = bone.rest.GetRow(3).Length();
        if (verticalBeat_) {
            Vector3 local;
            // Clamped in the target's own frame, where x is sideways. A rest length of 2 allows
            // 0.5 either way, while the up and down beat stays free.
            TransformPoint(local, position, target.Inverse());
            const float limit = kVerticalSideLimit * restLength;
            local.x = std::clamp(local.x, -limit, limit);
            TransformPoint(position, local, target);
        }
        bone.SetPosition(position);

        const Vector3 parent = bones_[i - 1].Position();
        const Vector3 e = position - parent;
        const float reach = e.Length();
        // Bones on the same spot give no direction to normalise; the old axes are kept.
        if (reach <= 0.00001f) {
            continue;
        }
        const Vector3 towardParent = e * (-1.0f / reach);
        bone.matrix.SetAxesFromForward(towardParent, target.GetRow(1), false);
        // At dt 0.02 a rest length of 1 may vary between 0.98 and 1.02.
        const float longest = (1.0f + dt) * restLength;
        const float shortest = (1.0f - dt) * restLength;
        if (reach > longest) {
            bone.SetPosition(parent + e * (longest / reach));
        } else if (reach < shortest) {
            bone.SetPosition(parent + e * (shortest / reach));
        }
    }
}

void Spine::FitToCurve() {
    if (bones_.empty()) {
        return;
    }
    for (size_t j = 0; j < bones_.size(); ++j) {
        // Stored in reverse, so t = 1 is the head end and t = 0 the tail: with 5 bones the head is
        // point 4.
        curve_.SetPoint(frameCount_ - 1 - static_cast<int>(j), bones_[j].Position());
    }
    const Vector3 chord = curve_.Evaluate(1.0) - curve_.Evaluate(0.8);
    // A spine folded onto one point keeps its last direction.
    if (chord.Length() > 1e-6f) {
        forward_ = chord;
        forward_.Normalize();
    }
    Vector3 headDirection = curve_.Direction(0.95, 0.05);
    if (headDirection.LengthSquared() == 0.0f) {
        headDirection = Vector3{0.0f, 0.0f, 1.0f};
    }
    SpineBone& head = bones_[0];
    const Vector3 u = head.matrix.GetRow(1);
    const float upright = std::fabs(u.y);
    // Rolls the body back upright, more strongly the nearer its up axis is to vertical. (0.6, 0.8,
    // 0) becomes (0.12, 0.96, 0) before normalising.
    Vector3 up = u * (1.0f - upright) + Vector3{0.0f, upright, 0.0f};
    up.Normalize();

    Matrix4 m;
    m.SetAxesFromForward(headDirection, up, true);
    m.SetRow(3, head.Position());
    // A held head keeps its matrix, yet the outputs below still follow the curve through m.
    if (!held_) {
        head.matrix = m;
    }

    double t = 1.0;
    Vector3 p = head.Position();
    Matrix4 previous = m;
    const size_t entries = outputs_.size() - 1;
    size_t i = 0;
    for (; i + 1 < entries; ++i) {
        // Walks from the head toward the tail by each entry's length and stops at the curve's end.
        t = std::max(0.0, curve_.StepAlong(-entryLengths_[i + 1], t));
        const Vector3 q = curve_.Evaluate(t);
        if ((p - q).LengthSquared() > 1e-8f) {
            m.SetAxesFromForward(p - q, m.GetRow(1), false);
        }
        // The root gets the world placement and the scale, moved back from the head to the body
        // centre.
        if (i == 0) {
            Matrix4 rootMatrix = m;
            rootMatrix.PreScale(scale_.x, scale_.y, scale_.z);
            SrtTransform& rootOutput = outputs_.back();
            rootOutput = Split(rootMatrix);
            rootOutput.translation -= m.GetRow(2) * (centreFraction_ * length_);
        } else {
            // m and previous carry no scale, which RigidInverse requires.
            outputs_[i] = Split(m * RigidInverse(previous));
        }
        // Saved before m moves on to q, so the next entry is expressed relative to this one.
        previous = m;
        m.SetRow(3, q);
        p = q;
    }
    // No segment follows the last entry, so it keeps the axes of the one before.
    if (i < entries) {
        outputs_[i] = Split(m * RigidInverse(previous));
    }
    // Undoes the root's scale and returns the first frame to the head: the z offset times the
    // root's scale is again centreFraction_ x length_.
    SrtTransform& first = outputs_[0];
    first.scale = Vector3{1.0f / scale_.x, 1.0f / scale_.y, 1.0f / scale_.z};
    first.rotation = Quaternion();
    first.translation = Vector3{0.0f, 0.0f, centreFraction_ / scale_.z * length_};
}

bool Spine::SetTurn(float angle, float duration, bool force) {
    duration = std::min(duration, 2.0f);
    // An angle of 1 over 0.5 s is a rate of 2 and starts a timed turn; over 1 s it only bends. A
    // vertical swimmer only bends, even when forced.
    if (verticalBeat_ ||
        (!force && (std::fabs(angle / duration) <= 1.3f || turnTimer_.IsRunning()))) {
        bendRate_ = angle * (turnAgility_ / duration) * 0.6f;
        return false;
    }
    // Angle 1, agility 1 and duration 0.5 give 0.75 / 0.5 x 0.05 = 0.075.
    turnPush_ = angle * turnAgility_ * (1.0f - 0.5f * duration) / duration * 0.05f;
    float turnTime = duration;
    if (turnAgility_ > 0.5f) {
        const float quickness = turnAgility_ + 0.5f;
        // Agility 1 shortens 0.9 s to 0.9 / 2.25 = 0.4 s.
        turnTime = std::max(0.1f, duration / (quickness * quickness));
    }
    turnTimer_.Restart(turnTime);
    return true;
}

void Spine::SetPitch(float angle, float duration) {
    if ((forward_.y > 0.9f && angle < 0.0f) || (forward_.y < -0.9f && angle > 0.0f)) {
        return;
    }
    const float dt = MoverStep();
    pitchTimer_.Restart(duration);
    // The sign is turned round: a negative angle pushes the nose up.
    const float k = -0.08f * angle * forceScale_ / duration;
    // Speed in lengths per second, with a floor so that a resting body can still pitch.
    const float r =
        std::clamp(bones_.empty() ? 0.0f : bones_[0].velocity.Length() / length_, 0.1f, 2.0f);
    // At dt 0.02 a tenth of the new push is mixed with nine tenths of the old.
    pitchPush_ = 5.0f * dt * k * r + (1.0f - 5.0f * dt) * pitchPush_;
}

void Spine::SetTargetSpeed(float speed) {
    const float b = speed - ForwardSpeed();
    if (b > -0.01f) {
        // Missing no speed gives 1 and missing 1 or more gives 1.73. The branch keeps the root's
        // argument above 0.98.
        const float m = std::sqrt(std::min(2.0f * b + 1.0f, 3.0f));
        tailBeat_.Drive(b, m * beatAmplitudeBase_, m * beatRateBase_);
        return;
    }
    if (!bones_.empty()) {
        // Too fast: the head is slowed and the tail beat is cut to a minimum instead of being
        // driven.
        bones_[0].velocity *= 1.0f - MoverStep();
    }
    tailBeat_.amplitude = 0.1f;
    tailBeat_.rate = 0.1f;
}

void Spine::MoveHeadTo(const Matrix4& m, bool snap) {
    if (bones_.empty()) {
        return;
    }
    SpineBone& head = bones_[0];
    if (snap) {
        head.matrix = m;
        // Lays the whole chain out in its rest pose behind the new head, dropping any bend.
        PlaceBonesFromRest();
        return;
    }
    const Vector3 d = m.GetRow(3) - head.Position();
    const float squared = d.LengthSquared();
    // Also keeps the division by the distance below away from zero.
    if (squared > 0.001f) {
        const float t = std::min(MoverStep(), 0.1f);
        const float along = std::max(0.0f, Dot(forward_, d * (1.0f / std::sqrt(squared))));
        const Vector3 drag = d * ((1.0f - t) * dragFactor_ * along);
        for (size_t i = 1; i < bones_.size(); ++i) {
            bones_[i].SetPosition(bones_[i].Position() + drag);
        }
    }
    head.matrix = m;
}

void Spine::SetHeadSpeed(float s) {
    // A head practically at rest is left so; the speed only replaces an existing motion.
    if (!bones_.empty() && bones_[0].velocity.Length() >= 0.0001f) {
        bones_[0].velocity = forward_ * (s * length_);
    }
}

float Spine::ForwardSpeed() const {
    return bones_.empty() ? 0.0f : Dot(bones_[0].velocity, forward_) / length_;
}

Vector3 Spine::BodyCentre() const {
    if (bones_.empty()) {
        return Vector3();
    }
    const Matrix4& head = bones_[0].matrix;
    return head.GetRow(3) - head.GetRow(2) * (centreFraction_ * length_);
}

Matrix4 Spine::GetBodyMatrix() const {
    if (bones_.empty()) {
        return Matrix4();
    }
    return MovedAlongForward(bones_[0].matrix, -centreFraction_ * length_);
}

void Spine::SetBodyMatrix(const Matrix4& m) {
    // The opposite shift to GetBodyMatrix, from the body centre forward to the head.
    MoveHeadTo(MovedAlongForward(m, centreFraction_ * length_), false);
}

void Spine::PlaceBonesFromRest() {
    // Head to tail, because each target reads the parent's new matrix.
    for (size_t i = 1; i < bones_.size(); ++i) {
        bones_[i].matrix = RestTarget(i);
    }
}

void Spine::SetScale(const Vector3& s) {
    const float lengthFactor = s.z / scale_.z;
    length_ *= lengthFactor;
    for (float& entry : entryLengths_) {
        entry *= lengthFactor;
    }
    for (SpineBone& bone : bones_) {
        const Vector3 t = bone.rest.GetRow(3);
        bone.rest.SetRow(3,
                         Vector3{t.x * s.x / scale_.x, t.y * s.y / scale_.y, t.z * s.z / scale_.z});
    }
    // Replaced last: the ratios above need the old scale, which must not be 0 on any axis.
    scale_ = s;
}

void Spine::SetStiffness(float k) {
    baseStiffness_ = k;
    DistributeStiffness(k);
}

void Spine::DistributeStiffness(float k) {
    const float common = std::sqrt(beatRateBase_) * std::sqrt(length_) * 2.0f;
    float falloff = 1.0f;
    for (SpineBone& bone : bones_) {
        bone.stiffness = k * falloff * common;
        // Each bone is 5 % softer than the one before: the third gets 0.9025 of the first.
        falloff *= 0.95f;
    }
}

void Spine::SetBeatRate(float r) {
    // A negative rate would make the square root in DistributeStiffness invalid.
    if (r < 0.0f) {
        return;
    }
    beatRateBase_ = r;
    tailBeat_.rate = r;
}
