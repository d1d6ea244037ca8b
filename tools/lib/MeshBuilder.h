#pragma once

#include "lib/XWriter.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Meshes for the content generator, written as standard Mesh objects through the .x writer:
// vertices with their normals (MeshNormals, one normal per vertex) and texture coordinates
// (MeshTextureCoords), polygon faces, materials (MeshMaterialList with Material and
// TextureFilename) and skin weights (XSkinMeshHeader and one SkinWeights per bone).
namespace tools {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Matrix16 = std::array<float, 16>;

constexpr Matrix16 kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct MaterialSpec {
    std::array<float, 4> diffuse = {1.0f, 1.0f, 1.0f, 1.0f}; // Alpha below 1: transparent.
    float power = 0.0f;
    Vec3 specular = {0.0f, 0.0f, 0.0f};
    Vec3 emissive = {0.0f, 0.0f, 0.0f};
    std::string texture; // Empty: no TextureFilename.
};

class MeshBuilder {
public:
    // A vertex; returns its index. Normals and texture coordinates are written when any vertex
    // has one (the others then write zeros).
    uint32_t AddVertex(const Vec3& position);
    uint32_t AddVertex(const Vec3& position, const Vec3& normal);
    uint32_t AddVertex(const Vec3& position, const Vec3& normal, const Vec2& uv);
    void SetNormal(uint32_t vertex, const Vec3& normal);
    void SetUv(uint32_t vertex, const Vec2& uv);

    // A polygon of three or more vertices, wound clockwise seen from its front, of the material
    // with that index.
    void AddFace(std::initializer_list<uint32_t> corners, uint32_t material = 0);
    void AddFace(const std::vector<uint32_t>& corners, uint32_t material = 0);

    // A material; returns its index. A mesh without materials writes no material list.
    uint32_t AddMaterial(const MaterialSpec& material);

    // A bone named after its frame, with its offset matrix (mesh space into the bone's); returns
    // its index. Influences add a vertex and weight to a bone.
    uint32_t AddBone(const std::string& frame, const Matrix16& offset = kIdentityMatrix);
    void AddInfluence(uint32_t bone, uint32_t vertex, float weight);

    size_t VertexCount() const { return positions_.size(); }
    size_t FaceCount() const { return faces_.size(); }
    const Vec3& Position(uint32_t vertex) const { return positions_[vertex]; }

    // Writes the Mesh object (named, or unnamed with an empty name) under a frame or at the
    // top level. An empty node, with nothing written, when the mesh does not hold together (no
    // face, a face of fewer than three corners, an index past the vertices, a material index
    // past the materials) or the writer failed.
    XNode WriteTo(const XNode& frame, const std::string& name) const;
    XNode WriteTo(XWriter& writer, const std::string& name) const;

private:
    struct Bone {
        std::string frame;
        Matrix16 offset;
        std::vector<uint32_t> vertices;
        std::vector<float> weights;
    };

    bool Valid() const;
    XValues MeshValues() const;
    void WriteChildren(const XNode& mesh) const;

    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    bool hasNormals_ = false;
    bool hasUvs_ = false;
    std::vector<std::vector<uint32_t>> faces_; // Corners of each face.
    std::vector<uint32_t> faceMaterials_;
    std::vector<MaterialSpec> materials_;
    std::vector<Bone> bones_;
};

// A Frame with its FrameTransformMatrix, under a frame or at the top level.
XNode AddFrame(const XNode& parent, const std::string& name,
               const Matrix16& transform = kIdentityMatrix);
XNode AddFrame(XWriter& writer, const std::string& name,
               const Matrix16& transform = kIdentityMatrix);

} // namespace tools
