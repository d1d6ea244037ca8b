#pragma once

#include "models/AnimationSet.h"
#include "models/BSplineCurve.h"
#include "services/core/Handles.h"
#include "services/core/Timer.h"
#include "services/math/Matrix4.h"
#include "services/math/SrtTransform.h"
#include "services/math/Vector3.h"

#include <map>
#include <string>
#include <vector>

class FrameNode;
class FrameNodeBase;

// One point-mass bone of a spine, in world space.
struct SpineBone {
    // The bone's current world matrix; its translation row is the bone's position.
    Matrix4 matrix;
    // The bone's rest transform relative to the bone before it (for the head: its frame's
    // combined matrix at rest).
    Matrix4 rest;
    float mass = 1.0f;
    float stiffness = 1.0f;
    Vector3 velocity;
    Vector3 force;

    Vector3 Position() const { return matrix.GetRow(3); }
    void SetPosition(const Vector3& p) { matrix.SetRow(3, p); }
};

// The beat of a swimming tail: a phase that runs at a rate while beats are pending, with the
// amplitude and forward drive they were asked for.
struct TailBeat {
    // Active, at a random phase in [0, 1] (the program's generator).
    TailBeat();

    // While active: the phase runs on by dt x rate; each full cycle uses one pending beat; with
    // none left the beat stops near a phase of 0 or 0.5 (the tail straight).
    void Advance(float dt);
    // Asks for one more beat (at most 2 pending) with that drive, amplitude and rate, each
    // blended half-way from the current one.
    void Drive(float x, float amplitudeRequest, float rateRequest);

    bool active = true;
    float phase = 0.0f;
    float rate = 1.0f;
    float amplitude = 0.2f;
    // Beats still to play, at most 2.
    float pending = 0.0f;
    float thrust = 0.0f;
    float drive = 0.0f;
    float gain = 1.0f;
};

// A creature's bending spine: a chain of point-mass bones built from the model's spine frames
// "S01", "S02", ... (head first). Tail-beat, turn, pitch and thrust forces act on the first
// three bones; springs and length constraints drag the others after the head; each update a
// B-spline is fitted through the bones and sampled along the frames' lengths. As an endless
// animation set it serves one transform per registered frame (the spine frames, the side frames
// chained after each, and the root frame last), which pose the skinned mesh. Main thread only;
// every step reads the frame clock's smoothed delta.
class Spine : public AnimationSet {
public:
    // At most this many spine frames are used.
    static constexpr int kMaxFrames = BSplineCurve::kMaxPoints;

    using BoneIndexMap = std::map<std::string, int>;

    // Builds the spine from the frame tree at root (may be null) with the scale. The tree's
    // combined matrices must be those of its rest pose (from the identity).
    Spine(FrameNodeBase* root, const Vector3& scale);
    // Copies every value, the bones, the lengths, the outputs and the tail beat; the timers of
    // the copy start at {0, 0}; the name map is shared.
    Spine(const Spine& other);
    Spine& operator=(const Spine&) = delete;

    // The number of registered frames.
    int AnimationCount() const override { return static_cast<int>(boneIndex_->size()); }
    // The frame's entry index (0 for "S01", the last for the root frame), -1 for others.
    int AnimationIndex(const std::string& frameName) const override;
    // Copies the entry's output, whatever the time; false for an index outside the outputs.
    bool Sample(SrtTransform& out, int channel, double seconds) const override;
    // The largest float: the spine never ends.
    double Period() const override;

    // One frame of the spine's dynamics, then FitToCurve. A held spine does not integrate its
    // head and keeps the head's matrix, while the tail keeps beating.
    void Update();
    // Fits the curve through the bones, sets the swimming direction, the head's matrix (unless
    // held) and every output.
    void FitToCurve();
    // Asks for a turn by angle over duration (capped at 2 s); true when it starts the turn
    // timer. A vertical swimmer, or an unforced request that is gentle (at most 1.3 rad/s) or
    // comes while a turn runs, only sets the bend rate.
    bool SetTurn(float angle, float duration, bool force);
    // Asks for a pitch by angle over duration (negative raises the head); refused when the
    // spine already points steeper than 0.9 that way.
    void SetPitch(float angle, float duration);
    // Drives the tail beat toward a forward speed in lengths per second; a spine already too
    // fast slows its head and beats faintly.
    void SetTargetSpeed(float speed);
    // Moves the head to the matrix: at once with every bone at rest (snap), or dragging the
    // other bones part of the way along a forward move.
    void MoveHeadTo(const Matrix4& m, bool snap);
    // A head that moves (at least 0.0001) gets s lengths per second along the forward axis.
    void SetHeadSpeed(float s);
    // The head's speed along the forward axis, lengths per second.
    float ForwardSpeed() const;
    // The body's origin: centreFraction x length behind the head.
    Vector3 BodyCentre() const;
    // The head's matrix moved back to the body's origin.
    Matrix4 GetBodyMatrix() const;
    // MoveHeadTo the body matrix moved forward to the head, without snapping.
    void SetBodyMatrix(const Matrix4& m);
    // Every bone after the head at its rest place under the bone before it.
    void PlaceBonesFromRest();
    // Rescales the lengths and the bones' rest translations from the current scale to s.
    void SetScale(const Vector3& s);
    // The stiffness of the head; it falls by 0.95 per bone toward the tail.
    void SetStiffness(float k);
    // The base beat rate (beats per second); a negative rate is ignored.
    void SetBeatRate(float r);
    void SetBeatGain(float g) { tailBeat_.gain = g; }
    void SetBeatAmplitudeBase(float a) { beatAmplitudeBase_ = a; }
    void SetCruiseSpeed(float s) { cruiseSpeed_ = s; }
    void SetVerticalBeat(bool vertical) { verticalBeat_ = vertical; }
    void SetDragFactor(float f) { dragFactor_ = f; }
    void SetTurnAgility(float a) { turnAgility_ = a; }
    void SetHeld(bool held) { held_ = held; }

