#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/Counted.h"
#include "platform/xfile/DataBuffer.h"

#include <cstdint>
#include <vector>

// Meshes: an indexed triangle list in the device's own vertex and index buffers (one stream of
// one declaration), a per-face attribute id and an attribute table of subsets. The buffers a
// mesh hands out are the ones its locks write, so what a lock writes reaches the next draw that
// uses them, and the device uploads again only the ranges written.
namespace platform::xfile {

// Where and how a mesh makes its buffers (the numbers of the well-known mesh options).
enum MeshOption : uint32_t {
    Mesh32Bit = 0x001, // 32-bit indices; without it indices are 16-bit.
    MeshDoNotClip = 0x002,
    MeshPoints = 0x004,
    MeshRtPatches = 0x008,
    MeshVbSystemMem = 0x010,
    MeshVbManaged = 0x020,
    MeshVbWriteOnly = 0x040,
    MeshVbDynamic = 0x080,
    MeshIbSystemMem = 0x100,
    MeshIbManaged = 0x200,
    MeshIbWriteOnly = 0x400,
    MeshIbDynamic = 0x800,
    MeshVbShare = 0x1000,
    MeshUseHwOnly = 0x2000,
    MeshNPatches = 0x4000,
    MeshVbSoftwareProcessing = 0x8000,
    MeshIbSoftwareProcessing = 0x10000,
    MeshSystemMem = 0x110,
    MeshManaged = 0x220,
    MeshWriteOnly = 0x440,
    MeshDynamic = 0x880,
    MeshSoftwareProcessing = 0x18000,
};

// What OptimizeInplace does. Vertex-cache and strip ordering are taken as attribute sorting
// (the faces of a subset keep their order).
enum MeshOptimizeFlag : uint32_t {
    MeshOptDeviceIndependent = 0x00400000,
    MeshOptCompact = 0x01000000,
    MeshOptAttrSort = 0x02000000,
    MeshOptVertexCache = 0x04000000,
    MeshOptStripReorder = 0x08000000,
    MeshOptIgnoreVerts = 0x10000000,
    MeshOptDoNotSplit = 0x20000000,
};

// Adjacency is three entries per face, one per edge (v0 v1, v1 v2, v2 v0): the face across that
// edge, or kNoNeighbour at an open edge.
constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

// One subset: the faces [faceStart, faceStart + faceCount) of one attribute id, whose indices
// all lie in [vertexStart, vertexStart + vertexCount).
struct AttributeRange {
    uint32_t attribId = 0;
    uint32_t faceStart = 0;
    uint32_t faceCount = 0;
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
};
static_assert(sizeof(AttributeRange) == 20, "attribute ranges are five 32-bit values");

// The whole content of a mesh as plain arrays: vertex bytes, three indices per face, one
// attribute id per face.
struct MeshArrays {
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> attributes;
};

class Mesh : public Counted {
public:
    uint32_t GetNumFaces() const { return numFaces_; }
    uint32_t GetNumVertices() const { return numVertices_; }
    // The flexible vertex format of the declaration, 0 when it is not expressible as one.
    uint32_t GetFVF() const { return fvf_; }
    // The declaration with its end marker; the rest of the kMaxVertexElements entries are end
    // markers too.
    HResult GetDeclaration(gfx::VertexElement out[gfx::kMaxVertexElements]) const;
    uint32_t GetNumBytesPerVertex() const { return stride_; }
    uint32_t GetOptions() const { return options_; }
    HResult GetDevice(gfx::Device** device) const;
    // The buffers with one reference added.
    HResult GetVertexBuffer(gfx::VertexBuffer** buffer) const;
    HResult GetIndexBuffer(gfx::IndexBuffer** buffer) const;

    // Whole-buffer locks with the device's lock flags (read-only, discard, no-overwrite).
    HResult LockVertexBuffer(uint32_t flags, void** data);
    HResult UnlockVertexBuffer();
    HResult LockIndexBuffer(uint32_t flags, void** data);
    HResult UnlockIndexBuffer();
    // One attribute id per face, in system memory; writing them does not change the table.
    HResult LockAttributeBuffer(uint32_t flags, uint32_t** data);
    HResult UnlockAttributeBuffer();

    // With table null, *size receives the number of entries; otherwise *size is the table's
    // capacity on entry, at most that many entries are copied, and *size receives the number of
    // entries. A mesh never attribute-sorted has none.
    HResult GetAttributeTable(AttributeRange* table, uint32_t* size) const;
    // Replaces the table; kInvalidArg for ranges outside the faces or vertices.
    HResult SetAttributeTable(const AttributeRange* table, uint32_t size);

