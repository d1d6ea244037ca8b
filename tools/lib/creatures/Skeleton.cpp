/*
 * Builds the spine as a single chain of frames under a root, binds mesh vertices to it and deforms
 * the mesh by a posed copy. Local matrices hold a frame's place relative to its parent, and the
 * combined matrices derived from them must be refreshed after a local one changes. Weights and
 * posing share the skeleton's frame indices, so the rest and posed skeletons must list the same
 * frames in the same order.
 */
#include "lib/creatures/Skeleton.h"

#include "lib/creatures/BodySurface.h"

#include <algorithm>

namespace tools::creatures {

namespace {

float SmoothWeight(float k) {
    return (3.0f - 2.0f * k) * k * k;
}

Matrix4 Translation(float z) {
    Matrix4 m;
    m._43 = z;
    return m;
}

} // namespace

int Skeleton::Find(const std::string& name) const {
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One forward pass is enough because a parent stands before its children, so its combined matrix
// is already new when a child reads it.
void Skeleton::UpdateCombined() {
    for (SkeletonFrame& frame : frames) {
        frame.combined = frame.parent < 0
                             ? frame.local
                             : frame.local * frames[static_cast<size_t>(frame.parent)].combined;
    }
}

Skeleton BuildSkeleton(const KindPlan& plan) {
    const BodySurface surface(plan.body, plan.length);
    Skeleton skeleton;
    SkeletonFrame root;
    root.name = "Scene_Root";
    skeleton.frames.push_back(root);
    float parentZ = 0.0f;
    for (const FramePlan& framePlan : plan.frames) {
        SkeletonFrame frame;
        frame.name = framePlan.name;
        frame.parent = static_cast<int>(skeleton.frames.size()) - 1;
        frame.t = framePlan.t;
        frame.z = surface.Z(framePlan.t);
        // Frame z is measured in the model, the local matrix from the parent: frames at z 5 and 3
        // get local offsets 5 and -2.
        frame.local = Translation(frame.z - parentZ);
        parentZ = frame.z;
        skeleton.frames.push_back(frame);
    }
    skeleton.UpdateCombined();
    return skeleton;
}

// Needs a skeleton with its root, and z falling strictly along the chain, since the segment length
// is a divisor below. With fewer than two chain frames the influences are left as they were.
void AssignSpineWeights(CreatureMesh& mesh, const Skeleton& skeleton) {
    const size_t chain = skeleton.frames.size() - 1; // frames 1 .. chain
    if (chain < 2) {
        return;
    }
    auto zOf = [&](size_t i) { return skeleton.frames[i + 1].z; };
    for (MeshVertex& vertex : mesh.vertices) {
        const float z = vertex.position.z;
        // Segment i runs from chain frame i down to frame i + 1.
        size_t i = 0;
        // Stops at the last segment, so vertices beyond the chain's end stay in it; the clamp
        // below then holds d at 1, or at 0 ahead of the first frame.
        while (i + 2 < chain && zOf(i + 1) > z) {
            ++i;
        }
        const float d = std::clamp((zOf(i) - z) / (zOf(i) - zOf(i + 1)), 0.0f, 1.0f);
        vertex.influences.clear();
        const auto bone = [](size_t index) { return static_cast<uint32_t>(index + 1); };
        // A bone has full weight mid-segment and shares evenly at a joint, so weights meet across
        // segments. At d = 0.25 the bone gets SmoothWeight(0.75) = 0.84375 and the previous one
        // 0.15625. The last chain frame gets no weight; it just marks where the final segment
        // ends.
        if (d < 0.5f && i > 0) {
            const float w = SmoothWeight(d + 0.5f);
            vertex.influences.push_back({bone(i), w});
            vertex.influences.push_back({bone(i - 1), 1.0f - w});
        } else if (d > 0.5f && i + 2 < chain) {
            const float w = SmoothWeight(1.5f - d);
            vertex.influences.push_back({bone(i), w});
            vertex.influences.push_back({bone(i + 1), 1.0f - w});
        } else {
            vertex.influences.push_back({bone(i), 1.0f});
        }
        // Drop a share too small to matter, so each vertex names only the bones that move it.
        vertex.influences.erase(
            std::remove_if(vertex.influences.begin(), vertex.influences.end(),
                           [](const Influence& influence) { return influence.weight < 1e-4f; }),
            vertex.influences.end());
        float sum = 0.0f;
        for (const Influence& influence : vertex.influences) {
            sum += influence.weight;
        }
        // Restores a sum of 1 after a dropped share. The sum cannot be zero, as the segment's own
        // bone holds at least half.
        for (Influence& influence : vertex.influences) {
            influence.weight /= sum;
        }
    }
}

CreatureMesh PoseMesh(const CreatureMesh& mesh, const Skeleton& rest, const Skeleton& posed) {
    CreatureMesh out = mesh;
    std::vector<Matrix4> bones(rest.frames.size());
    for (size_t i = 0; i < rest.frames.size(); ++i) {
        // Undoes the rest placement, then applies the posed one, so an unmoved frame leaves its
        // vertices where they were.
        bones[i] = rest.frames[i].combined.Inverse() * posed.frames[i].combined;
    }
    for (MeshVertex& vertex : out.vertices) {
        // A vertex without influences keeps its place; blending nothing would collapse it to the
        // origin.
        if (vertex.influences.empty()) {
            continue;
        }
        Vector3 position;
        Vector3 normal;
        for (const Influence& influence : vertex.influences) {
            Vector3 p;
            Vector3 n;
            TransformPoint(p, vertex.position, bones[influence.bone]);
            TransformVector(n, vertex.normal, bones[influence.bone]);
            position += p * influence.weight;
            normal += n * influence.weight;
        }
        // A weighted sum of differently turned normals comes out shorter than unit length.
        normal.Normalize();
        vertex.position = position;
        vertex.normal = normal;
    }
    return out;
}

} // namespace tools::creatures
