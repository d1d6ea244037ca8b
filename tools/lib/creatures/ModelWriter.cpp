/*
 * Turns a creature mesh and its skeleton into the text of an X model. Each skeleton frame becomes
 * a node under its parent's node, and the mesh, converted to a MeshBuilder, is written into the
 * first frame's node. Influences name skeleton frames by index while the builder numbers its own
 * bones, so the conversion maps one numbering to the other.
 */
#include "lib/creatures/ModelWriter.h"

#include "lib/MeshBuilder.h"
#include "lib/XWriter.h"

#include <algorithm>
#include <cstring>

namespace tools::creatures {

namespace {

Matrix16 ToMatrix16(const Matrix4& m) {
    Matrix16 out{};
    std::memcpy(out.data(), m.data(), sizeof(float) * 16);
    return out;
}

// The skeleton's combined matrices must be up to date before this runs, since the bone offsets are
// their inverses.
MeshBuilder ToBuilder(const CreatureMesh& mesh, const Skeleton& skeleton) {
    MeshBuilder builder;
    for (const MeshVertex& vertex : mesh.vertices) {
        builder.AddVertex({vertex.position.x, vertex.position.y, vertex.position.z},
                          {vertex.normal.x, vertex.normal.y, vertex.normal.z},
                          {vertex.u, vertex.v});
    }
    // faceMaterials runs parallel to faces and needs an entry for each face.
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        builder.AddFace({face[0], face[1], face[2]}, mesh.faceMaterials[f]);
    }
    for (const MeshMaterial& material : mesh.materials) {
        MaterialSpec spec;
        std::copy(std::begin(material.diffuse), std::end(material.diffuse), spec.diffuse.begin());
        spec.power = 8.0f;
        spec.specular = {0.25f, 0.25f, 0.25f};
        spec.texture = material.texture;
        builder.AddMaterial(spec);
    }
    // One bone per frame that moves a vertex, in frame order.
    std::vector<int> boneOf(skeleton.frames.size(), -1);
    // Marks with 0 the frames that some influence names; the others stay at -1 and get no bone.
    // The next loop swaps each mark for the builder's bone index, and as it visits a frame once,
    // an index of 0 is not mistaken for a mark.
    for (uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        for (const Influence& influence : mesh.vertices[v].influences) {
            if (boneOf[influence.bone] < 0) {
                boneOf[influence.bone] = 0;
            }
        }
    }
    for (size_t i = 0; i < skeleton.frames.size(); ++i) {
        if (boneOf[i] == 0) {
            boneOf[i] = static_cast<int>(builder.AddBone(
                skeleton.frames[i].name, ToMatrix16(skeleton.frames[i].combined.Inverse())));
        }
    }
    for (uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        for (const Influence& influence : mesh.vertices[v].influences) {
            builder.AddInfluence(static_cast<uint32_t>(boneOf[influence.bone]), v,
                                 influence.weight);
        }
    }
    return builder;
}

} // namespace

bool WriteModelText(const CreatureMesh& mesh, const Skeleton& skeleton, std::string* text) {
    if (skeleton.frames.empty()) {
        return false;
    }
    XWriter writer;
    std::vector<XNode> nodes(skeleton.frames.size());
    for (size_t i = 0; i < skeleton.frames.size(); ++i) {
        const SkeletonFrame& frame = skeleton.frames[i];
        const Matrix16 local = ToMatrix16(frame.local);
        // A parent has to stand before its children in frames, because its node is read here
        // already filled in.
        nodes[i] = frame.parent < 0
                       ? AddFrame(writer, frame.name, local)
                       : AddFrame(nodes[static_cast<size_t>(frame.parent)], frame.name, local);
        if (i == 0 && !ToBuilder(mesh, skeleton).WriteTo(nodes[0], "Body")) {
            return false;
        }
    }
    return writer.Text(text);
}

} // namespace tools::creatures
