#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/SkinInfo.h"
#include "platform/xfile/XFile.h"

#include <cstddef>
#include <cstdint>

// Meshes read from .x text (the standard templates are registered by the loader).
//
// A loaded mesh is an indexed triangle list: polygons become fans (v0 vk vk+1); a vertex that
// MeshNormals gives several normals is split into one vertex per position and normal pair (the
// first pair keeps the vertex's own number, the others follow all vertices in order of first
// use); the layout is XYZ, with NORMAL when there are normals and TEX1 when there are texture
// coordinates (MeshTextureCoords), the missing values zero. Indices are 16-bit while there are at
// most 65 535 vertices, 32-bit (Mesh32Bit added to the options) beyond. Each face's attribute id
// is its MeshMaterialList index (faces past the list's count take its last index); a mesh
// without a list has one default material (white, alpha 1, no texture). The adjacency is that of
// equal positions.
//
// Outputs that are null are not made; on failure none are made and *mesh is null. Failures: the
// .x layer's (a file that cannot be read or parsed), kXNotFound for a file without a Mesh,
// kXBadFile for a mesh whose content does not hold together (see MeshContent.h), kInvalidArg
// for a null device or mesh pointer, and the device's when a buffer cannot be made.
namespace platform::xfile {

// One material of a loaded mesh. The texture file name is null when the material has none and
// points into the buffer that holds the records (the names follow the records in it).
struct ExtendedMaterial {
    gfx::Material material;
    const char* textureFilename = nullptr;
};

// Every Mesh of the file joined into one: the meshes of frames are moved by their frame's
// combined matrix (its FrameTransformMatrix times those of the frames above it; normals by the
// inverse transpose, renormalised), and each mesh's attribute ids follow those of the meshes
// before it, whose materials come first in the material buffer. The path is in Windows form.
HResult LoadMeshFromX(const char* path, uint32_t options, gfx::Device* device,
                      DataBuffer** adjacency, DataBuffer** materials, uint32_t* numMaterials,
                      Mesh** mesh);
HResult LoadMeshFromXInMemory(const void* data, size_t size, uint32_t options, gfx::Device* device,
                              DataBuffer** adjacency, DataBuffer** materials,
                              uint32_t* numMaterials, Mesh** mesh);

// One Mesh data object as it stands (no frame transform), with its skin information: one bone
// per SkinWeights child, in order, with its frame name, offset matrix and influences carried to
// the split vertices (no SkinWeights: no bones). kInvalidArg for an object that is not a Mesh.
HResult LoadSkinMeshFromXof(const XDataObject& meshObject, uint32_t options, gfx::Device* device,
                            DataBuffer** adjacency, DataBuffer** materials, uint32_t* numMaterials,
                            SkinInfo** skinInfo, Mesh** mesh);

} // namespace platform::xfile
