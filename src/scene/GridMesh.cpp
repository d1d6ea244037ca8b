/*
 * Builds a tile's flat vertex grid and index list and keeps them in a mesh that comes and goes
 * with the device. A reset makes the mesh, then fills indices and vertices from the stored size
 * and offset; a loss releases it, and a null mesh_ tells the other methods that there is nothing
 * to work on. ComputeNormals reads the positions back from the buffer, so it also follows changes
 * made through LockVertices. Its sums live in normalSums_, which a flat fill sets back to straight
 * up.
 */
#include "scene/GridMesh.h"

#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "services/core/ScopeGuard.h"
#include "services/device/DeviceListenerRegistry.h"

using namespace platform::gfx;
using platform::HResult;
using platform::xfile::Mesh;

namespace {

// A plain function, so that a scope guard can hold it together with the mesh and end the lock on
// every return path.
void UnlockMeshIndices(Mesh* mesh) {
    mesh->UnlockIndexBuffer();
}

void UnlockMeshVertices(Mesh* mesh) {
    mesh->UnlockVertexBuffer();
}

// Position of column or row i of count across size, from -size / 2; a single line lies there.
float GridLine(unsigned i, unsigned count, float size) {
    // The early return also keeps a single line from dividing by count - 1 = 0 below.
    if (count < 2) {
        return -size / 2.0f;
    }
    // With count 5 and size 8 the lines lie 2 apart: i = 0 gives -4, i = 1 gives -2 and i = 4
    // gives 4.
    return -size / 2.0f + static_cast<float>(i) * size / static_cast<float>(count - 1);
}

} // namespace

const VertexElementList& GetGridVertexDeclaration() {
    static const VertexElementList declaration = [] {
        VertexElementList list = MakeVertexElementList();
        // The elements must follow the field order of GridVertex.
        AppendVertexElement(list, {0, 0, DeclFloat3, DeclMethodDefault, DeclUsagePosition, 0});
        AppendVertexElement(list, {0, 0, DeclFloat3, DeclMethodDefault, DeclUsageNormal, 0});
        AppendVertexElement(list, {0, 0, DeclFloat2, DeclMethodDefault, DeclUsageTexCoord, 0});
        return list;
    }();
    return declaration;
}

void FillFlatVertices(GridVertex* vertices, unsigned countX, unsigned countZ, float width,
                      float depth, const Vector3& offset) {
    for (unsigned r = 0; r < countZ; ++r) {
        const float z = GridLine(r, countZ, depth);
        for (unsigned c = 0; c < countX; ++c) {
            const float x = GridLine(c, countX, width);
            GridVertex& vertex = vertices[r * countX + c];
            vertex.x = x + offset.x;
            vertex.y = offset.y;
            vertex.z = z + offset.z;
            vertex.nx = 0.0f;
            vertex.ny = 1.0f;
            vertex.nz = 0.0f;
            // Taken from x and z before the offset is added, so the coordinates do not depend on
            // where the tile lies: width 10 with 3 columns gives u = -0.5, 0 and 0.5.
            vertex.u = x / width;
            vertex.v = z / depth;
        }
    }
}

GridMesh::GridMesh(unsigned cellsX, unsigned cellsZ, float width, float depth,
                   const Vector3& offset)
    : countX_(cellsX + 1), countZ_(cellsZ + 1), width_(width), depth_(depth), offset_(offset),
      vertexCount_((cellsX + 1) * (cellsZ + 1)), indexCount_(cellsX * cellsZ * 6) {
    // Registering can call OnResetDevice at once, which reads the counts, size and offset, so it
    // comes after they are all set.
    DeviceListenerRegistry::Instance().Register(this);
}

GridMesh::~GridMesh() {
    // Withdrawn first, so that the registry no longer holds this tile when its mesh goes.
    DeviceListenerRegistry::Withdraw(this);
    OnLostDevice();
}

HResult GridMesh::OnCreateDevice(Device* device) {
    return ReturnZero();
}

HResult GridMesh::OnDestroyDevice() {
    return ReturnZero();
}

