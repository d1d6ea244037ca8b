#include "lib/creatures/Motions.h"

#include "models/AttributeTemplates.h"
#include "services/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tools::creatures {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// What a set does at a time: the whole body turned about its centre (radians; pitch positive
// noses down, yaw positive turns the nose to the right, roll about the length) and moved (fractions
// of L along x, y, z), and the centre line displaced up (vertical) and to the right (side) along t.
struct BodyPose {
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    Vector3 offset;
    std::function<float(float)> vertical;
    std::function<float(float)> side;
};

using Motion = std::function<BodyPose(float time)>;

float SmootherStep(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f);
}

// A travelling wave along the body, small at the head and growing toward the tail.
std::function<float(float)> Wave(float time, float frequency, float amplitude) {
    return [=](float t) {
        const float envelope = 0.12f + 0.88f * t * t;
        return amplitude * envelope * std::sin(kTwoPi * (frequency * time - t / 1.1f));
    };
}

std::function<float(float)> Still() {
    return [](float) { return 0.0f; };
}

// A body pose that beats the tail the kind's own way.
BodyPose Beating(Beat beat, float time, float frequency, float amplitude) {
    BodyPose pose;
    pose.vertical = beat == Beat::kVertical ? Wave(time, frequency, amplitude) : Still();
    pose.side = beat == Beat::kSideways ? Wave(time, frequency, amplitude) : Still();
    return pose;
}

// Rises from 0 to 1 over [a, b], holds, and falls back over [c, d].
float Plateau(float x, float a, float b, float c, float d) {
    return SmootherStep((x - a) / (b - a)) * (1.0f - SmootherStep((x - c) / (d - c)));
}

struct SetMotion {
    MotionSet set;
    Motion motion;
};

// The 23 sets of a group creature. Idles (A, E, H, J, N) move little; touch reactions (B, C,
// F, K, M) roll, nod, spin and flip; O bumps the viewer nose first at 1.0 s and 1.5 s; Q and W
// are the random acts; the others are further moods. Every set loops on whole cycles.
std::vector<SetMotion> GroupMotions(Beat beat) {
    std::vector<SetMotion> sets;
    auto add = [&](char letter, const char* name, float duration, Motion motion) {
        MotionSet set;
        set.letter = letter;
        set.name = std::string(1, letter) + "_" + name;
        set.duration = duration;
        sets.push_back({set, std::move(motion)});
    };
    add('A', "hover", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.5f, 0.035f);
        p.pitch = 0.04f * std::sin(kTwoPi * s / 4.0f);
        return p;
    });
    add('B', "roll", 3.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.0f, 0.05f);
        p.roll = kTwoPi * SmootherStep(s / 3.0f);
        return p;
    });
    add('C', "nod", 2.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.5f, 0.03f);
        p.pitch = 0.3f * std::sin(kTwoPi * s);
        return p;
    });
    add('D', "tail_slap", 3.0f, [beat](float s) {
        return Beating(beat, s, 2.0f, 0.03f + 0.07f * std::sin(kPi * s / 3.0f));
    });
    add('E', "drift", 5.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.4f, 0.03f);
        p.pitch = 0.08f * std::sin(kTwoPi * s / 5.0f);
        p.offset.y = 0.04f * std::sin(kTwoPi * s / 5.0f + 1.0f);
        return p;
    });
    add('F', "spin", 3.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.0f, 0.04f);
        p.yaw = kTwoPi * SmootherStep(s / 3.0f);
        return p;
    });
    add('G', "lazy_roll", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.5f, 0.03f);
        const float h = std::sin(kPi * s / 4.0f);
        p.roll = 1.4f * h * h;
        return p;
    });
    add('H', "sway", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.5f, 0.03f);
        p.yaw = 0.12f * std::sin(kTwoPi * s / 4.0f);
        const float sway = 0.04f * std::sin(kTwoPi * s / 4.0f);
        p.side = [sway](float t) { return sway * (1.0f - t) * (1.0f - t); };
        return p;
    });
    add('I', "look_up", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.5f, 0.03f);
        p.pitch = -0.35f * Plateau(s, 0.0f, 1.2f, 2.8f, 4.0f);
        return p;
    });
    add('J', "show_belly", 6.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.5f, 0.03f);
        p.roll = 0.4f * std::sin(kTwoPi * s / 6.0f);
        return p;
    });
    add('K', "flip", 3.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.0f, 0.05f);
        p.pitch = -kTwoPi * SmootherStep(s / 3.0f);
        return p;
    });
    add('L', "shake", 2.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.0f, 0.02f);
        p.yaw = 0.15f * std::sin(kTwoPi * 3.0f * s) * std::sin(kPi * s / 2.0f);
        return p;
    });
    add('M', "excited", 2.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 2.0f, 0.07f);
        p.pitch = 0.2f * std::sin(kTwoPi * 2.0f * s);
        return p;
    });
    add('N', "look_around", 5.0f, [beat](float s) {
        // The head turns to one side and the other, the body leaning into the look.
        BodyPose p = Beating(beat, s, 0.4f, 0.03f);
        const float look = std::sin(kTwoPi * s / 5.0f);
        p.yaw = 0.1f * look;
        p.roll = 0.18f * look;
        p.side = [look](float t) { return 0.09f * look * (1.0f - t) * (1.0f - t) * (1.0f - t); };
        return p;
    });
    add('O', "bump", 4.0f, [beat](float s) {
        // Back off, then two nose-first knocks at 1.0 s and 1.5 s, then settle.
        static const Curve thrust({{0.0f, 0.0f},
                                   {0.7f, -0.15f},
                                   {1.0f, 0.25f},
                                   {1.25f, 0.02f},
                                   {1.5f, 0.25f},
                                   {2.0f, -0.08f},
                                   {3.2f, 0.0f},
                                   {4.0f, 0.0f}});
        const float effort = Plateau(s, 0.3f, 0.7f, 1.6f, 2.4f);
        BodyPose p = Beating(beat, s, 2.0f, 0.02f + 0.06f * effort);
        p.offset.z = thrust(s);
        p.pitch = 0.06f * effort;
        return p;
    });
    add('P', "glide", 4.0f, [](float s) {
        BodyPose p;
        p.pitch = 0.05f * std::sin(kTwoPi * s / 4.0f);
        p.vertical = Still();
        p.side = Still();
        return p;
    });
    add('Q', "barrel_rolls", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.5f, 0.06f);
        p.roll = 2.0f * kTwoPi * SmootherStep(s / 4.0f);
        return p;
    });
    add('R', "sprint_beats", 4.0f, [beat](float s) { return Beating(beat, s, 2.5f, 0.07f); });
    add('S', "half_roll", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.75f, 0.04f);
        const float h = std::sin(kPi * s / 4.0f);
        p.roll = kPi * h * h;
        return p;
    });
    add('T', "dive_nod", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.75f, 0.04f);
        const float h = std::sin(kPi * s / 4.0f);
        p.pitch = 0.5f * h * h;
        return p;
    });
    add('U', "wiggle", 3.0f, [](float s) {
        BodyPose p;
        p.vertical = Still();
        p.side = Wave(s, 1.0f, 0.05f);
        return p;
    });
    add('V', "belly_up", 5.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 0.6f, 0.03f);
        p.roll = kPi * Plateau(s, 0.0f, 1.5f, 3.5f, 5.0f);
        return p;
    });
    add('W', "loop", 4.0f, [beat](float s) {
        BodyPose p = Beating(beat, s, 1.5f, 0.06f);
        p.pitch = -kTwoPi * SmootherStep(s / 4.0f);
        return p;
    });
    return sets;
}

