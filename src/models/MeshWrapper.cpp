/*
 * Holds a mesh split into subsets and draws them one at a time. SetMesh takes the subsets from the
 * attribute table, while ConvertToIndexedSkin makes them from the bone combinations of a converted
 * mesh; both go through SetSubsets. The box, the subset centres and the device objects for drawing
 * are made on first use and kept, so code that replaces the mesh has to drop what was made from
 * the old one. The mesh and the device objects are reference counted and released here.
 */
#include "models/MeshWrapper.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/CoreObjects.h"
#include "platform/gfx/Device.h"
#include "services/math/Matrix4.h"

#include <algorithm>
#include <cstring>

using namespace platform::gfx;
namespace xf = platform::xfile;

// The centre is held by a unique pointer, so a copy gets its own Vector3 instead of sharing it.
MeshSubset::MeshSubset(const MeshSubset& other)
    : range(other.range), drawOrder(other.drawOrder), draw(other.draw), twoSided(other.twoSided),
      centre(other.centre ? std::make_unique<Vector3>(*other.centre) : nullptr) {}

// Copies through the copy constructor and then moves the result in, so the deep copy of the centre
// is written in one place only.
MeshSubset& MeshSubset::operator=(const MeshSubset& other) {
    if (this != &other) {
        MeshSubset copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MeshWrapper::~MeshWrapper() {
    ReleaseDeviceObjects();
    if (mesh_ != nullptr) {
        mesh_->Release();
    }
}

// The pointers are set back to null, which makes the call repeatable and tells DrawSubset to fetch
// the objects again.
void MeshWrapper::ReleaseDeviceObjects() {
    if (declaration_ != nullptr) {
        declaration_->Release();
        declaration_ = nullptr;
    }
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
    if (indexBuffer_ != nullptr) {
        indexBuffer_->Release();
        indexBuffer_ = nullptr;
    }
}

// The caller may overwrite the pointer through the reference, so the cached declaration and
// buffers go first; otherwise DrawSubset would still draw from the old mesh's buffers. Whoever
// overwrites it also takes over the reference count of the old mesh.
xf::Mesh*& MeshWrapper::MeshForReplacement() {
    ReleaseDeviceObjects();
    return mesh_;
}

platform::HResult MeshWrapper::SetMesh(xf::Mesh* mesh) {
    if (mesh == nullptr) {
        return platform::kInvalidArg;
    }
    uint32_t count = 0;
    // The first call, without an array, only asks for the number of ranges. A mesh with no ranges
    // counts as a failure, and the wrapper keeps its former mesh.
    platform::HResult result = mesh->GetAttributeTable(nullptr, &count);
    if (platform::Failed(result) || count == 0) {
        return platform::Failed(result) ? result : platform::kFail;
    }
    std::vector<xf::AttributeRange> ranges(count);
    result = mesh->GetAttributeTable(ranges.data(), &count);
    if (platform::Failed(result)) {
        return result;
    }
    ranges.resize(count);
    SetSubsets(mesh, ranges);
    return platform::kOk;
}

void MeshWrapper::SetSubsets(xf::Mesh* mesh, const std::vector<xf::AttributeRange>& ranges) {
    // The new mesh is referenced before the old one is released, so setting the same mesh again
    // does not destroy it.
    mesh->AddRef();
    if (mesh_ != nullptr) {
        mesh_->Release();
    }
    mesh_ = mesh;
    ReleaseDeviceObjects();
    subsets_.clear();
    // Clearing and resizing makes fresh subsets, so flags and centres of the former ones are gone;
    // SetTwoSided has to be called after this. Each subset starts with its own index as its draw
    // order.
    subsets_.resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        subsets_[i].range = ranges[i];
        subsets_[i].drawOrder = static_cast<int>(i);
    }
}

// Answers the byte offset of the position inside a vertex, or -1 when stream 0 has no three-float
// position. Callers must test for -1 before they use it as an unsigned offset.
int MeshWrapper::PositionOffsetOf(const xf::Mesh* mesh) {
    if (mesh == nullptr) {
        return -1;
    }
    VertexElement elements[kMaxVertexElements];
    mesh->GetDeclaration(elements);
    for (const VertexElement& e : elements) {
        if (IsDeclEnd(e)) {
            break;
        }
        if (e.stream == 0 && e.usage == DeclUsagePosition && e.usageIndex == 0 &&
            e.type == DeclFloat3) {
            return e.offset;
        }
    }
    return -1;
}

Vector3 MeshWrapper::PositionAt(const uint8_t* vertices, uint32_t stride, uint32_t offset,
                                uint32_t index) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    // The index is widened before the multiplication, so a large mesh does not overflow 32 bits,
    // and memcpy avoids reading floats through a possibly unaligned pointer.
    std::memcpy(xyz, vertices + static_cast<size_t>(index) * stride + offset, sizeof(xyz));
    return Vector3{xyz[0], xyz[1], xyz[2]};
}

