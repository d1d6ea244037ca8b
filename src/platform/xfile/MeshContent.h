#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Types.h"
#include "platform/xfile/XFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What one Mesh data object of a .x file holds, read into plain arrays by the mesh loader:
// its positions, its polygons as triangle fans, the normals MeshNormals gives each corner, the
// texture coordinates of MeshTextureCoords, the materials of MeshMaterialList with one per
// triangle, and the bones of its SkinWeights.
namespace platform::xfile {

struct MeshMaterial {
    gfx::Material material;
    std::string texture;
    bool hasTexture = false;
};

// White, alpha 1, no texture: the material of a mesh without a material list, and of the
// entries of a list that names fewer materials than it counts.
MeshMaterial DefaultMeshMaterial();

struct MeshBone {
    std::string name;
    std::vector<uint32_t> vertices; // Indices of the Mesh object's vertices.
    std::vector<float> weights;
    std::array<float, 16> offset = {};
};

struct MeshContent {
    std::vector<std::array<float, 3>> positions;
    std::vector<uint32_t> corners; // Three position indices per triangle.
    // The MeshNormals normals and, per corner, the index of its normal (both empty without).
    std::vector<std::array<float, 3>> normals;
    std::vector<uint32_t> cornerNormals;
    std::vector<std::array<float, 2>> uvs; // One per position, or empty.
    std::vector<MeshMaterial> materials;   // At least one.
    std::vector<uint32_t> triangleMaterials;
    std::vector<MeshBone> bones; // Read only when asked for.
};

// Whether a data object is of the template with that GUID.
bool IsOfTemplate(const XDataObject& object, const Guid& type);

// The children of a data object, or the top-level objects of a source, that can be had, in
// order (failed references are passed over).
std::vector<std::shared_ptr<XDataObject>> ChildObjects(const XDataObject& object);
std::vector<std::shared_ptr<XDataObject>> ChildObjects(const XEnumObject& objects);

// Reads a Mesh data object (its children MeshNormals, MeshTextureCoords, MeshMaterialList and,
// with bones, SkinWeights; the first of each kind counts, other children are passed over).
// kXBadFile for content that does not hold together: a face of fewer than three corners or one
// naming a vertex the mesh lacks, normals or texture coordinates whose counts differ from the
// mesh's, a material index beyond the list, a list counting more materials than it names and
// faces could use, or a bone naming a vertex the mesh lacks.
HResult ReadMeshContent(const XDataObject& mesh, bool withBones, MeshContent* content);

} // namespace platform::xfile