std::vector<SetMotion> KindMotions(const KindPlan& plan) {
    if (plan.groupSets) {
        return GroupMotions(plan.beat);
    }
    if (plan.idleSet) {
        MotionSet set;
        set.letter = 'A';
        set.name = "A_undulate";
        set.duration = 4.0f;
        const Beat beat = plan.beat == Beat::kNone ? Beat::kVertical : plan.beat;
        return {{set, [beat](float s) {
                     BodyPose p = Beating(beat, s, 0.5f, 0.04f);
                     p.pitch = 0.05f * std::sin(kTwoPi * s / 4.0f);
                     return p;
                 }}};
    }
    return {};
}

Matrix4 Rotation(float pitch, float yaw, float roll) {
    Matrix4 m;
    m.SetAxisAngle({0.0f, 0.0f, 1.0f}, roll, true);
    Matrix4 x;
    x.SetAxisAngle({1.0f, 0.0f, 0.0f}, pitch, true);
    Matrix4 y;
    y.SetAxisAngle({0.0f, 1.0f, 0.0f}, yaw, true);
    return m * x * y;
}

// The rest skeleton with the chain posed: S01 carries the whole body's turn about the origin
// and the head's place on the bent centre line; every later frame turns by the change of the
// centre line's slope from its parent's segment to its own.
Skeleton Pose(const KindPlan& plan, const Skeleton& rest, const BodyPose& pose) {
    Skeleton posed = rest;
    const size_t count = rest.frames.size();
    if (count < 2) {
        return posed;
    }
    const float length = plan.length;
    // Slopes of the centre line from each chain frame to the next (the last keeps the one before).
    std::vector<float> pitch(count, 0.0f);
    std::vector<float> yaw(count, 0.0f);
    for (size_t i = 1; i < count; ++i) {
        const size_t a = i + 1 < count ? i : i - 1;
        const size_t b = a + 1;
        if (b >= count || a < 1) {
            continue;
        }
        const float dt = rest.frames[b].t - rest.frames[a].t;
        if (dt <= 0.0f) {
            continue;
        }
        const float ta = rest.frames[a].t;
        const float tb = rest.frames[b].t;
        pitch[i] = std::atan((pose.vertical(tb) - pose.vertical(ta)) / dt);
        yaw[i] = -std::atan((pose.side(tb) - pose.side(ta)) / dt);
    }
    const Matrix4 body = Rotation(pose.pitch, pose.yaw, pose.roll);
    for (size_t i = 1; i < count; ++i) {
        SkeletonFrame& frame = posed.frames[i];
        if (i == 1) {
            // The head on the displaced centre line, the body turned about its centre.
            const Matrix4 bend = Rotation(pitch[i], yaw[i], 0.0f);
            frame.local = bend * body;
            const Vector3 head{pose.side(frame.t) * length, pose.vertical(frame.t) * length,
                               frame.z};
            Vector3 placed;
            TransformPoint(placed, head, body);
            placed += pose.offset * length;
            frame.local._41 = placed.x;
            frame.local._42 = placed.y;
            frame.local._43 = placed.z;
        } else {
            frame.local = Rotation(pitch[i] - pitch[i - 1], yaw[i] - yaw[i - 1], 0.0f);
            frame.local._43 = rest.frames[i].local._43;
        }
    }
    posed.UpdateCombined();
    return posed;
}

