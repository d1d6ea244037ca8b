#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/SkinInfo.h"

#include <cstdint>

// Indexed vertex blending: a skinned mesh split into bone combinations, each a run of faces of
// one attribute id whose bones fit a palette of matrices, with every vertex carrying its
// weights and the palette slots of its bones.
namespace platform::xfile {

// A palette slot that no bone uses.
constexpr uint32_t kUnusedBone = 0xFFFFFFFFu;

// The most bones one vertex is blended from.
constexpr uint32_t kMaxVertexInfluences = 4;

// One bone combination: the faces [faceStart, faceStart + faceCount) of attribute id attribId,
// whose indices all lie in [vertexStart, vertexStart + vertexCount), drawn with palette slot j
// holding the matrix of bone boneId[j] (paletteSize entries; kUnusedBone past the bones used).
struct BoneCombination {
    uint32_t attribId = 0;
    uint32_t faceStart = 0;
    uint32_t faceCount = 0;
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    uint32_t* boneId = nullptr;
};

// Converts a mesh skinned by the skin information (its vertex count must be the mesh's) for
// indexed blending with at most paletteSize bones per draw.
//
// Each vertex keeps its influences of weight above 0, largest first (equal weights in bone
// order), at most kMaxVertexInfluences of them, renormalised to sum 1; a vertex without any is
// bound to bone 0 with weight 1. The faces are grouped by attribute id (keeping their order
// within an id), then taken in order into combinations: a face joins the current combination
// while its attribute id is the same and the union of the bones of its vertices still fits the
// palette. Bones take palette slots in order of first use. A vertex used by several combinations
// is copied into each (within a combination the copies keep the vertices' order) and the
// indices are rewritten; vertices no face uses are dropped.
//
// The new mesh (options, with 32-bit indices added only past 65 535 vertices) has the
// declaration: POSITION FLOAT3 at offset 0; BLENDWEIGHT FLOAT(m - 1) with the first m - 1
// weights, the last being 1 minus their sum (absent when m is 1), m being the maximum number of
// influences; BLENDINDICES D3DCOLOR whose byte k (in memory order) is the palette slot of
// influence k (0 past the vertex's influences, which then weigh 0); then the mesh's other
// elements in order. Its faces keep their attribute ids and its table has one entry per
// combination.
//
// Outputs other than the mesh are optional: the maximum number of influences m, the number of
// combinations, their table (BoneCombination records followed by the bone ids they point at),
// per new face the old face, a buffer of per new vertex the old vertex, and the adjacency of the
// new faces (the given one carried over, or made from positions when none was given).
// kInvalidArg for a missing mesh or output, a skin without bones or of another vertex count, a
// palette of 0 or more than 256 slots or too small for the bones of one face, or a mesh without
// a position; the mesh library's failure when the new mesh cannot be made.
HResult ConvertToIndexedBlendedMesh(const SkinInfo& skin, const Mesh* mesh, uint32_t options,
                                    uint32_t paletteSize, const uint32_t* adjacencyIn,
                                    uint32_t* adjacencyOut, uint32_t* faceRemap,
                                    DataBuffer** vertexRemap, uint32_t* maxVertexInfluences,
                                    uint32_t* numBoneCombinations,
                                    DataBuffer** boneCombinationTable, Mesh** converted);

} // namespace platform::xfile
