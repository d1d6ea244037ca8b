// What the readers of the models make of the generated ".att" and ".anim" entries: parameters
// that make the behaviours visible, fin controls, and keyframe sets that move every frame.
#include "lib/creatures/AttributeWriter.h"
#include "lib/creatures/Catalogue.h"
#include "lib/creatures/CreatureBuilder.h"
#include "lib/creatures/Motions.h"
#include "lib/creatures/Skeleton.h"
#include "models/AttributeTemplates.h"
#include "models/BoxWaveControl.h"
#include "models/FishAttributes.h"
#include "models/HingeControl.h"
#include "models/HingeDeformer.h"
#include "models/KeyframeSet.h"
#include "models/XFileReader.h"
#include "platform/xfile/XFileFormat.h"
#include "services/math/SrtTransform.h"
#include "tools/CreaturePackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace tools::creatures;

// Writes catalogue creatures to attribute and animation text in memory and parses it back, so the
// checks judge what a reader gets and not what the writer meant. Attribute tests go through
// ReadAttributes, which keeps the plan, mesh and parsed record together so that one can be
// measured against another. Animation tests parse the written text into keyframe sets, which
// PosedPoints samples into points and Distance compares. The tests share no state, as each builds
// its own creatures.
struct Attributes {
    KindPlan kind;
    CreatureMesh mesh;
    FishAttributes read;
};

// Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. The caller therefore gets a record even when writing or parsing failed, with the
// offending text in the test log.
Attributes ReadAttributes(const std::string& stem, MaterialPathSet paths = {}) {
    Attributes a;
    a.kind = FindKind(stem);
    a.mesh = BuildCreatureMesh(a.kind);
    std::string text;
    EXPECT_TRUE(WriteAttributeText(a.kind, a.mesh, paths, &text));
    EXPECT_TRUE(a.read.ReadFromMemory(text.data(), text.size())) << text;
    return a;
}