const Motion* FindMotion(const std::vector<SetMotion>& motions, char letter) {
    for (const SetMotion& motion : motions) {
        if (motion.set.letter == letter) {
            return &motion.motion;
        }
    }
    return nullptr;
}

PackedKey KeyOf(const Matrix4& local, uint32_t ticks) {
    PackedKey key;
    key.time = ticks;
    Quaternion q;
    local.ToQuaternion(q);
    key.rotation[0] = q.x;
    key.rotation[1] = q.y;
    key.rotation[2] = q.z;
    key.rotation[3] = q.w;
    key.position[0] = local._41;
    key.position[1] = local._42;
    key.position[2] = local._43;
    return key;
}

} // namespace

std::vector<MotionSet> KindMotionSets(const KindPlan& plan) {
    std::vector<MotionSet> sets;
    for (const SetMotion& motion : KindMotions(plan)) {
        sets.push_back(motion.set);
    }
    return sets;
}

Skeleton PoseAt(const KindPlan& plan, const Skeleton& rest, const MotionSet& set, float time) {
    const std::vector<SetMotion> motions = KindMotions(plan);
    const Motion* motion = FindMotion(motions, set.letter);
    if (motion == nullptr) {
        return rest;
    }
    return Pose(plan, rest, (*motion)(time));
}

Skeleton SwimPose(const KindPlan& plan, const Skeleton& rest, float phase) {
    const Beat beat = plan.beat == Beat::kNone ? Beat::kVertical : plan.beat;
    // Amplitude 0.09 of the envelope's 1.0 at the tail: about 0.1 L of displacement.
    return Pose(plan, rest, Beating(beat, phase, 1.0f, 0.09f));
}

std::vector<PackedSet> BuildKeyframeSets(const KindPlan& plan, const Skeleton& rest) {
    std::vector<PackedSet> sets;
    for (const SetMotion& motion : KindMotions(plan)) {
        PackedSet packed;
        packed.name = motion.set.name;
        packed.tracks.resize(rest.frames.size() - 1);
        for (size_t i = 1; i < rest.frames.size(); ++i) {
            packed.tracks[i - 1].frame = rest.frames[i].name;
        }
        // Twelve keys a second, on whole ticks; the last key at the duration itself.
        const uint32_t steps =
            std::max<uint32_t>(2, static_cast<uint32_t>(std::lround(motion.set.duration * 12.0f)));
        for (uint32_t k = 0; k <= steps; ++k) {
            const uint32_t ticks = static_cast<uint32_t>(
                std::lround(motion.set.duration * kTicksPerSecond * static_cast<float>(k) /
                            static_cast<float>(steps)));
            const float time = static_cast<float>(ticks) / kTicksPerSecond;
            // A looping set ends exactly where it began.
            const Skeleton posed =
                Pose(plan, rest, motion.motion(motion.set.loops && k == steps ? 0.0f : time));
            for (size_t i = 1; i < rest.frames.size(); ++i) {
                PackedKey key = KeyOf(posed.frames[i].local, ticks);
                std::vector<PackedKey>& keys = packed.tracks[i - 1].keys;
                // Neighbouring keys on the same side of the quaternion sphere.
                if (!keys.empty()) {
                    const float* p = keys.back().rotation;
                    const float dot = p[0] * key.rotation[0] + p[1] * key.rotation[1] +
                                      p[2] * key.rotation[2] + p[3] * key.rotation[3];
                    if (dot < 0.0f) {
                        for (float& c : key.rotation) {
                            c = -c;
                        }
                    }
                }
                keys.push_back(key);
            }
        }
        sets.push_back(std::move(packed));
    }
    return sets;
}

bool WriteAnimationText(const KindPlan& plan, const Skeleton& rest, std::string* text) {
    XWriter writer;
    writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    writer.Declare({kTemplateBinaryAnimationBlock});
    for (const PackedSet& set : BuildKeyframeSets(plan, rest)) {
        writer.Add(kTemplateBinaryAnimationBlock, set.name, BinaryAnimationBlockValues({set}));
    }
    return writer.Text(text);
}

} // namespace tools::creatures
