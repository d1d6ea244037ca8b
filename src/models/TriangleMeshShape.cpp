/*
 * Builds a box tree over triangles and answers bounds and overlap queries through its root.
 * MeshCollisionShape copies a mesh's positions and indices, makes triangles that read those
 * copies, and hands them to BuildTree. A null root stands for an empty shape, and every query
 * checks for it first.
 */
#include "models/TriangleMeshShape.h"

#include "models/CollisionQuery.h"
#include "platform/xfile/Mesh.h"
#include "services/math/Matrix4.h"

#include <cstring>
#include <utility>

namespace xf = platform::xfile;

CentredBox TriangleMeshShape::GetBounds(const Matrix4* matrix) const {
    if (root_ == nullptr) {
        return CentredBox();
    }
    return matrix != nullptr ? BoxBoundsUnderMatrix(root_->Box(), *matrix) : root_->Box();
}

bool TriangleMeshShape::Intersect(const CollisionShape& other, CollisionQuery& query) const {
    if (root_ == nullptr) {
        return false;
    }
    if (other.GetKind() == TriangleMesh) {
        const AabbTreeNode* otherRoot = static_cast<const TriangleMeshShape&>(other).Root();
        return otherRoot != nullptr && root_->QueryNode(*otherRoot, query);
    }
    // Every kind other than TriangleMesh is cast to ConvexShape without a check, so a new kind of
    // shape must derive from it or get its own branch above.
    const auto& convex = static_cast<const ConvexShape&>(other);
    return root_->QueryBox(convex, other.GetBounds(&query.Relative()), query);
}

void TriangleMeshShape::BuildTree(std::vector<std::unique_ptr<TriangleShape>> triangles) {
    if (!leaves_.empty()) {
        return;
    }
    const size_t count = triangles.size();
    // Sized once and not grown afterwards: root_ and the node list below point straight into this
    // vector, and a reallocation would leave them dangling.
    leaves_ = std::vector<AabbTreeLeaf>(count);
    for (size_t i = 0; i < count; ++i) {
        leaves_[i].SetTriangle(std::move(triangles[i]));
        // The leaf needs its box now; with a single triangle it is the root, and GetBounds returns
        // that box directly.
        leaves_[i].Refit();
    }
    if (count == 0) {
        return;
    }
    if (count < 2) {
        root_ = &leaves_[0];
        return;
    }
    // A binary tree over n leaves has n - 1 inner nodes, so 5 triangles take 4 branches.
    branches_ = std::vector<AabbTreeBranch>(count - 1);
    std::vector<AabbTreeNode*> nodes(count);
    for (size_t i = 0; i < count; ++i) {
        nodes[i] = &leaves_[i];
    }
    AabbTreeBranch* cursor = &branches_[1];
    BuildAabbTree(branches_[0], count, nodes.data(), cursor);
    root_ = &branches_[0];
}

MeshCollisionShape::MeshCollisionShape(xf::Mesh* mesh) {
    // ReadMesh can fail after filling one or both arrays, so they are cleared to leave no
    // half-read mesh behind.
    if (mesh == nullptr || !ReadMesh(mesh)) {
        positions_.clear();
        indices_.clear();
        return;
    }
    std::vector<std::unique_ptr<TriangleShape>> triangles;
    triangles.reserve(indices_.size() / 3);
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        // Each triangle is given the address of the positions, so positions_ may be changed in
        // place but not resized once the tree is built.
        triangles.push_back(std::make_unique<TriangleShape>(
            positions_.data(), static_cast<uint32_t>(sizeof(Vector3)), indices_[i], indices_[i + 1],
            indices_[i + 2]));
    }
    BuildTree(std::move(triangles));
}

bool MeshCollisionShape::ReadMesh(xf::Mesh* mesh) {
    platform::gfx::IndexBuffer* indexBuffer = nullptr;
    if (platform::Failed(mesh->GetIndexBuffer(&indexBuffer))) {
        return false;
    }
    platform::gfx::IndexBufferDesc desc;
    indexBuffer->GetDesc(&desc);
    indexBuffer->Release();
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    const uint32_t vertexCount = mesh->GetNumVertices();
    // A stride below the size of a Vector3 would make the copy of the last vertex read past the
    // buffer.
    if (desc.format != platform::gfx::FmtIndex16 || stride < sizeof(Vector3)) {
        return false;
    }

    void* data = nullptr;
    if (platform::Failed(mesh->LockVertexBuffer(platform::gfx::LockReadOnly, &data))) {
        return false;
    }
    positions_.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // The position is taken from the first bytes of each vertex: with a stride of 32, vertex 3
        // is read from byte 96.
        std::memcpy(&positions_[i], static_cast<const uint8_t*>(data) + size_t{i} * stride,
                    sizeof(Vector3));
    }
    mesh->UnlockVertexBuffer();

    if (platform::Failed(mesh->LockIndexBuffer(platform::gfx::LockReadOnly, &data))) {
        return false;
    }
    indices_.resize(size_t{mesh->GetNumFaces()} * 3);
    std::memcpy(indices_.data(), data, indices_.size() * sizeof(uint16_t));
    mesh->UnlockIndexBuffer();
    for (uint16_t index : indices_) {
        // With 4 vertices the highest valid index is 3; a 4 rejects the whole mesh, since a
        // triangle would read beyond positions_.
        if (index >= vertexCount) {
            return false;
        }
    }
    return true;
}