    // Draws the faces of one attribute id with the mesh's buffers and declaration (the device's
    // stream 0, indices and declaration are left set): one indexed draw per table entry of that
    // id, or per run of such faces when the mesh has no table.
    HResult DrawSubset(uint32_t attribId);

    // A new mesh of the options and declaration on the device (null: this mesh's device).
    // Elements are matched by usage and usage index and converted between types; elements the
    // source lacks are zero. Indices, attributes and the table are kept. kInvalidArg for a
    // declaration without an end marker within kMaxVertexElements, or of more than one stream.
    HResult CloneMesh(uint32_t options, const gfx::VertexElement* declaration, gfx::Device* device,
                      Mesh** clone) const;
    HResult CloneMeshFVF(uint32_t options, uint32_t fvf, gfx::Device* device, Mesh** clone) const;

    // Takes a new declaration for the same vertex bytes; kInvalidArg when its vertex size is
    // not this mesh's.
    HResult UpdateSemantics(const gfx::VertexElement* declaration);

    // Reorders the mesh in place (MeshOptimizeFlag). Attribute sorting orders the faces stably
    // by attribute id and makes the table, one entry per run; compaction drops vertices no face
    // uses; either reorders the vertices by first use (unless MeshOptIgnoreVerts), and without
    // compaction the unused ones follow in their old order. Outputs are optional: the new
    // adjacency (the given one remapped, or generated exactly when none was given), per new face
    // the old face, and a buffer of per new vertex the old vertex. A table that exists without
    // attribute sorting gets its vertex ranges refreshed.
    HResult OptimizeInplace(uint32_t flags, const uint32_t* adjacencyIn, uint32_t* adjacencyOut,
                            uint32_t* faceRemap, DataBuffer** vertexRemap);

    // Three entries per face: faces across shared edges, where vertices whose positions differ
    // by at most epsilon on every axis count as one point (epsilon 0: equal positions). An edge
    // shared by more than two faces joins them in pairs, faces that run the edge the opposite
    // way first.
    HResult GenerateAdjacency(float epsilon, uint32_t* adjacency) const;
    // One entry per vertex: the lowest-numbered vertex that the adjacency makes the same point.
    HResult ConvertAdjacencyToPointReps(const uint32_t* adjacency, uint32_t* pointReps) const;

    // The content as arrays (read with read-only locks); kInvalidArg when an index names a
    // vertex the mesh does not have. And its replacement by arrays of the same face count whose
    // indices are in range (the vertex count may change, and the vertex buffer is made again
    // when it does); the table is kept.
    HResult ReadArrays(MeshArrays* arrays) const;
    HResult WriteArrays(const MeshArrays& arrays);

private:
    friend HResult CreateMesh(uint32_t, uint32_t, uint32_t, const gfx::VertexElement*, gfx::Device*,
                              Mesh**);
    Mesh() = default;
    ~Mesh() override;

    HResult MakeVertexBuffer(uint32_t vertices, gfx::VertexBuffer** buffer) const;
    HResult MakeIndexBuffer(gfx::IndexBuffer** buffer) const;
    // The table's vertex ranges made again from the faces they hold.
    void RefreshTableRanges(const MeshArrays& arrays);

    gfx::Device* device_ = nullptr;
    uint32_t options_ = 0;
    std::vector<gfx::VertexElement> elements_; // Without the end marker.
    uint32_t fvf_ = 0;
    uint32_t stride_ = 0;
    uint32_t numFaces_ = 0;
    uint32_t numVertices_ = 0;
    gfx::VertexBuffer* vertexBuffer_ = nullptr;
    gfx::IndexBuffer* indexBuffer_ = nullptr;
    gfx::VertexDeclaration* drawDeclaration_ = nullptr; // Made at the first draw.
    std::vector<uint32_t> attributes_;
    std::vector<AttributeRange> table_;
    bool attributesLocked_ = false;
};

// A mesh of zeroed vertices, indices and attributes. kInvalidArg without faces or vertices,
// with a declaration that is not one stream ending within kMaxVertexElements, or with more than
// 65 535 vertices and 16-bit indices; the device's failure when a buffer cannot be made.
HResult CreateMesh(uint32_t numFaces, uint32_t numVertices, uint32_t options,
                   const gfx::VertexElement* declaration, gfx::Device* device, Mesh** mesh);
HResult CreateMeshFVF(uint32_t numFaces, uint32_t numVertices, uint32_t options, uint32_t fvf,
                      gfx::Device* device, Mesh** mesh);

} // namespace platform::xfile