    int FrameCount() const { return frameCount_; }
    const std::vector<float>& EntryLengths() const { return entryLengths_; }
    float Length() const { return length_; }
    const Vector3& Forward() const { return forward_; }
    const Vector3& Scale() const { return scale_; }
    float CentreFraction() const { return centreFraction_; }
    float DragFactor() const { return dragFactor_; }
    // The bones from the head toward the tail; each bone's parent is the one before it.
    std::vector<SpineBone>& Bones() { return bones_; }
    const std::vector<SpineBone>& Bones() const { return bones_; }
    const Timer& TurnTimer() const { return turnTimer_; }
    const Timer& PitchTimer() const { return pitchTimer_; }
    float TurnPush() const { return turnPush_; }
    float BendRate() const { return bendRate_; }
    float PitchPush() const { return pitchPush_; }
    float BaseStiffness() const { return baseStiffness_; }
    float ForceScale() const { return forceScale_; }
    float BeatAmplitudeBase() const { return beatAmplitudeBase_; }
    float BeatRateBase() const { return beatRateBase_; }
    float CruiseSpeed() const { return cruiseSpeed_; }
    bool VerticalBeat() const { return verticalBeat_; }
    bool IsHeld() const { return held_; }
    const TailBeat& GetTailBeat() const { return tailBeat_; }
    float TurnAgility() const { return turnAgility_; }
    const std::vector<SrtTransform>& Outputs() const { return outputs_; }
    const BoneIndexMap* BoneIndex() const { return boneIndex_.Get(); }

private:
    void BuildFromFrames(FrameNodeBase* root);
    // Appends the frame's length and maps its name to the next entry index.
    void RegisterEntry(const FrameNode& frame);
    // Registers the side frames "<name>A", "<name>a", "<name>B", ... up to the first letter
    // with neither.
    void RegisterSideFrames(FrameNodeBase* root, const std::string& spineName);
    void DistributeStiffness(float k);
    // The steps of Update.
    void AddTailSwing(float dt);
    void AddTurnForces(float dt);
    void AddPitchForce(float dt);
    void AddThrust();
    void MoveHead(float dt);
    void ApplySprings();
    void FollowParents(float dt);
    // Adds the force to bone i when the spine has it.
    void Push(size_t i, const Vector3& force);
    // Where bone i (i >= 1) rests under the bone before it.
    Matrix4 RestTarget(size_t i) const;

    int frameCount_ = 0;
    std::vector<float> entryLengths_;
    float length_ = 1.0f;
    Vector3 forward_{0.0f, 0.0f, 1.0f};
    Vector3 scale_{1.0f, 1.0f, 1.0f};
    float centreFraction_ = 0.5f;
    float dragFactor_ = 0.9f;
    std::vector<SpineBone> bones_;
    Timer turnTimer_;
    Timer pitchTimer_;
    float turnPush_ = 0.0f;
    float bendRate_ = 0.0f;
    float pitchPush_ = 0.0f;
    float baseStiffness_ = 10.0f;
    float forceScale_ = 0.0f;
    float beatAmplitudeBase_ = 0.2f;
    float beatRateBase_ = 4.8f;
    float cruiseSpeed_ = 0.2f;
    bool verticalBeat_ = false;
    bool held_ = false;
    TailBeat tailBeat_;
    float turnAgility_ = 0.0f;
    std::vector<SrtTransform> outputs_;
    SharedHandle<BoneIndexMap> boneIndex_;
    // The fitting curve, kept so that fitting allocates nothing.
    BSplineCurve curve_{1};
};