// Answers three indices per face, always widened to 32 bits. An empty result stands for no mesh or
// a failed lock as well as for a mesh without faces.
std::vector<uint32_t> MeshWrapper::ReadIndices() const {
    std::vector<uint32_t> indices;
    if (mesh_ == nullptr) {
        return indices;
    }
    void* data = nullptr;
    if (platform::Failed(mesh_->LockIndexBuffer(LockReadOnly, &data)) || data == nullptr) {
        return indices;
    }
    const size_t count = static_cast<size_t>(mesh_->GetNumFaces()) * 3;
    indices.resize(count);
    // The option bit tells how the buffer is stored. A 32-bit buffer can be copied whole, while
    // 16-bit indices have to be converted one by one.
    if ((mesh_->GetOptions() & xf::Mesh32Bit) != 0) {
        std::memcpy(indices.data(), data, count * sizeof(uint32_t));
    } else {
        const auto* small = static_cast<const uint16_t*>(data);
        std::copy(small, small + count, indices.begin());
    }
    mesh_->UnlockIndexBuffer();
    return indices;
}

// Computed once and then kept, with only vertices that a face refers to counted, so stray vertices
// do not enlarge the box. The reference points into this wrapper and ends with it, or when
// ConvertToIndexedSkin drops the box.
const BoundingBox& MeshWrapper::GetBounds() {
    if (!bounds_) {
        bounds_ = std::make_unique<BoundingBox>();
        const int offset = PositionOffset();
        const std::vector<uint32_t> indices = ReadIndices();
        void* data = nullptr;
        // A non-empty index list also proves that mesh_ is not null, which the lock relies on.
        if (offset >= 0 && !indices.empty() &&
            platform::Succeeded(mesh_->LockVertexBuffer(LockReadOnly, &data)) && data != nullptr) {
            const uint32_t stride = mesh_->GetNumBytesPerVertex();
            for (uint32_t index : indices) {
                if (index < mesh_->GetNumVertices()) {
                    bounds_->Extend(PositionAt(static_cast<const uint8_t*>(data), stride,
                                               static_cast<uint32_t>(offset), index));
                }
            }
            mesh_->UnlockVertexBuffer();
        }
    }
    return *bounds_;
}

