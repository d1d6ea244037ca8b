#pragma once

#include "models/BoundingBox.h"
#include "models/MeshSkin.h"
#include "platform/base/Result.h"
#include "platform/xfile/Mesh.h"
#include "services/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gfx {
class Device;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
} // namespace platform::gfx
struct Matrix4;

// One drawn part of a mesh: its attribute range, the subset drawn at this position, whether it
// is drawn at all and from both sides, and its centre once asked for.
struct MeshSubset {
    platform::xfile::AttributeRange range;
    int drawOrder = 0;
    bool draw = true;
    bool twoSided = false;
    std::unique_ptr<Vector3> centre;

    MeshSubset() = default;
    MeshSubset(const MeshSubset& other);
    MeshSubset& operator=(const MeshSubset& other);
    MeshSubset(MeshSubset&&) = default;
    MeshSubset& operator=(MeshSubset&&) = default;
};

// A mesh with its subsets, its box and the device objects its draws bind. Shared by mesh nodes
// through a SharedHandle.
class MeshWrapper {
public:
    MeshWrapper() = default;
    ~MeshWrapper();
    MeshWrapper(const MeshWrapper&) = delete;
    MeshWrapper& operator=(const MeshWrapper&) = delete;

    // Keeps a reference to the mesh and makes one subset per attribute table entry (draw order
    // = position, drawn, one-sided). A mesh without a table leaves the wrapper unchanged and
    // answers kFail; callers attribute-sort their meshes first.
    platform::HResult SetMesh(platform::xfile::Mesh* mesh);
    // Keeps a reference to the mesh and makes one subset per range, in order.
    void SetSubsets(platform::xfile::Mesh* mesh,
                    const std::vector<platform::xfile::AttributeRange>& ranges);

    // Converts the mesh for indexed blending with a palette of min(bones, 20): the converted
    // mesh (its blend indices read as UBYTE4) replaces the mesh, one subset per bone
    // combination, and the skin is answered. The mesh converted is source, with its adjacency
    // when given, or the wrapper's own when source is null. Null without a mesh, without bones
    // or when the conversion fails (the wrapper is then unchanged).
    std::unique_ptr<MeshSkin> ConvertToIndexedSkin(platform::xfile::SkinInfo* skin,
                                                   platform::xfile::Mesh* source = nullptr,
                                                   const uint32_t* adjacency = nullptr);
    // Every BLENDINDICES element of usage index 0 of the mesh's declaration becomes UBYTE4.
    static platform::HResult FixBlendIndices(platform::xfile::Mesh* mesh);

    // The box of every vertex the index buffer reaches, computed on first use and kept; empty
    // without a mesh.
    const BoundingBox& GetBounds();
    // Every position becomes (x, y, z, 1) x matrix and a FLOAT3 normal (x, y, z, 0) x matrix
    // (not renormalised), in the vertex buffer itself.
    platform::HResult TransformVertices(const Matrix4& matrix);
    // Binds the mesh's stream, indices and declaration and draws the subset; a two-sided
    // subset draws with clockwise culling, then counter-clockwise, and the cull mode it found
    // is put back.
    platform::HResult DrawSubset(size_t index, platform::gfx::Device* device);
    void SetTwoSided(bool twoSided);
    // The mean of the distinct vertices of the subset's faces, computed on first use; null
    // for a subset without faces or an index out of range.
    const Vector3* GetSubsetCentre(size_t index);
    // A new wrapper with a clone of the mesh (same options, declaration and device), the
    // subsets copied and the box when it was computed. Null without a mesh or when the clone
    // fails.
    std::unique_ptr<MeshWrapper> Clone() const;

    platform::xfile::Mesh* GetMesh() const { return mesh_; }
    // The wrapper's mesh pointer for a material to replace (releasing the one it held); the
    // device objects of earlier draws are dropped, the subsets stay.
    platform::xfile::Mesh*& MeshForReplacement();
    std::vector<MeshSubset>& Subsets() { return subsets_; }
    const std::vector<MeshSubset>& Subsets() const { return subsets_; }

    // The mesh's indices as 32-bit values (empty without a mesh).
    std::vector<uint32_t> ReadIndices() const;
    // Position of vertex i (the first FLOAT3 POSITION of stream 0) from a locked buffer.
    static Vector3 PositionAt(const uint8_t* vertices, uint32_t stride, uint32_t offset,
                              uint32_t index);
    // The byte offset of the FLOAT3 position, or -1.
    int PositionOffset() const { return PositionOffsetOf(mesh_); }
    // The byte offset of a mesh's FLOAT3 position (usage index 0, stream 0), or -1 (also for no
    // mesh).
    static int PositionOffsetOf(const platform::xfile::Mesh* mesh);

private:
    void ReleaseDeviceObjects();

    platform::xfile::Mesh* mesh_ = nullptr;
    std::vector<MeshSubset> subsets_;
    std::unique_ptr<BoundingBox> bounds_;
    platform::gfx::VertexDeclaration* declaration_ = nullptr;
    platform::gfx::VertexBuffer* vertexBuffer_ = nullptr;
    platform::gfx::IndexBuffer* indexBuffer_ = nullptr;
};
