#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/MaterialVertexElements.h"
#include "services/device/DeviceListener.h"
#include "services/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace platform::xfile {
class Mesh;
}

// One square tile of the endless seabed or water surface: a regular grid of vertices in a mesh
// with dynamic vertex and index buffers in the device's default pool. The mesh exists between
// a device reset and the next loss; without it a tile is neither filled nor drawn.

// A grid vertex: world position, normal and tile texture coordinate (-0.5..0.5 across a tile).
struct GridVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 1.0f;
    float nz = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(GridVertex) == 32, "grid vertices are 32 bytes");

// POSITION FLOAT3 at 0, NORMAL FLOAT3 at 12, TEXCOORD0 FLOAT2 at 24, then the end markers;
// built once on first use and kept until exit.
const VertexElementList& GetGridVertexDeclaration();

// The flat grid of a tile: countX x countZ vertices, x varying fastest and rows going toward
// +z, centred on offset at its height, normals up. Writes count vertices (countX x countZ).
void FillFlatVertices(GridVertex* vertices, unsigned countX, unsigned countZ, float width,
                      float depth, const Vector3& offset);

// Vertex v of row r and column c is r x countX + c.
class GridMesh : public DeviceEventListener {
public:
    // cells + 1 vertices each way; registered with the program's device listener registry
    // (brought up to date at once when a device exists), and withdrawn when destroyed.
    GridMesh(unsigned cellsX, unsigned cellsZ, float width, float depth, const Vector3& offset);
    ~GridMesh() override;
    GridMesh(const GridMesh&) = delete;
    GridMesh& operator=(const GridMesh&) = delete;

    // Creation and destruction do nothing; 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    // Makes the mesh (dynamic buffers, the grid declaration), its indices and the flat grid at
    // the stored offset; 0 also when the mesh cannot be made (the tile then stays without).
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    // Releases the mesh; 0.
    platform::HResult OnLostDevice() override;

    // Two triangles a cell, (a, a + countX, a + countX + 1) and (a, a + countX + 1, a + 1).
    platform::HResult FillIndices();
    // Stores offset and writes the flat grid of that size through a discarding lock; the
    // normal sums become (0, 1, 0). kFail without a mesh.
    platform::HResult FillFlatGrid(float width, float depth, const Vector3& offset);
    // FillFlatGrid with the stored size.
    platform::HResult ResetFlat(const Vector3& offset);
    // Adds every triangle's unnormalised face normal to its three vertices' sums (kept as they
    // were) and writes each vertex's normalised sum.
    platform::HResult ComputeNormals();
    platform::HResult SetVertexNormal(unsigned index, const Vector3& normal);
    // Writes normals of several vertices through one lock.
    platform::HResult SetVertexNormals(const unsigned* indices, const Vector3* normals,
                                       unsigned count);
    // The mesh's buffers as stream 0 and indices, one indexed triangle-list draw. The error of
    // a failing buffer query, else the draw's result; 0 without a mesh.
    platform::HResult Draw(platform::gfx::Device* device);

    // A lock of the whole vertex buffer; null without a mesh or when the lock fails. Every
    // successful lock is ended by UnlockVertices.
    GridVertex* LockVertices(uint32_t flags);
    void UnlockVertices();

    bool HasMesh() const { return mesh_ != nullptr; }
    platform::xfile::Mesh* GetMesh() const { return mesh_; }
    const Vector3& Offset() const { return offset_; }
    const std::vector<Vector3>& NormalSums() const { return normalSums_; }
    unsigned CountX() const { return countX_; }
    unsigned CountZ() const { return countZ_; }
    unsigned VertexCount() const { return vertexCount_; }
    unsigned IndexCount() const { return indexCount_; }
    float Width() const { return width_; }
    float Depth() const { return depth_; }

private:
    std::vector<Vector3> normalSums_;
    unsigned countX_ = 1;
    unsigned countZ_ = 1;
    float width_ = 0.0f;
    float depth_ = 0.0f;
    Vector3 offset_;
    platform::xfile::Mesh* mesh_ = nullptr;
    unsigned vertexCount_ = 0;
    unsigned indexCount_ = 0;
};