platform::HResult MeshWrapper::TransformVertices(const Matrix4& matrix) {
    const int position = PositionOffset();
    if (position < 0) {
        return platform::kFail;
    }
    // Stays -1 when the vertices carry no three-float normal; only the positions are moved then.
    int normal = -1;
    VertexElement elements[kMaxVertexElements];
    mesh_->GetDeclaration(elements);
    for (const VertexElement& e : elements) {
        if (IsDeclEnd(e)) {
            break;
        }
        if (e.stream == 0 && e.usage == DeclUsageNormal && e.usageIndex == 0 &&
            e.type == DeclFloat3) {
            normal = e.offset;
        }
    }
    void* data = nullptr;
    const platform::HResult locked = mesh_->LockVertexBuffer(0, &data);
    if (platform::Failed(locked)) {
        return locked;
    }
    auto* bytes = static_cast<uint8_t*>(data);
    const uint32_t stride = mesh_->GetNumBytesPerVertex();
    for (uint32_t i = 0; i < mesh_->GetNumVertices(); ++i) {
        uint8_t* vertex = bytes + static_cast<size_t>(i) * stride;
        float v[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(v, vertex + position, sizeof(v));
        Vector3 p{v[0], v[1], v[2]};
        TransformPointInPlace(p, matrix);
        const float out[3] = {p.x, p.y, p.z};
        std::memcpy(vertex + position, out, sizeof(out));
        if (normal >= 0) {
            std::memcpy(v, vertex + normal, sizeof(v));
            const Matrix4& t = matrix;
            // Only the upper 3 x 3 part is used: a normal is a direction, so the translation row
            // must not shift it.
            const float n[3] = {v[0] * t._11 + v[1] * t._21 + v[2] * t._31,
                                v[0] * t._12 + v[1] * t._22 + v[2] * t._32,
                                v[0] * t._13 + v[1] * t._23 + v[2] * t._33};
            std::memcpy(vertex + normal, n, sizeof(n));
        }
    }
    mesh_->UnlockVertexBuffer();
    return platform::kOk;
}

platform::HResult MeshWrapper::DrawSubset(size_t index, Device* device) {
    if (mesh_ == nullptr || device == nullptr || index >= subsets_.size()) {
        return platform::kFail;
    }
    // The declaration stands for all three cached objects: while it is null, none of them has been
    // fetched. If creating it fails, the next call tries again.
    if (declaration_ == nullptr) {
        VertexElement elements[kMaxVertexElements];
        mesh_->GetDeclaration(elements);
        const platform::HResult made = device->CreateVertexDeclaration(elements, &declaration_);
        if (platform::Failed(made)) {
            return made;
        }
        // The two getters hand out references that the wrapper owns until ReleaseDeviceObjects.
        mesh_->GetVertexBuffer(&vertexBuffer_);
        mesh_->GetIndexBuffer(&indexBuffer_);
    }
    device->SetStreamSource(0, vertexBuffer_, 0, mesh_->GetNumBytesPerVertex());
    device->SetIndices(indexBuffer_);
    device->SetVertexDeclaration(declaration_);
    const MeshSubset& subset = subsets_[index];
    const xf::AttributeRange& r = subset.range;
    const auto draw = [&] {
        // The range counts faces, but the device wants the first index, three per face: faceStart
        // 10 begins at index 30.
        return device->DrawIndexedPrimitive(PtTriangleList, 0, r.vertexStart, r.vertexCount,
                                            3 * r.faceStart, r.faceCount);
    };
    if (!subset.twoSided) {
        return draw();
    }
    // The subset is drawn twice with opposite culling: first the faces that normal culling would
    // hide, then the front faces, so that front faces blend over the back ones. The caller's cull
    // mode is read beforehand and put back afterwards; CullCcw is the starting value in case the
    // device does not fill it in.
    uint32_t cull = CullCcw;
    device->GetRenderState(RsCullMode, &cull);
    device->SetRenderState(RsCullMode, CullCw);
    platform::HResult result = draw();
    device->SetRenderState(RsCullMode, CullCcw);
    const platform::HResult second = draw();
    device->SetRenderState(RsCullMode, cull);
    // Both draws have run by now; the first one's failure takes precedence.
    return platform::Failed(result) ? result : second;
}

void MeshWrapper::SetTwoSided(bool twoSided) {
    for (MeshSubset& subset : subsets_) {
        subset.twoSided = twoSided;
    }
}

// The average position of the distinct vertices a subset uses, kept after the first success. Null
// for an index past the end, for a subset without faces, or when the vertices cannot be read; such
// a failure is not kept, so a later call tries again. The pointer is good until the subsets are
// rebuilt.
const Vector3* MeshWrapper::GetSubsetCentre(size_t index) {
    if (index >= subsets_.size()) {
        return nullptr;
    }
    MeshSubset& subset = subsets_[index];
    if (!subset.centre && subset.range.faceCount > 0) {
        const std::vector<uint32_t> all = ReadIndices();
        // Turns the face range into an index range: faceStart 4 with faceCount 2 covers indices 12
        // up to but not including 18.
        const size_t first = static_cast<size_t>(subset.range.faceStart) * 3;
        const size_t last = first + static_cast<size_t>(subset.range.faceCount) * 3;
        // Also catches the empty list that ReadIndices gives on failure.
        if (last > all.size()) {
            return nullptr;
        }
        std::vector<uint32_t> used(all.begin() + static_cast<long>(first),
                                   all.begin() + static_cast<long>(last));
        // Vertices shared by several faces must count once. A quad with the indices 0 1 2 0 2 3
        // would otherwise weigh vertices 0 and 2 double; after sorting and unique, 0 1 2 3 remain.
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        const int offset = PositionOffset();
        void* data = nullptr;
        if (offset < 0 || platform::Failed(mesh_->LockVertexBuffer(LockReadOnly, &data))) {
            return nullptr;
        }
        Vector3 sum{0.0f, 0.0f, 0.0f};
        size_t counted = 0;
        for (uint32_t i : used) {
            if (i < mesh_->GetNumVertices()) {
                const Vector3 p =
                    PositionAt(static_cast<const uint8_t*>(data), mesh_->GetNumBytesPerVertex(),
                               static_cast<uint32_t>(offset), i);
                sum.x += p.x;
                sum.y += p.y;
                sum.z += p.z;
                ++counted;
            }
        }
        mesh_->UnlockVertexBuffer();
        if (counted == 0) {
            return nullptr;
        }
        const float n = static_cast<float>(counted);
        subset.centre = std::make_unique<Vector3>(Vector3{sum.x / n, sum.y / n, sum.z / n});
    }
    return subset.centre.get();
}

// The copy has its own mesh, subsets and box. The device objects are left null, because they
// belong to this wrapper's mesh; the copy fetches its own at its first DrawSubset.
std::unique_ptr<MeshWrapper> MeshWrapper::Clone() const {
    if (mesh_ == nullptr) {
        return nullptr;
    }
    VertexElement elements[kMaxVertexElements];
    mesh_->GetDeclaration(elements);
    xf::Mesh* mesh = nullptr;
    if (platform::Failed(mesh_->CloneMesh(mesh_->GetOptions(), elements, nullptr, &mesh)) ||
        mesh == nullptr) {
        return nullptr;
    }
    auto clone = std::make_unique<MeshWrapper>();
    // CloneMesh hands over a reference, so the pointer is stored without AddRef and the new
    // wrapper's destructor releases it.
    clone->mesh_ = mesh;
    clone->subsets_ = subsets_;
    if (bounds_) {
        clone->bounds_ = std::make_unique<BoundingBox>(*bounds_);
    }
    return clone;
}

// Changes only how the declaration labels the blend indices, to four unsigned bytes; the vertex
// data stays as it is.
platform::HResult MeshWrapper::FixBlendIndices(xf::Mesh* mesh) {
    VertexElement elements[kMaxVertexElements];
    platform::HResult result = mesh->GetDeclaration(elements);
    if (platform::Failed(result)) {
        return result;
    }
    for (VertexElement& e : elements) {
        if (IsDeclEnd(e)) {
            break;
        }
        if (e.usage == DeclUsageBlendIndices && e.usageIndex == 0) {
            e.type = DeclUByte4;
        }
    }
    return mesh->UpdateSemantics(elements);
}

// Makes a mesh whose vertices index a small bone palette, puts it into this wrapper and answers
// the matching skin. On a failed conversion the result is null and the wrapper keeps its mesh and
// subsets. Without a source the wrapper's own mesh is converted.
std::unique_ptr<MeshSkin> MeshWrapper::ConvertToIndexedSkin(xf::SkinInfo* skin, xf::Mesh* source,
                                                            const uint32_t* adjacency) {
    if (source == nullptr) {
        source = mesh_;
    }
    if (source == nullptr || skin == nullptr || skin->GetNumBones() == 0) {
        return nullptr;
    }
    const uint32_t palette = std::min(skin->GetNumBones(), MeshSkin::kPaletteSize);
    uint32_t influences = 0;
    uint32_t count = 0;
    xf::DataBuffer* table = nullptr;
    xf::Mesh* converted = nullptr;
    if (platform::Failed(skin->ConvertToIndexedBlendedMesh(source, 0, palette, adjacency, nullptr,
                                                           nullptr, nullptr, &influences, &count,
                                                           &table, &converted)) ||
        converted == nullptr) {
        if (table != nullptr) {
            table->Release();
        }
        return nullptr;
    }
    FixBlendIndices(converted);
    std::vector<xf::AttributeRange> ranges(count);
    const auto* combinations = static_cast<const xf::BoneCombination*>(table->GetBufferPointer());
    // Subset i is made from combination i, so a subset's index can serve as its combination number
    // when MeshNode asks for a palette. Reordering the subsets themselves would break this;
    // drawOrder exists for changing the order.
    for (uint32_t i = 0; i < count; ++i) {
        ranges[i] = xf::AttributeRange{combinations[i].attribId, combinations[i].faceStart,
                                       combinations[i].faceCount, combinations[i].vertexStart,
                                       combinations[i].vertexCount};
    }
    // SetSubsets takes its own reference, after which the one from the conversion is given back.
    // When the source was the wrapper's own mesh, this is also where the old mesh is released,
    // after the conversion has finished reading it.
    SetSubsets(converted, ranges);
    converted->Release();
    // The kept box came from the former mesh, so the next GetBounds computes it anew.
    bounds_.reset();
    auto result = std::make_unique<MeshSkin>();
    result->SetSkinInfo(skin, influences, table, count);
    // The skin has taken its own reference to the table by now, so this one can go.
    table->Release();
    return result;
}