HResult GridMesh::OnResetDevice(Device* device, const SurfaceDesc* backBuffer) {
    // A reset may come without a loss before it; the old mesh must be released before mesh_ is
    // overwritten.
    OnLostDevice();
    // Two triangles a cell: 2 x 3 cells give 12 faces, which agrees with indexCount_ / 3 = 36 / 3.
    const unsigned faces = (countX_ - 1) * (countZ_ - 1) * 2;
    if (platform::Failed(
            platform::xfile::CreateMesh(faces, vertexCount_, platform::xfile::MeshDynamic,
                                        GetGridVertexDeclaration().data(), device, &mesh_))) {
        mesh_ = nullptr;
        return platform::kOk;
    }
    FillIndices();
    FillFlatGrid(width_, depth_, offset_);
    return platform::kOk;
}

HResult GridMesh::OnLostDevice() {
    if (mesh_ != nullptr) {
        mesh_->Release();
        mesh_ = nullptr;
    }
    return ReturnZero();
}

HResult GridMesh::FillIndices() {
    if (mesh_ == nullptr) {
        return platform::kFail;
    }
    void* data = nullptr;
    const HResult locked = mesh_->LockIndexBuffer(0, &data);
    if (platform::Failed(locked)) {
        return locked;
    }
    const ScopeGuard<Mesh> unlock = MakeScopeGuard(mesh_, &UnlockMeshIndices);
    auto* index = static_cast<uint16_t*>(data);
    // The last row and column start no cell, and adding 1 on the left avoids an unsigned wrap when
    // a count is 0.
    for (unsigned r = 0; r + 1 < countZ_; ++r) {
        for (unsigned c = 0; c + 1 < countX_; ++c) {
            // With 3 columns, row 0 and column 1 give a = 1 and the triangles (1, 4, 5) and (1, 5,
            // 2). Indices are 16 bits wide, so vertex numbers must stay within 65535.
            const auto a = static_cast<uint16_t>(r * countX_ + c);
            const auto x = static_cast<uint16_t>(countX_);
            *index++ = a;
            *index++ = static_cast<uint16_t>(a + x);
            *index++ = static_cast<uint16_t>(a + x + 1);
            *index++ = a;
            *index++ = static_cast<uint16_t>(a + x + 1);
            *index++ = static_cast<uint16_t>(a + 1);
        }
    }
    return platform::kOk;
}

HResult GridMesh::FillFlatGrid(float width, float depth, const Vector3& offset) {
    // Stored before the lock, so that even when the fill fails the next reset builds the tile at
    // the new offset. Width and depth are not stored: a reset goes back to width_ and depth_.
    offset_ = offset;
    // Discarding the old contents is fine here because every field of every vertex is written
    // again.
    GridVertex* vertices = LockVertices(LockDiscard);
    if (vertices == nullptr) {
        return platform::kFail;
    }
    FillFlatVertices(vertices, countX_, countZ_, width, depth, offset);
    UnlockVertices();
    normalSums_.assign(vertexCount_, Vector3{0.0f, 1.0f, 0.0f});
    return platform::kOk;
}

HResult GridMesh::ResetFlat(const Vector3& offset) {
    return FillFlatGrid(width_, depth_, offset);
}