KeyframeSetList ReadAnimation(const std::string& text) {
    return creature_packages::ReadAnimation(std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(CreatureRecordsTest, GroupCreaturesAreRankedCollidingVerticalSwimmers) {
    for (const KindPlan& kind : CreatureKinds()) {
        if (kind.folder != "Fish") {
            continue;
        }
        SCOPED_TRACE(kind.stem);
        const Attributes a = ReadAttributes(kind.stem);
        // The numbers given to GetByte, GetFloat and GetDword pick a field of the record. The
        // ambient test reads the same fields and expects 0 for 140, 116 and 124.
        EXPECT_EQ(a.read.GetByte(140), 1) << "the collision flag";
        EXPECT_EQ(a.read.GetByte(24), 1) << "the tail beats up and down";
        EXPECT_FLOAT_EQ(a.read.GetFloat(116), 2.0f) << "hunters rank above prey";
        EXPECT_NE(a.read.GetFloat(124), 0.0f) << "never prey of each other";
        EXPECT_GE(a.read.GetFloat(4), 0.4f);
        EXPECT_LE(a.read.GetFloat(4), 0.6f);
        EXPECT_EQ(a.read.GetDword(68), 1u);
        // A cetacean's dorsal fin stays still: an empty control, so no deformer.
        const ControlHandle* dorsal = a.read.FindControl("do");
        // There are two ways to have no control: a null pointer means the group is not listed at
        // all, an empty handle means it is listed without a control. The dorsal fin must be the
        // second, so the pointer is asserted before it is dereferenced.
        ASSERT_NE(dorsal, nullptr);
        EXPECT_FALSE(*dorsal);
        // The flukes flex up and down, full at the trailing edge.
        const ControlHandle* tail = a.read.FindControl("ta");
        ASSERT_NE(tail, nullptr);
        ASSERT_TRUE(*tail);
        // The type must be settled before the static_cast below, which checks nothing at run time.
        ASSERT_EQ((*tail)->GetDeformerType(), 1);
        const BoxWaveRecord& flex = static_cast<const BoxWaveControl&>(**tail).Parameters();
        EXPECT_EQ(flex.iWaveSizeAxie, 1u);
        EXPECT_FLOAT_EQ(flex.fFalloffRatio, -1.0f);
        EXPECT_GT(flex.fWaveSize, 0.0f);
        // One name for each of the 23 sets that the animation tests read back.
        EXPECT_EQ(a.read.AnimationNames().size(), 23u);
    }
}

TEST(CreatureRecordsTest, AmbientKindsSchoolWithoutCollidingOrHunting) {
    for (const char* stem :
         {"KV20033", "KV20034", "KV20036", "KV20037", "KV20006", "KV20008", "KV20038"}) {
        SCOPED_TRACE(stem);
        const Attributes a = ReadAttributes(stem);
        EXPECT_EQ(a.kind.folder, "fish\\event");
        const uint32_t school = a.read.GetDword(68);
        EXPECT_GE(school, 8u);
        EXPECT_LE(school, 40u);
        EXPECT_EQ(a.read.GetByte(140), 0);
        EXPECT_EQ(a.read.GetFloat(124), 0.0f);
        EXPECT_EQ(a.read.GetFloat(116), 0.0f);
        EXPECT_GT(a.read.GetFloat(72), 0.0f) << "they school";
        // The caudal fin flexes sideways, fully at its trailing edge (the manta has none).
        const ControlHandle* tail = a.read.FindControl("ta");
        // Made into a std::string because comparing two char pointers would compare addresses. The
        // manta leaves the loop here, after the school and flag checks that it shares with the
        // others.
        if (std::string(stem) == "KV20038") {
            EXPECT_EQ(tail, nullptr);
            continue;
        }
        ASSERT_NE(tail, nullptr);
        ASSERT_TRUE(*tail);
        ASSERT_EQ((*tail)->GetDeformerType(), 1);
        const BoxWaveRecord& flex = static_cast<const BoxWaveControl&>(**tail).Parameters();
        EXPECT_EQ(flex.iMainAxie, 1u);
        EXPECT_EQ(flex.iWaveSizeAxie, 0u);
        EXPECT_EQ(flex.iFalloffAxie, 2u);
        EXPECT_FLOAT_EQ(flex.fFalloffRatio, -1.0f);
        // The stroke scales with the body: a length of 2 should give a wave size of 0.04, give or
        // take 0.0001.
        EXPECT_NEAR(flex.fWaveSize, 0.02f * a.kind.length, 1e-4f);
    }
    // This kind is held to tighter limits than the loop sets. A school of 9 would pass there and
    // fail here.
    const Attributes feeding = ReadAttributes("KV20006");
    EXPECT_GE(feeding.read.GetFloat(4), 1.0f);
    EXPECT_LE(feeding.read.GetFloat(4), 1.5f);
    EXPECT_GT(feeding.read.GetDword(68), 10u) << "a school well above 1";
}

TEST(CreatureRecordsTest, PectoralsHingeAtTheirRootsInOppositeSenses) {
    for (const char* stem : {"KV10001", "KV20006", "KV20038"}) {
        SCOPED_TRACE(stem);
        const Attributes a = ReadAttributes(stem);
        // Slot 0 is filled by "per" and slot 1 by "pel", in the order of the loop, so the two
        // sides can be compared after it.
        float from[2] = {};
        float to[2] = {};
        int side = 0;
        for (const char* group : {"per", "pel"}) {
            const ControlHandle* control = a.read.FindControl(group);
            ASSERT_NE(control, nullptr) << group;
            ASSERT_TRUE(*control);
            ASSERT_EQ((*control)->GetDeformerType(), 2);
            const HingeRecord& hinge = static_cast<const HingeControl&>(**control).Parameters();
            float rate = 0.0f;
            // Copies the bits as they lie in the reserved storage. An ordinary conversion could
            // change the value, and reading through a cast pointer would break the aliasing rules.
            std::memcpy(&rate, &hinge.reserve[0], sizeof rate);
            EXPECT_GT(rate, 0.0f) << "a hinge that moves";
            // The hinge point is on the fin's own box, at its root (the body's side).
            EXPECT_GE(hinge.vHingePoint.z, hinge.min.z - 1e-3f);
            EXPECT_LE(hinge.vHingePoint.z, hinge.max.z + 1e-3f);
            // Absolute values let one test serve both sides. For a box from x = 0.1 to 0.5, or its
            // mirror from -0.5 to -0.1, the hinge must lie less than 0.5 from the middle, so a
            // hinge at the outer edge fails.
            EXPECT_LT(std::fabs(hinge.vHingePoint.x),
                      std::max(std::fabs(hinge.min.x), std::fabs(hinge.max.x)));
            // The third letter tells the sides apart: 'r' in "per" must go with positive x, 'l' in
            // "pel" with x at or below zero.
            EXPECT_EQ(hinge.vHingePoint.x > 0.0f, group[2] == 'r');
            from[side] = hinge.fUpFrom;
            to[side++] = hinge.fUpTo;
        }
        // Mirrored fins need angles of opposite sign to move the same way: if one swings from -10
        // to 30, the other must swing from 10 to -30.
        EXPECT_FLOAT_EQ(from[0], -from[1]);
        EXPECT_FLOAT_EQ(to[0], -to[1]);
    }
}

// Where the hinge of a pectoral group puts the tip of its fin (the vertex farthest from the
// body) at a time.
struct WingTip {
    Vector3 rest;
    HingeControl hinge;

    // A missing part or control is recorded as a failure and then skipped, so the constructor
    // finishes without dereferencing null.
    WingTip(const Attributes& a, const char* part, const char* group) {
        const MeshPart* wing = a.mesh.FindPart(part);
        EXPECT_NE(wing, nullptr) << part;
        // The null test is repeated in the condition because the loop bound itself reads the part.
        // endVertex is one past the last vertex.
        for (uint32_t i = wing ? wing->firstVertex : 0; wing && i < wing->endVertex; ++i) {
            const Vector3& p = a.mesh.vertices[i].position;
            // Distance from the body is measured along x alone. The comparison is strict, so of
            // several equally distant vertices the first is kept.
            if (std::fabs(p.x) > std::fabs(rest.x)) {
                rest = p;
            }
        }
        const ControlHandle* control = a.read.FindControl(group);
        EXPECT_TRUE(control != nullptr && *control && (*control)->GetDeformerType() == 2);
        if (control != nullptr && *control) {
            // The parameters are copied into a hinge of its own because the one in the attributes
            // is const and ComputePeriod has to be called on it. The copy comes first so that the
            // period belongs to these parameters.
            hinge.Parameters() = static_cast<const HingeControl&>(**control).Parameters();
        }
        hinge.ComputePeriod();
    }
    // Turns the rest position afresh for each call, so times can be asked for in any order and
    // errors do not build up.
    Vector3 At(double t) const { return HingeDeformer::RotateVertex(rest, hinge, t); }
};

TEST(CreatureRecordsTest, TheMantaGlidesOnLevelWingsAndStrokesThemUpTogether) {
    const Attributes a = ReadAttributes("KV20038");
    const WingTip right(a, "wing right", "per");
    const WingTip left(a, "wing left", "pel");
    // With a period of 0 all the samples below would fall on the same moment.
    ASSERT_GT(right.hinge.Period(), 0.0f);
    EXPECT_NEAR(right.rest.x, -left.rest.x, 1e-3f);
    const float length = a.kind.length;
    const int samples = 200;
    int level = 0;
    float highest = 0.0f;
    for (int k = 0; k < samples; ++k) {
        // Multiplying by the period first keeps the division out of integers, where k / samples
        // would be 0 for every k. The end of the period is left out, since it is the start of the
        // next one.
        const double t = right.hinge.Period() * k / samples;
        const Vector3 r = right.At(t);
        const Vector3 l = left.At(t);
        // Both tips rise and fall together, mirrored, and never below the spread wing.
        EXPECT_NEAR(r.x, -l.x, 1e-3f * length) << t;
        EXPECT_NEAR(r.y, l.y, 1e-3f * length) << t;
        EXPECT_GE(r.y, right.rest.y - 1e-3f * length) << t;
        // The comparison adds 1 for each sample in which the tip is less than a hundredth of the
        // body length above its rest height. For a length of 3 that is 0.03.
        level += r.y - right.rest.y < 0.01f * length;
        highest = std::max(highest, r.y - right.rest.y);
    }
    // More than 100 of the 200 samples must be level. The next check keeps a wing that never moves
    // from passing.
    EXPECT_GT(level, samples / 2) << "it glides on level wings most of the time";
    EXPECT_GT(highest, 0.1f * length) << "and strokes them up";
}

TEST(CreatureRecordsTest, TheMouthPointLiesAtTheSnout) {
    for (const char* stem : {"KV10001", "KV10002", "KV20006", "KV20008"}) {
        SCOPED_TRACE(stem);
        const Attributes a = ReadAttributes(stem);
        const Vector3 mouth = a.read.GetVector(92);
        EXPECT_NEAR(mouth.x, 0.0f, 0.005f);
        EXPECT_GT(mouth.z, 0.35f) << "in body lengths ahead of the centre";
        EXPECT_LE(mouth.z, 0.5f);
    }
}

TEST(CreatureRecordsTest, MaterialPathFlagsAreSetOnlyWhenAsked) {
    struct Case {
        const char* stem;
        // The flags expected once all paths are asked for, in the order of bytes 25, 26 and 29.
        // The first row stays at 0 even then, and a kind may set two flags at once.
        uint8_t layered, lightmap, quad;
    };
    const Case cases[] = {{"KV10001", 0, 0, 0},
                          {"KV10002", 1, 0, 0},
                          {"KV10003", 0, 1, 0},
                          {"KV10004", 0, 1, 1},
                          {"KV10005", 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        // The same kind is read with no paths first, which shows that the flags follow the request
        // and not the kind alone.
        const Attributes off = ReadAttributes(c.stem);
        EXPECT_EQ(off.read.GetByte(25), 0);
        EXPECT_EQ(off.read.GetByte(26), 0);
        EXPECT_EQ(off.read.GetByte(29), 0);
        const Attributes on = ReadAttributes(c.stem, MaterialPathSet::All());
        EXPECT_EQ(on.read.GetByte(25), c.layered);
        EXPECT_EQ(on.read.GetByte(26), c.lightmap);
        EXPECT_EQ(on.read.GetByte(29), c.quad);
        EXPECT_EQ(on.read.GetByte(31), 0);
    }
    // A set of one path flags only the kinds of that path.
    const MaterialPathSet layeredOnly = {MaterialPath::kLayered};
    EXPECT_EQ(ReadAttributes("KV10002", layeredOnly).read.GetByte(25), 1);
    // This kind sets byte 25 when all paths are asked for, but its own path is a different one, so
    // asking for the layered path alone leaves the flag at 0.
    EXPECT_EQ(ReadAttributes("KV10005", layeredOnly).read.GetByte(25), 0);
    EXPECT_EQ(ReadAttributes("KV10003", layeredOnly).read.GetByte(26), 0);
}

// The bottlenose's sets as written and read back.
KeyframeSetList DolphinSets(const KindPlan& kind, const Skeleton& rest) {
    std::string text;
    EXPECT_TRUE(WriteAnimationText(kind, rest, &text));
    return ReadAnimation(text);
}

TEST(CreatureRecordsTest, GroupSetsAToWKeyEveryFrameFromTickZero) {
    const KindPlan kind = FindKind("KV10001");
    const Skeleton rest = BuildSkeleton(kind);
    const KeyframeSetList sets = DolphinSets(kind, rest);
    // Asserted because the set's position in the list decides its expected letter: index 0 is 'A'
    // and index 22 is 'W'.
    ASSERT_EQ(sets.size(), 23u);
    for (size_t i = 0; i < sets.size(); ++i) {
        const KeyframeSet& set = *sets[i];
        SCOPED_TRACE(set.Name());
        EXPECT_EQ(set.Name()[0], static_cast<char>('A' + i)) << "set i plays letter 'A' + i";
        // Frame 0 is the root and has no track, which is why this count is one short and the loop
        // below starts at 1.
        EXPECT_EQ(set.AnimationCount(), static_cast<int>(rest.frames.size() - 1));
        EXPECT_EQ(set.AnimationIndex("Scene_Root"), -1) << "the root is the mover's";
        for (size_t f = 1; f < rest.frames.size(); ++f) {
            const int channel = set.AnimationIndex(rest.frames[f].name);
            ASSERT_GE(channel, 0) << rest.frames[f].name;
            const KeyframeTrack* track = set.Track(channel);
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(track->Keys().front().dwTimeStamp, 0u);
            // All tracks end together, so no joint stops while the others still move.
            EXPECT_EQ(track->LastKeyTime(), set.LastKeyTime());
        }
    }
}

// The pose of a set at a time: each frame's place and a point above it on its own up axis, so
// rolls show as well as bends.
std::vector<Vector3> PosedPoints(const KindPlan& kind, const Skeleton& rest, const KeyframeSet& set,
                                 double seconds) {
    // Works on a copy, so the caller's rest pose can be used again. Frame 0 keeps its rest
    // transform because the sets hold nothing for it.
    Skeleton posed = rest;
    for (size_t f = 1; f < rest.frames.size(); ++f) {
        SrtTransform srt;
        EXPECT_TRUE(set.Sample(srt, set.AnimationIndex(rest.frames[f].name), seconds));
        srt.ToMatrix(posed.frames[f].local);
    }
    // Combined matrices depend on the parents' local ones, so they are refreshed after all frames
    // are set and before any is read.
    posed.UpdateCombined();
    std::vector<Vector3> points;
    for (const SkeletonFrame& frame : posed.frames) {
        points.push_back(frame.combined.GetRow(3));
        // Row 3 holds the place and row 1 the up axis. A frame that rolls about its own place
        // would leave the first point unmoved, but this one, a tenth of the body length away,
        // swings round.
        points.push_back(frame.combined.GetRow(3) +
                         frame.combined.GetRow(1) * (0.1f * kind.length));
    }
    return points;
}

// The mean distance between points of the same index: moves of 0.1 and 0.3 give 0.2. Both lists
// must come from the same skeleton and not be empty, as the sum is divided by their size.
float Distance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += (a[i] - b[i]).Length();
    }
    return sum / static_cast<float>(a.size());
}

TEST(CreatureRecordsTest, GroupSetsLoopSeamlesslyAndDoWhatTheEventsExpect) {
    const KindPlan kind = FindKind("KV10001");
    const Skeleton rest = BuildSkeleton(kind);
    const KeyframeSetList sets = DolphinSets(kind, rest);
    ASSERT_EQ(sets.size(), 23u);
    // Turns a letter into an index, so 'O' is set 14. Only 'A' to 'W' are valid, which the size
    // assertion above guarantees.
    auto set = [&](char letter) -> const KeyframeSet& {
        return *sets[static_cast<size_t>(letter - 'A')];
    };
    // The start of set 'A' is the common reference from which the idles and the large motions are
    // measured below.
    const std::vector<Vector3> bind = PosedPoints(kind, rest, set('A'), 0.0);
    for (char letter : std::string("AEHJNBCFKM")) {
        SCOPED_TRACE(std::string(1, letter));
        const KeyframeSet& s = set(letter);
        EXPECT_LT(Distance(PosedPoints(kind, rest, s, 0.0), PosedPoints(kind, rest, s, s.Period())),
                  1e-3f * kind.length)
            << "ends where it began";
    }
    // The bump: at least 3.5 s, the snout furthest forward at the knocks of 1.0 s and 1.5 s.
    const KeyframeSet& bump = set('O');
    EXPECT_GE(bump.Period(), 3.5);
    // Each frame adds two points, so index 2 is the place of frame 1, the first below the root.
    auto snout = [&](double seconds) { return PosedPoints(kind, rest, bump, seconds)[2].z; };
    for (double knock : {1.0, 1.5}) {
        // For the knock at 1.0 s the neighbours are 0.8 s and 1.2 s, for the one at 1.5 s they are
        // 1.3 s and 1.7 s. The body must therefore draw back between the knocks, and one long push
        // would fail.
        EXPECT_GT(snout(knock), snout(knock - 0.2) + 0.05f * kind.length);
        EXPECT_GT(snout(knock), snout(knock + 0.2) + 0.05f * kind.length);
    }
    // The random acts last at least 4 s and stay in place (the behaviour carries the creature).
    for (char letter : {'Q', 'W'}) {
        const KeyframeSet& act = set(letter);
        EXPECT_GE(act.Period(), 4.0);
        // A set of 4 s is tested at 16 moments, from 0 to 3.75 s. The mean of the points may drift
        // by less than a fifth of the body length.
        for (double t = 0.0; t < act.Period(); t += 0.25) {
            const std::vector<Vector3> points = PosedPoints(kind, rest, act, t);
            Vector3 centre;
            for (const Vector3& p : points) {
                centre += p;
            }
            centre *= 1.0f / static_cast<float>(points.size());
            EXPECT_LT(centre.Length(), 0.2f * kind.length) << letter << " at " << t;
        }
    }
    // Idles move little; reactions and acts move a lot; no two sets are the same motion.
    for (char idle : std::string("AEHJN")) {
        const KeyframeSet& s = set(idle);
        EXPECT_LT(Distance(bind, PosedPoints(kind, rest, s, s.Period() * 0.5)), 0.08f * kind.length)
            << idle;
    }
    for (char big : std::string("BFKQW")) {
        const KeyframeSet& s = set(big);
        float furthest = 0.0f;
        // Seven moments inside the set, of which the furthest pose counts. An eighth is exact in
        // binary, so the loop stops cleanly before 1.0. The limit is the same one the idles must
        // stay under.
        for (double f = 0.125; f < 1.0; f += 0.125) {
            furthest =
                std::max(furthest, Distance(bind, PosedPoints(kind, rest, s, s.Period() * f)));
        }
        EXPECT_GT(furthest, 0.08f * kind.length) << big;
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        for (size_t j = i + 1; j < sets.size(); ++j) {
            float difference = 0.0f;
            // Poses are compared at equal fractions of each set's own period, so one motion played
            // at two speeds would still count as the same. A clear difference at one of the four
            // moments is enough.
            for (double f : {0.2, 0.4, 0.6, 0.8}) {
                difference = std::max(
                    difference, Distance(PosedPoints(kind, rest, *sets[i], f * sets[i]->Period()),
                                         PosedPoints(kind, rest, *sets[j], f * sets[j]->Period())));
            }
            EXPECT_GT(difference, 0.005f * kind.length)
                << sets[i]->Name() << " and " << sets[j]->Name();
        }
    }
}

TEST(CreatureRecordsTest, TheMantaCarriesOnlyItsIdleSet) {
    const KindPlan kind = FindKind("KV20038");
    std::string text;
    ASSERT_TRUE(WriteAnimationText(kind, BuildSkeleton(kind), &text));
    const KeyframeSetList sets = ReadAnimation(text);
    // Asserted before sets[0] is used. The kind of the last check gets no sets from its plan at
    // all.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->AnimationCount(), 3);
    EXPECT_TRUE(KindMotionSets(FindKind("KV20006")).empty()) << "swimmers follow their spine";
}

TEST(CreatureRecordsTest, WritingTwiceGivesTheSameBytes) {
    const KindPlan kind = FindKind("KV10002");
    const CreatureMesh mesh = BuildCreatureMesh(kind);
    std::string a;
    std::string b;
    ASSERT_TRUE(WriteAttributeText(kind, mesh, {}, &a));
    // The mesh is built again for the second text, so the builder has to repeat itself exactly as
    // well as the writer.
    ASSERT_TRUE(WriteAttributeText(kind, BuildCreatureMesh(kind), {}, &b));
    EXPECT_EQ(a, b);
    // Empties both strings so that the second comparison holds animation text alone.
    a.clear();
    b.clear();
    ASSERT_TRUE(WriteAnimationText(kind, BuildSkeleton(kind), &a));
    ASSERT_TRUE(WriteAnimationText(kind, BuildSkeleton(kind), &b));
    EXPECT_EQ(a, b);
}

} // namespace
