/*
 * Holds a creature as shared vertex and face arrays that are cut into named parts, each a
 * half-open range in both arrays. BeginPart opens a part and sets the current material; AddVertex
 * and AddFace then append to the arrays and extend the last part, so a part has to be begun before
 * either is called. Mirrored parts and markers are new parts at the end with vertices of their
 * own, which leaves the ranges of earlier parts unchanged.
 */
#include "lib/creatures/CreatureMesh.h"

#include <cfloat>
#include <cstring>
#include <map>
#include <tuple>

namespace tools::creatures {

uint32_t CreatureMesh::Material(const std::string& texture, const float diffuse[4]) {
    for (uint32_t i = 0; i < materials.size(); ++i) {
        // The texture name alone is the key: a second request with another diffuse colour gets the
        // first entry, colour unchanged.
        if (materials[i].texture == texture) {
            return i;
        }
    }
    MeshMaterial material;
    material.texture = texture;
    std::memcpy(material.diffuse, diffuse, sizeof(material.diffuse));
    materials.push_back(material);
    return static_cast<uint32_t>(materials.size() - 1);
}

void CreatureMesh::BeginPart(const std::string& name, const std::string& group, uint32_t material) {
    MeshPart part;
    part.name = name;
    part.group = group;
    part.firstVertex = part.endVertex = static_cast<uint32_t>(vertices.size());
    part.firstFace = part.endFace = static_cast<uint32_t>(faces.size());
    parts.push_back(part);
    material_ = material;
}

uint32_t CreatureMesh::AddVertex(const Vector3& position, float u, float v) {
    MeshVertex vertex;
    vertex.position = position;
    vertex.u = u;
    vertex.v = v;
    vertices.push_back(vertex);
    parts.back().endVertex = static_cast<uint32_t>(vertices.size());
    return static_cast<uint32_t>(vertices.size() - 1);
}

void CreatureMesh::AddFace(uint32_t a, uint32_t b, uint32_t c) {
    faces.push_back({a, b, c});
    faceMaterials.push_back(material_);
    parts.back().endFace = static_cast<uint32_t>(faces.size());
}

// Gives the first part of that name, or null. The pointer is into parts, so it stops being valid
// once BeginPart grows the array.
const MeshPart* CreatureMesh::FindPart(const std::string& name) const {
    for (const MeshPart& part : parts) {
        if (part.name == name) {
            return &part;
        }
    }
    return nullptr;
}

// Works on the last part, so it has to run after that part's faces are added and before the next
// BeginPart. Vertices at exactly the same position share one sum, which hides the seam where a
// vertex is doubled to carry two texture coordinates.
void CreatureMesh::SmoothPartNormals() {
    const MeshPart& part = parts.back();
    using Key = std::tuple<float, float, float>;
    std::map<Key, Vector3> sums;
    auto key = [&](uint32_t i) {
        const Vector3& p = vertices[i].position;
        return Key(p.x, p.y, p.z);
    };
    for (uint32_t f = part.firstFace; f < part.endFace; ++f) {
        const auto& face = faces[f];
        const Vector3& a = vertices[face[0]].position;
        // Left at its full length, twice the triangle's area, so large faces weigh more in the
        // average.
        const Vector3 n = Cross(vertices[face[1]].position - a, vertices[face[2]].position - a);
        for (uint32_t corner : face) {
            sums[key(corner)] += n;
        }
    }
    for (uint32_t i = part.firstVertex; i < part.endVertex; ++i) {
        Vector3 n = sums[key(i)];
        n.Normalize();
        vertices[i].normal = n;
    }
}

void CreatureMesh::MirrorPart(const std::string& source, const std::string& name,
                              const std::string& group) {
    const MeshPart* found = FindPart(source);
    if (found == nullptr) {
        return;
    }
    // A copy, because BeginPart below may move the array that found points into.
    const MeshPart from = *found;
    // The mirror takes the material of the source's first face, so the source must have at least
    // one face.
    const uint32_t material = faceMaterials[from.firstFace];
    BeginPart(name, group, material);
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (uint32_t i = from.firstVertex; i < from.endVertex; ++i) {
        MeshVertex vertex = vertices[i];
        vertex.position.x = -vertex.position.x;
        vertex.normal.x = -vertex.normal.x;
        vertices.push_back(vertex);
    }
    parts.back().endVertex = static_cast<uint32_t>(vertices.size());
    for (uint32_t f = from.firstFace; f < from.endFace; ++f) {
        const auto face = faces[f];
        // Flipping x turns the triangles inside out, so the last two corners swap to keep them
        // facing outward. Indices are rebased too: with firstVertex 40 and base 100, corner 45
        // becomes 105.
        AddFace(base + face[0] - from.firstVertex, base + face[2] - from.firstVertex,
                base + face[1] - from.firstVertex);
    }
}

void CreatureMesh::AddMarkers() {
    // A snapshot, since BeginPart adds to parts during the loop. Parts with an empty group, such
    // as the trunk, get no marker.
    const std::vector<MeshPart> drawn = parts;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const MeshPart& part : drawn) {
        if (part.group.empty()) {
            continue;
        }
        // Parts of the same group share one marker material, as Material finds it again by its
        // texture name.
        BeginPart("marker " + part.name, "", Material("0000-" + part.group + ".bmp", white));
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (uint32_t i = part.firstVertex; i < part.endVertex; ++i) {
            vertices.push_back(vertices[i]);
        }
        parts.back().endVertex = static_cast<uint32_t>(vertices.size());
        for (uint32_t f = part.firstFace; f < part.endFace; ++f) {
            const auto face = faces[f];
            AddFace(base + face[0] - part.firstVertex, base + face[1] - part.firstVertex,
                    base + face[2] - part.firstVertex);
        }
    }
}

// An empty mesh gives min above max, at FLT_MAX and -FLT_MAX, which callers can test for.
void CreatureMesh::Bounds(Vector3& min, Vector3& max) const {
    min = {FLT_MAX, FLT_MAX, FLT_MAX};
    max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const MeshVertex& vertex : vertices) {
        const Vector3& p = vertex.position;
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
}

} // namespace tools::creatures
