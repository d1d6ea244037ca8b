/*
 * Turns a KindPlan into a finished mesh by lofting the trunk, the fins and the eyes: a list of
 * rings goes to AddLoft with a function that places ring points in the shared atlas. Sizes such as
 * fin span and eye radius are fractions of the body length, scaled by plan.length here, while
 * BodySurface gives the places on the trunk where the other parts attach. BuildCreatureMesh sets
 * the order: drawn parts, then spine weights, then markers, because markers copy vertices as they
 * stand. The mouth marker is picked out of the trunk's own faces, found by the part name "trunk".
 */
#include "lib/creatures/CreatureBuilder.h"

#include "lib/creatures/AtlasLayout.h"
#include "lib/creatures/BodySurface.h"
#include "lib/creatures/Loft.h"
#include "lib/creatures/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace tools::creatures {

namespace {

constexpr float kPi = 3.14159265f;

Vector3 Normalised(Vector3 v) {
    v.Normalize();
    return v;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

std::string AtlasName(const KindPlan& plan) {
    return plan.stem + "-d.tga";
}

void AddTrunk(CreatureMesh& mesh, const KindPlan& plan, uint32_t material) {
    const BodySurface surface(plan.body, plan.length);
    std::vector<Ring> rings;
    for (float t : surface.Stations()) {
        rings.push_back(surface.RingAt(t));
    }
    const AtlasRect rect = BodyRect();
    LoftOptions options;
    options.around = plan.body.around;
    options.startAngle = -kPi * 0.5f;
    // Both tips sit at the centres of the end sections, so the loft closes to a point on the
    // body's axis.
    options.startTipGiven = options.endTipGiven = true;
    options.startTip = surface.RingAt(0.0f).centre;
    options.endTip = surface.RingAt(plan.body.end).centre;
    const float end = plan.body.end;
    options.uv = [rect, end](const Ring& ring, float turn, float& u, float& v) {
        u = Lerp(rect.u0, rect.u1, turn);
        // Dividing by the body's end spreads the slot's full height over the trunk: with an end of
        // 0.8, a ring at 0.4 lands halfway between v0 and v1.
        v = Lerp(rect.v0, rect.v1, ring.along / end);
    };
    mesh.BeginPart("trunk", "", material);
    AddLoft(mesh, rings, options);
}

void AddFin(CreatureMesh& mesh, const KindPlan& plan, const FinPlan& fin, uint32_t material) {
    const BodySurface surface(plan.body, plan.length);
    const float length = plan.length;
    const Vector3 span = Normalised(fin.spanAxis);
    // The chord keeps its own direction (a swept fin's sections stay level); only the normal
    // is made square to both.
    const Vector3 chord = Normalised(fin.chordAxis);
    const Vector3 normal = Normalised(Cross(span, chord));
    const Vector3 root = surface.Model(fin.root);
    // s is the fraction of the span, 0 at the root and 1 at the tip. Below 0 the point still moves
    // inward along the span, but the profile functions are read at 0, so the buried stub keeps the
    // root's section.
    auto leadingEdge = [&](float s) {
        const float onSpan = std::max(s, 0.0f);
        return root + span * (fin.span * length * s) + chord * (fin.leading(onSpan) * length) +
               normal * (fin.lift(onSpan) * length);
    };
    auto chordLength = [&](float s) {
        const float onSpan = std::max(s, 0.0f);
        // A trailing edge ahead of the leading one counts as zero chord, never a negative width.
        return std::max(fin.trailing(onSpan) - fin.leading(onSpan), 0.0f) * length;
    };
    std::vector<Ring> rings;
    // At least three stations, which also keeps the division by stations - 1 away from zero.
    const int stations = std::max(fin.spanStations, 3);
    for (int k = 0; k < stations; ++k) {
        // Closer together toward the tip, which curves most.
        const float f = static_cast<float>(k) / static_cast<float>(stations - 1);
        // Runs from -rootDepth, inside the body, to 0.96, leaving the last stretch to the tip
        // point at 1. With a rootDepth of 0.04 and three stations, s is -0.04, about 0.67 and
        // 0.96.
        const float s = -fin.rootDepth + (0.96f + fin.rootDepth) * std::sin(f * kPi * 0.5f);
        const float c = chordLength(s);
        Ring ring;
        ring.centre = leadingEdge(s) + chord * (0.5f * c);
        ring.side = chord;
        ring.up = normal;
        // The minimums keep a ring from collapsing to a line or a point where the chord runs out.
        // Thickness is a share of the chord applied to each side, so the full depth is twice that.
        ring.halfSide = std::max(0.5f * c, 1e-3f * length);
        ring.halfUp = ring.halfDown = std::max(fin.thickness * c, 1.5e-3f * length);
        // Rings inside the body all get 0, so the buried stub repeats the root edge of the slot
        // instead of reading outside it.
        ring.along = std::clamp(s, 0.0f, 1.0f);
        rings.push_back(ring);
    }
    const AtlasRect rect = SlotRect(fin.slot);
    LoftOptions options;
    options.around = fin.around;
    options.endTipGiven = true;
    options.endTip = leadingEdge(1.0f) + chord * (0.5f * chordLength(1.0f));
    options.uv = [rect](const Ring& ring, float turn, float& u, float& v) {
        // Both faces of the fin share the slot: u across the chord, v along the span.
        const float across = 0.5f - 0.5f * std::cos(2.0f * kPi * turn);
        u = Lerp(rect.u0, rect.u1, across);
        v = Lerp(rect.v0, rect.v1, ring.along);
    };
    mesh.BeginPart(fin.name, fin.group, material);
    AddLoft(mesh, rings, options);
    // The mirror copies the part as it stands, so it has to follow AddLoft. An empty mirrorName
    // leaves a single fin.
    if (!fin.mirrorName.empty()) {
        mesh.MirrorPart(fin.name, fin.mirrorName, fin.mirrorGroup);
    }
}

void AddEyes(CreatureMesh& mesh, const KindPlan& plan, uint32_t material) {
    if (plan.eye.radius <= 0.0f) {
        return;
    }
    const BodySurface surface(plan.body, plan.length);
    const float angle = surface.AngleAtHeight(plan.eye.t, plan.eye.height * plan.length);
    const Vector3 n = surface.Normal(plan.eye.t, angle);
    const float r = plan.eye.radius * plan.length;
    // sink moves the ball's centre inward in units of its radius: at 0.25 the outermost point
    // stands 0.75 r above the skin, at 1 it just reaches it.
    const Vector3 centre = surface.Point(plan.eye.t, angle) - n * (r * plan.eye.sink);
    // The disc seen from outside maps onto the eye slot: forward to the right, up upward.
    const Vector3 forward = Normalised(Vector3{0.0f, 0.0f, 1.0f} - n * n.z);
    const Vector3 up = Normalised(Cross(forward, n));
    std::vector<Ring> rings;
    const int count = 8;
    for (int k = 1; k < count; ++k) {
        // phi falls from 7/8 of pi to 1/8 of pi, so the rings go from the buried pole to the outer
        // one, in line with startTip and endTip. The poles themselves are left to the tips, where
        // the ring radius would be zero.
        const float phi = kPi * (1.0f - static_cast<float>(k) / static_cast<float>(count));
        Ring ring;
        ring.centre = centre + n * (r * std::cos(phi));
        ring.side = forward;
        ring.up = up;
        ring.halfSide = ring.halfUp = ring.halfDown = r * std::sin(phi);
        rings.push_back(ring);
    }
    const AtlasRect rect = SlotRect(kEyeSlot);
    LoftOptions options;
    options.around = 12;
    options.startTipGiven = options.endTipGiven = true;
    options.startTip = centre - n * r;
    options.endTip = centre + n * r;
    options.uv = [rect, centre, forward, up, r](const Ring& ring, float turn, float& u, float& v) {
        const Vector3 p = ring.Point(2.0f * kPi * turn) - centre;
        // A flat projection along the normal: the centre gives 0.5 and a point r forward gives 1.
        // The clamp holds rounding at the rim inside the slot.
        const float across = std::clamp(0.5f + 0.5f * Dot(p, forward) / r, 0.0f, 1.0f);
        const float down = std::clamp(0.5f - 0.5f * Dot(p, up) / r, 0.0f, 1.0f);
        // The eye's disc is the slot's square on its left.
        const float side = rect.v1 - rect.v0;
        u = rect.u0 + across * side;
        v = rect.v0 + down * side;
    };
    mesh.BeginPart("eye right", "ey", material);
    AddLoft(mesh, rings, options);
    mesh.MirrorPart("eye right", "eye left", "ey");
}

void AddMouthMarker(CreatureMesh& mesh, const KindPlan& plan) {
    const MeshPart* trunk = mesh.FindPart("trunk");
    if (trunk == nullptr || plan.mouth.t1 <= plan.mouth.t0) {
        return;
    }
    const BodySurface surface(plan.body, plan.length);
    const float zFront = surface.Z(plan.mouth.t0);
    const float zBack = surface.Z(plan.mouth.t1);
    const float y = plan.mouth.height * plan.length;
    const float band = plan.mouth.band * plan.length;
    std::vector<std::array<uint32_t, 3>> faces;
    for (uint32_t f = trunk->firstFace; f < trunk->endFace; ++f) {
        bool inside = true;
        for (uint32_t corner : mesh.faces[f]) {
            const Vector3& p = mesh.vertices[corner].position;
            // A face counts when all three corners are in the box, so faces crossing its edge are
            // left out. band is measured both up and down from the mouth's height, and z falls as
            // t grows, which makes t0 the front limit.
            inside = inside && p.z <= zFront && p.z >= zBack && std::fabs(p.y - y) <= band;
        }
        if (inside) {
            faces.push_back(mesh.faces[f]);
        }
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // BeginPart may move the parts array, so the trunk pointer must not be used from here on; the
    // faces were gathered beforehand for that reason.
    mesh.BeginPart("marker mouth", "", mesh.Material("0000-mo1.bmp", white));
    // Maps a trunk vertex to its copy, with UINT32_MAX for not copied yet, so neighbouring faces
    // go on sharing vertices in the marker.
    std::vector<uint32_t> copies(mesh.vertices.size(), UINT32_MAX);
    for (const auto& face : faces) {
        uint32_t corners[3] = {};
        for (int i = 0; i < 3; ++i) {
            if (copies[face[i]] == UINT32_MAX) {
                const MeshVertex source = mesh.vertices[face[i]];
                copies[face[i]] = mesh.AddVertex(source.position, source.u, source.v);
                // AddVertex takes just position, u and v; the whole vertex is written over it to
                // bring along the rest, such as the normal.
                mesh.vertices.back() = source;
            }
            corners[i] = copies[face[i]];
        }
        mesh.AddFace(corners[0], corners[1], corners[2]);
    }
}

CreatureMesh BuildCreatureMesh(const KindPlan& plan) {
    CreatureMesh mesh;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const uint32_t material = mesh.Material(AtlasName(plan), white);
    AddTrunk(mesh, plan, material);
    for (const FinPlan& fin : plan.fins) {
        AddFin(mesh, plan, fin, material);
    }
    AddEyes(mesh, plan, material);
    if (!plan.frames.empty()) {
        AssignSpineWeights(mesh, BuildSkeleton(plan));
    }
    mesh.AddMarkers();
    AddMouthMarker(mesh, plan);
    return mesh;
}

} // namespace tools::creatures
