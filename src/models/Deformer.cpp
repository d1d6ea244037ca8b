/*
 * Ties rest positions to mesh vertices and writes them back through a scoped lock on the vertex
 * buffer. MatchVertices pairs positions with the vertices of a face sort, SelectVertices turns the
 * pairs into records, and SpanOf finds the index range that WriteRest then locks. LockedPositions
 * locks in its constructor and releases in its destructor, so callers check that the lock
 * succeeded before reading or writing.
 */
#include "models/Deformer.h"

#include "models/FaceSort.h"
#include "models/MeshNode.h"
#include "platform/gfx/Constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xf = platform::xfile;

void VertexSpan::Extend(uint32_t index) {
    if (empty) {
        first = last = index;
        empty = false;
        return;
    }
    first = std::min(first, index);
    last = std::max(last, index);
}

LockedPositions::LockedPositions(xf::Mesh* mesh, const VertexSpan& span, bool readOnly) {
    if (!span.empty) {
        // The span includes its last index while Lock takes an exclusive end: indices 4 to 9
        // become 4 and 10, six vertices.
        Lock(mesh, span.first, span.last + 1, readOnly);
    }
}

LockedPositions::LockedPositions(xf::Mesh* mesh, bool readOnly) {
    if (mesh != nullptr) {
        Lock(mesh, 0, mesh->GetNumVertices(), readOnly);
    }
}

// On any early return data_ stays unset, which the destructor relies on to decide whether to
// unlock.
void LockedPositions::Lock(xf::Mesh* mesh, uint32_t first, uint32_t end, bool readOnly) {
    if (mesh == nullptr || first >= end || end > mesh->GetNumVertices()) {
        return;
    }
    const int offset = MeshWrapper::PositionOffsetOf(mesh);
    if (offset < 0 || platform::Failed(mesh->GetVertexBuffer(&buffer_)) || buffer_ == nullptr) {
        return;
    }
    stride_ = mesh->GetNumBytesPerVertex();
    offset_ = static_cast<uint32_t>(offset);
    void* data = nullptr;
    const uint32_t flags = readOnly ? static_cast<uint32_t>(platform::gfx::LockReadOnly) : 0u;
    // Only the requested vertices are locked, so data points at vertex first, not at vertex 0.
    if (platform::Failed(buffer_->Lock(first * stride_, (end - first) * stride_, &data, flags))) {
        return;
    }
    data_ = static_cast<uint8_t*>(data);
    first_ = first;
    end_ = end;
}

LockedPositions::~LockedPositions() {
    if (buffer_ != nullptr) {
        if (data_ != nullptr) {
            buffer_->Unlock();
        }
        // The reference from GetVertexBuffer is given back even when the lock itself failed.
        buffer_->Release();
    }
}

Vector3 LockedPositions::Get(uint32_t index) const {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    // Indices are mesh-wide, so first_ is subtracted: with first_ 10 and stride 32, vertex 12
    // starts at byte 64. There is no range check; the index must lie in the locked range. The copy
    // by memcpy asks no alignment of the vertex layout.
    std::memcpy(xyz, data_ + static_cast<size_t>(index - first_) * stride_ + offset_, sizeof(xyz));
    return Vector3{xyz[0], xyz[1], xyz[2]};
}

void LockedPositions::Set(uint32_t index, const Vector3& position) {
    const float xyz[3] = {position.x, position.y, position.z};
    std::memcpy(data_ + static_cast<size_t>(index - first_) * stride_ + offset_, xyz, sizeof(xyz));
}

std::vector<Deformer::Match> Deformer::MatchVertices(const std::vector<Vector3>& positions,
                                                     MeshNode& node, const FaceSort& faceSort,
                                                     float tolerance) {
    std::vector<Match> records;
    const SharedHandle<MeshWrapper>& wrapper = node.Wrapper();
    if (!wrapper) {
        return records;
    }
    const LockedPositions mesh(wrapper->GetMesh(), true);
    if (!mesh.Locked()) {
        return records;
    }
    const std::vector<uint16_t>& candidates = *faceSort.Indices();
    // at and usable run in parallel: at[i] is the position of vertex usable[i], read once rather
    // than for each position.
    std::vector<Vector3> at;
    std::vector<uint16_t> usable;
    for (uint16_t v : candidates) {
        if (mesh.Holds(v)) {
            usable.push_back(v);
            at.push_back(mesh.Get(v));
        }
    }
    for (size_t k = 0; k < positions.size(); ++k) {
        const Vector3& p = positions[k];
        for (size_t i = 0; i < usable.size(); ++i) {
            const Vector3& q = at[i];
            // The tolerance applies per axis and includes its limit, so it is a cube, not a
            // sphere. No match ends the search: a position can take several vertices, and a vertex
            // can answer several positions.
            if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance &&
                std::fabs(q.z - p.z) <= tolerance) {
                records.push_back({k, usable[i]});
            }
        }
    }
    return records;
}

std::vector<DeformedVertex> Deformer::SelectVertices(const std::vector<Vector3>& positions,
                                                     MeshNode& node, const FaceSort& faceSort,
                                                     float tolerance) {
    std::vector<DeformedVertex> records;
    for (const Match& match : MatchVertices(positions, node, faceSort, tolerance)) {
        // The rest value is the position asked for, not the vertex's own, so WriteRest can shift a
        // vertex by up to the tolerance on each axis.
        records.push_back({match.vertex, positions[match.position]});
    }
    return records;
}

VertexSpan Deformer::SpanOf(const std::vector<DeformedVertex>& records) {
    VertexSpan span;
    for (const DeformedVertex& r : records) {
        span.Extend(r.index);
    }
    return span;
}

BoundingBox Deformer::RestBox(const std::vector<DeformedVertex>& records) {
    BoundingBox box;
    for (const DeformedVertex& r : records) {
        box.Extend(r.rest);
    }
    // Without records the box collapses to a point at the origin, so callers don't receive the
    // empty box's limits.
    if (box.IsEmpty()) {
        box.min = box.max = Vector3{};
    }
    return box;
}

bool Deformer::WriteRest(xf::Mesh* mesh, const std::vector<DeformedVertex>& records,
                         const VertexSpan& span) {
    if (span.empty) {
        // Nothing to write counts as success; false means that the lock failed and no vertex
        // changed.
        return true;
    }
    LockedPositions vertices(mesh, span, false);
    if (!vertices.Locked()) {
        return false;
    }
    for (const DeformedVertex& r : records) {
        // The span must cover every record's index, as SpanOf of the same records does. When two
        // records share a vertex, the later one wins.
        vertices.Set(r.index, r.rest);
    }
    return true;
}
