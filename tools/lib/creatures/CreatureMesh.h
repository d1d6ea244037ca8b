#pragma once

#include "services/math/Vector3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::creatures {

// One bone's share of a vertex.
struct Influence {
    uint32_t bone = 0;
    float weight = 0.0f;
};

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
    // At most four influences, weights summing to 1; empty for an unskinned mesh.
    std::vector<Influence> influences;
};

// A material of the mesh: diffuse colour (r, g, b, a) and the texture file name.
struct MeshMaterial {
    std::string texture;
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// A named piece of the mesh (the body, one fin, the eyes): its vertices and faces are the
// ranges [firstVertex, endVertex) and [firstFace, endFace). A part with a group is covered by
// a marker subset "0000-<group>" whose vertices coincide with its own.
struct MeshPart {
    std::string name;
    std::string group;
    uint32_t firstVertex = 0;
    uint32_t endVertex = 0;
    uint32_t firstFace = 0;
    uint32_t endFace = 0;
};

// The triangles of one creature as plain data, before they are written as a .x Mesh: faces
// wind clockwise seen from outside (cross(b - a, c - a) points outward, as the device culls).
class CreatureMesh {
public:
    std::vector<MeshVertex> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<uint32_t> faceMaterials;
    std::vector<MeshMaterial> materials;
    std::vector<MeshPart> parts;

    // The index of the material with this texture, added with the colour when missing.
    uint32_t Material(const std::string& texture, const float diffuse[4]);

    // Starts a part; vertices and faces added until the next BeginPart belong to it.
    void BeginPart(const std::string& name, const std::string& group, uint32_t material);
    uint32_t AddVertex(const Vector3& position, float u, float v);
    void AddFace(uint32_t a, uint32_t b, uint32_t c);
    const MeshPart* FindPart(const std::string& name) const;

    // Smooth normals of the current part: area-weighted face normals summed per position, so
    // vertices of one position (seams) share one normal.
    void SmoothPartNormals();

    // Adds a copy of a part mirrored in x (x negated, winding reversed) as a new part.
    void MirrorPart(const std::string& source, const std::string& name, const std::string& group);

    // Adds, for every part with a group, a copy of its faces and vertices under the marker
    // material "0000-<group>.bmp": the deformers find the part's vertices by these positions.
    void AddMarkers();

    // The axis-aligned box of all vertices.
    void Bounds(Vector3& min, Vector3& max) const;

private:
    uint32_t material_ = 0;
};

} // namespace tools::creatures