HResult GridMesh::ComputeNormals() {
    // Makes one sum per vertex before any early return; entries already there keep their values
    // and new ones start at zero.
    normalSums_.resize(vertexCount_, Vector3{});
    if (mesh_ == nullptr) {
        return platform::kFail;
    }
    void* indexData = nullptr;
    const HResult indicesLocked = mesh_->LockIndexBuffer(0, &indexData);
    if (platform::Failed(indicesLocked)) {
        return indicesLocked;
    }
    const ScopeGuard<Mesh> unlockIndices = MakeScopeGuard(mesh_, &UnlockMeshIndices);
    // No discard flag, because the positions are read back from this buffer.
    GridVertex* vertices = LockVertices(0);
    if (vertices == nullptr) {
        return platform::kFail;
    }
    // If the vertex lock fails, the first guard still ends the index lock; on success the vertices
    // are unlocked first, then the indices.
    const ScopeGuard<Mesh> unlockVertices = MakeScopeGuard(mesh_, &UnlockMeshVertices);
    const auto* indices = static_cast<const uint16_t*>(indexData);
    auto position = [vertices](unsigned i) {
        return Vector3{vertices[i].x, vertices[i].y, vertices[i].z};
    };
    for (unsigned t = 0; t + 2 < indexCount_; t += 3) {
        const unsigned i0 = indices[t];
        const unsigned i1 = indices[t + 1];
        const unsigned i2 = indices[t + 2];
        const Vector3 p0 = position(i0);
        // The cross product is as long as twice the triangle's area, so larger triangles weigh
        // more in the sum. For a flat cell of dx by dz, the winding from FillIndices gives (0, dx
        // x dz, 0), which points up.
        const Vector3 n = Cross(position(i1) - p0, position(i2) - p0);
        normalSums_[i0] += n;
        normalSums_[i1] += n;
        normalSums_[i2] += n;
    }
    for (unsigned i = 0; i < vertexCount_; ++i) {
        Vector3 n;
        normalSums_[i].Normalized(n);
        vertices[i].nx = n.x;
        vertices[i].ny = n.y;
        vertices[i].nz = n.z;
    }
    return platform::kOk;
}

HResult GridMesh::SetVertexNormal(unsigned index, const Vector3& normal) {
    return SetVertexNormals(&index, &normal, 1);
}

HResult GridMesh::SetVertexNormals(const unsigned* indices, const Vector3* normals,
                                   unsigned count) {
    // Flags 0 keep the positions and the normals that are not named in indices.
    GridVertex* vertices = LockVertices(0);
    if (vertices == nullptr) {
        return platform::kFail;
    }
    for (unsigned i = 0; i < count; ++i) {
        // An index out of range is skipped and the call still succeeds. The sums are not changed,
        // so a later ComputeNormals overwrites normals set here.
        if (indices[i] < vertexCount_) {
            GridVertex& vertex = vertices[indices[i]];
            vertex.nx = normals[i].x;
            vertex.ny = normals[i].y;
            vertex.nz = normals[i].z;
        }
    }
    UnlockVertices();
    return platform::kOk;
}

HResult GridMesh::Draw(Device* device) {
    if (mesh_ == nullptr) {
        return platform::kOk;
    }
    VertexBuffer* vertexBuffer = nullptr;
    const HResult gotVertices = mesh_->GetVertexBuffer(&vertexBuffer);
    if (platform::Failed(gotVertices)) {
        return gotVertices;
    }
    IndexBuffer* indexBuffer = nullptr;
    const HResult gotIndices = mesh_->GetIndexBuffer(&indexBuffer);
    if (platform::Failed(gotIndices)) {
        // The first query already gave a reference, which must be returned on this path too.
        vertexBuffer->Release();
        return gotIndices;
    }
    device->SetStreamSource(0, vertexBuffer, 0, mesh_->GetNumBytesPerVertex());
    device->SetIndices(indexBuffer);
    // The references from the two queries are given back once the buffers are bound, so a draw
    // leaves none behind.
    vertexBuffer->Release();
    indexBuffer->Release();
    // A tile of 2 x 2 cells draws 9 vertices and 24 / 3 = 8 triangles.
    return device->DrawIndexedPrimitive(PtTriangleList, 0, 0, vertexCount_, 0, indexCount_ / 3);
}

GridVertex* GridMesh::LockVertices(uint32_t flags) {
    if (mesh_ == nullptr) {
        return nullptr;
    }
    void* data = nullptr;
    if (platform::Failed(mesh_->LockVertexBuffer(flags, &data))) {
        return nullptr;
    }
    return static_cast<GridVertex*>(data);
}

void GridMesh::UnlockVertices() {
    if (mesh_ != nullptr) {
        mesh_->UnlockVertexBuffer();
    }
}
