/*
 * Keeps an indexed triangle list in one vertex and one index buffer of the device, with the face
 * attribute ids and the subset table in ordinary memory. CreateMesh fills in the layout and makes
 * both buffers; the face count then stays fixed, while the vertex count can change. Cloning and
 * optimising share one path: ReadArrays copies the content out with 32-bit indices, the work is
 * done on plain arrays, and WriteArrays checks the result and puts it back. WriteArrays leaves the
 * table alone, so OptimizeInplace and CloneMesh set it themselves afterwards. DrawSubset follows
 * the table when there is one and otherwise scans the attribute ids for runs.
 */
#include "platform/xfile/Mesh.h"

#include "platform/gfx/CoreObjects.h"
#include "platform/xfile/MeshTopology.h"
#include "platform/xfile/VertexCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::xfile {

namespace gfx = platform::gfx;

namespace {

// With at most 65 535 vertices the highest index is 65 534, so the 16-bit value 0xFFFF never names
// a vertex.
constexpr uint32_t kMax16BitVertices = 65535;

// Carries the creation arguments from PlaceFor to the two buffer makers; the defaults are those of
// a mesh made with no options.
struct BufferPlace {
    gfx::Pool pool = gfx::PoolDefault;
    uint32_t usage = 0;
};

// The pool and usage of one buffer from the options' bits for it.
BufferPlace PlaceFor(uint32_t options, bool vertices) {
    // Vertex and index buffers have separate bits, so one mesh can place them differently. A
    // combined option such as MeshManaged (0x220) holds both bits (0x020 and 0x200) and is seen by
    // both calls.
    const uint32_t systemMem = vertices ? MeshVbSystemMem : MeshIbSystemMem;
    const uint32_t managed = vertices ? MeshVbManaged : MeshIbManaged;
    const uint32_t writeOnly = vertices ? MeshVbWriteOnly : MeshIbWriteOnly;
    const uint32_t dynamic = vertices ? MeshVbDynamic : MeshIbDynamic;
    const uint32_t software = vertices ? MeshVbSoftwareProcessing : MeshIbSoftwareProcessing;
    BufferPlace place;
    // One pool has to be chosen even if several bits are set: system memory wins over managed, so
    // options 0x110 | 0x220 give PoolSystemMem.
    place.pool = (options & systemMem) != 0 ? gfx::PoolSystemMem
                 : (options & managed) != 0 ? gfx::PoolManaged
                                            : gfx::PoolDefault;
    // Unlike the pool, the usages add up. The last two bits have no vertex or index variant, so
    // they apply to both buffers.
    place.usage = ((options & writeOnly) != 0 ? gfx::UsageWriteOnly : 0u) |
                  ((options & dynamic) != 0 ? gfx::UsageDynamic : 0u) |
                  ((options & software) != 0 ? gfx::UsageSoftwareProcessing : 0u) |
                  ((options & MeshDoNotClip) != 0 ? gfx::UsageDoNotClip : 0u) |
                  ((options & MeshPoints) != 0 ? gfx::UsagePoints : 0u);
    return place;
}

uint32_t IndexSize(uint32_t options) {
    return (options & Mesh32Bit) != 0 ? 4u : 2u;
}

// The elements of a declaration a mesh can hold: one stream (0) ending in time, with a size.
bool UsableDeclaration(const gfx::VertexElement* declaration,
                       std::vector<gfx::VertexElement>* elements) {
    *elements = DeclarationElements(declaration);
    if (elements->empty()) {
        return false;
    }
    for (const gfx::VertexElement& e : *elements) {
        // DrawSubset binds a single vertex buffer to stream 0, so an element of another stream
        // would have no data behind it. A type of size 0 stores nothing a vertex could hold.
        if (e.stream != 0 || gfx::DeclTypeSize(e.type) == 0) {
            return false;
        }
    }
    return true;
}

// Overwrites a vertex or index buffer from its start. The caller must make sure that size bytes
// fit, since the buffer's length is not looked at here.
template <class Buffer> HResult Copy(Buffer* buffer, const void* bytes, size_t size) {
    void* data = nullptr;
    const HResult locked = buffer->Lock(0, 0, &data, 0);
    if (Failed(locked)) {
        return locked;
    }
    // An empty vector may give a null pointer, which memcpy must not receive even for 0 bytes.
    if (size > 0) {
        std::memcpy(data, bytes, size);
    }
    return buffer->Unlock();
}

} // namespace

// Each pointer is tested because CreateMesh also releases a mesh whose buffers could not all be
// made, and the draw declaration exists only after a draw. The device goes last, after the objects
// it created.
Mesh::~Mesh() {
    if (drawDeclaration_ != nullptr) {
        drawDeclaration_->Release();
    }
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Release();
    }
    if (indexBuffer_ != nullptr) {
        indexBuffer_->Release();
    }
    if (device_ != nullptr) {
        device_->Release();
    }
}

HResult Mesh::GetDeclaration(gfx::VertexElement out[gfx::kMaxVertexElements]) const {
    if (out == nullptr) {
        return kInvalidArg;
    }
    // Filling the whole array first puts an end marker directly behind the copied elements, which
    // are stored without one.
    std::fill(out, out + gfx::kMaxVertexElements, gfx::DeclEnd());
    std::copy(elements_.begin(), elements_.end(), out);
    return kOk;
}

HResult Mesh::GetDevice(gfx::Device** device) const {
    if (device == nullptr) {
        return kInvalidArg;
    }
    // The caller receives its own reference and must release it; the mesh keeps the one it took in
    // CreateMesh.
    device_->AddRef();
    *device = device_;
    return kOk;
}

// The pointer stays valid for as long as the caller holds its reference, but it may stop being the
// mesh's buffer: WriteArrays replaces the buffer when the vertex count changes, so fetch it again
// after OptimizeInplace.
HResult Mesh::GetVertexBuffer(gfx::VertexBuffer** buffer) const {
    if (buffer == nullptr) {
        return kInvalidArg;
    }
    vertexBuffer_->AddRef();
    *buffer = vertexBuffer_;
    return kOk;
}

HResult Mesh::GetIndexBuffer(gfx::IndexBuffer** buffer) const {
    if (buffer == nullptr) {
        return kInvalidArg;
    }
    indexBuffer_->AddRef();
    *buffer = indexBuffer_;
    return kOk;
}

HResult Mesh::LockVertexBuffer(uint32_t flags, void** data) {
    return vertexBuffer_->Lock(0, 0, data, flags);
}

HResult Mesh::UnlockVertexBuffer() {
    return vertexBuffer_->Unlock();
}

HResult Mesh::LockIndexBuffer(uint32_t flags, void** data) {
    return indexBuffer_->Lock(0, 0, data, flags);
}

HResult Mesh::UnlockIndexBuffer() {
    return indexBuffer_->Unlock();
}

// Hands out a pointer straight into attributes_ and ignores flags. The lock is exclusive, and
// WriteArrays refuses to run while it is held because assigning the vector could move the storage
// under the caller's pointer.
HResult Mesh::LockAttributeBuffer(uint32_t flags, uint32_t** data) {
    if (data == nullptr || attributesLocked_) {
        return gfx::kErrInvalidCall;
    }
    attributesLocked_ = true;
    *data = attributes_.data();
    return kOk;
}

HResult Mesh::UnlockAttributeBuffer() {
    if (!attributesLocked_) {
        return gfx::kErrInvalidCall;
    }
    attributesLocked_ = false;
    return kOk;
}

HResult Mesh::GetAttributeTable(AttributeRange* table, uint32_t* size) const {
    if (size == nullptr) {
        return kInvalidArg;
    }
    // The full count is reported even when the copy was cut short: with 3 entries and *size 2, two
    // are copied and *size becomes 3, which tells the caller that its array was too small.
    const auto count = static_cast<uint32_t>(table_.size());
    if (table != nullptr) {
        std::copy_n(table_.begin(), std::min(*size, count), table);
    }
    *size = count;
    return kOk;
}

HResult Mesh::SetAttributeTable(const AttributeRange* table, uint32_t size) {
    if (table == nullptr && size > 0) {
        return kInvalidArg;
    }
    for (uint32_t i = 0; i < size; ++i) {
        const AttributeRange& range = table[i];
        // The count is compared with what remains after the start, because start + count could
        // wrap. With 12 faces, faceStart 10 and faceCount 0xFFFFFFFF add up to 9 in 32 bits and
        // would pass, whereas 12 - 10 = 2 rejects them. The start is tested first so that the
        // subtraction cannot go below 0.
        if (range.faceStart > numFaces_ || range.faceCount > numFaces_ - range.faceStart ||
            range.vertexStart > numVertices_ ||
            range.vertexCount > numVertices_ - range.vertexStart) {
            return kInvalidArg;
        }
    }
    // A null table of size 0 empties the table, after which DrawSubset goes back to scanning the
    // attribute ids.
    table_.assign(table, table + size);
    return kOk;
}

HResult Mesh::DrawSubset(uint32_t attribId) {
    // The device declaration is made once and kept for later draws; UpdateSemantics drops it when
    // the layout changes.
    if (drawDeclaration_ == nullptr) {
        gfx::VertexElement declaration[gfx::kMaxVertexElements];
        GetDeclaration(declaration);
        const HResult made = device_->CreateVertexDeclaration(declaration, &drawDeclaration_);
        if (Failed(made)) {
            return made;
        }
    }
    device_->SetVertexDeclaration(drawDeclaration_);
    device_->SetStreamSource(0, vertexBuffer_, 0, stride_);
    device_->SetIndices(indexBuffer_);
    HResult result = kOk;
    // A failed draw does not stop the remaining ones, and a later success does not hide it: the
    // last failure is returned. Faces become index positions by multiplying by 3, so face 4 starts
    // at index 12.
    auto draw = [&](uint32_t minIndex, uint32_t vertexCount, uint32_t faceStart,
                    uint32_t faceCount) {
        const HResult drawn = device_->DrawIndexedPrimitive(gfx::PtTriangleList, 0, minIndex,
                                                            vertexCount, faceStart * 3, faceCount);
        result = Failed(drawn) ? drawn : result;
    };
    // Once a table exists it alone decides what is drawn. Attribute ids changed through
    // LockAttributeBuffer have no effect here until the table is replaced or made again.
    if (!table_.empty()) {
        for (const AttributeRange& range : table_) {
            if (range.attribId == attribId && range.faceCount > 0) {
                draw(range.vertexStart, range.vertexCount, range.faceStart, range.faceCount);
            }
        }
        return result;
    }
    // Joins neighbouring faces of the wanted id into one draw. For ids 1 1 0 1 and attribId 1 this
    // draws faces 0 to 1 and then face 3.
    for (uint32_t face = 0; face < numFaces_;) {
        if (attributes_[face] != attribId) {
            ++face;
            continue;
        }
        uint32_t end = face;
        while (end < numFaces_ && attributes_[end] == attribId) {
            ++end;
        }
        // No vertex range is known for a run, so the whole vertex buffer is declared as used.
        draw(0, numVertices_, face, end - face);
        face = end;
    }
    return result;
}

HResult Mesh::ReadArrays(MeshArrays* arrays) const {
    if (arrays == nullptr) {
        return kInvalidArg;
    }
    void* data = nullptr;
    HResult locked = vertexBuffer_->Lock(0, 0, &data, gfx::LockReadOnly);
    if (Failed(locked)) {
        return locked;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Widening before the multiplication keeps large meshes from overflowing 32 bits.
    arrays->vertices.assign(bytes, bytes + static_cast<size_t>(numVertices_) * stride_);
    // The vertex lock is given back before the index lock is tried, so a failure there leaves
    // nothing locked.
    vertexBuffer_->Unlock();
    locked = indexBuffer_->Lock(0, 0, &data, gfx::LockReadOnly);
    if (Failed(locked)) {
        return locked;
    }
    const size_t count = static_cast<size_t>(numFaces_) * 3;
    arrays->indices.resize(count);
    // Callers get 32-bit indices whatever the buffer holds; WriteArrays narrows them again if
    // needed.
    if (IndexSize(options_) == 4) {
        std::memcpy(arrays->indices.data(), data, count * 4);
    } else {
        const auto* shorts = static_cast<const uint16_t*>(data);
        std::copy(shorts, shorts + count, arrays->indices.begin());
    }
    indexBuffer_->Unlock();
    arrays->attributes = attributes_;
    // Indices can be changed freely through LockIndexBuffer, so they are checked on each read;
    // callers may then use them to address vertices without testing again. The arrays are already
    // filled when this fails.
    for (uint32_t index : arrays->indices) {
        if (index >= numVertices_) {
            return kInvalidArg;
        }
    }
    return kOk;
}

HResult Mesh::MakeVertexBuffer(uint32_t vertices, gfx::VertexBuffer** buffer) const {
    // The product is formed in 64 bits because the device takes a 32-bit length. For example, 70
    // 000 000 vertices of 64 bytes need 4 480 000 000 bytes, which would wrap to 185 032 704 and
    // make a far too small buffer.
    const uint64_t length = static_cast<uint64_t>(vertices) * stride_;
    if (length == 0 || length > UINT32_MAX) {
        return kInvalidArg;
    }
    const BufferPlace place = PlaceFor(options_, true);
    return device_->CreateVertexBuffer(static_cast<uint32_t>(length), place.usage, fvf_, place.pool,
                                       buffer);
}

HResult Mesh::MakeIndexBuffer(gfx::IndexBuffer** buffer) const {
    // Depends only on the face count and the index size, neither of which changes after creation,
    // so one index buffer serves the mesh for its whole life.
    const uint64_t length = static_cast<uint64_t>(numFaces_) * 3 * IndexSize(options_);
    if (length == 0 || length > UINT32_MAX) {
        return kInvalidArg;
    }
    const BufferPlace place = PlaceFor(options_, false);
    const gfx::Format format = IndexSize(options_) == 4 ? gfx::FmtIndex32 : gfx::FmtIndex16;
    return device_->CreateIndexBuffer(static_cast<uint32_t>(length), place.usage, format,
                                      place.pool, buffer);
}

HResult Mesh::WriteArrays(const MeshArrays& arrays) {
    // All checks come before the first change, so rejected arrays leave the mesh as it was. The
    // vertex bytes must be a whole number of vertices, since their count is derived from the size.
    if (attributesLocked_ || arrays.indices.size() != static_cast<size_t>(numFaces_) * 3 ||
        arrays.attributes.size() != numFaces_ || arrays.vertices.empty() ||
        arrays.vertices.size() % stride_ != 0) {
        return kInvalidArg;
    }
    const size_t vertices = arrays.vertices.size() / stride_;
    const size_t limit = IndexSize(options_) == 4 ? UINT32_MAX : kMax16BitVertices;
    if (vertices > limit) {
        return kInvalidArg;
    }
    // Checked against the incoming vertex count, not the mesh's current one, because the two may
    // differ after compaction.
    for (uint32_t index : arrays.indices) {
        if (index >= vertices) {
            return kInvalidArg;
        }
    }
    // The new buffer is made before the old one is released, so the mesh keeps a working buffer
    // and its old count if the device refuses.
    if (vertices != numVertices_) {
        gfx::VertexBuffer* made = nullptr;
        const HResult result = MakeVertexBuffer(static_cast<uint32_t>(vertices), &made);
        if (Failed(result)) {
            return result;
        }
        vertexBuffer_->Release();
        vertexBuffer_ = made;
        numVertices_ = static_cast<uint32_t>(vertices);
    }
    HResult result = Copy(vertexBuffer_, arrays.vertices.data(), arrays.vertices.size());
    if (Failed(result)) {
        return result;
    }
    if (IndexSize(options_) == 4) {
        result = Copy(indexBuffer_, arrays.indices.data(), arrays.indices.size() * 4);
    } else {
        // Narrowing loses nothing: each index is below the vertex count, which was limited to 65
        // 535 above.
        std::vector<uint16_t> shorts(arrays.indices.begin(), arrays.indices.end());
        result = Copy(indexBuffer_, shorts.data(), shorts.size() * 2);
    }
    if (Failed(result)) {
        return result;
    }
    // Assigned last, so the attribute ids change only once both buffers have been written.
    attributes_ = arrays.attributes;
    return kOk;
}

HResult Mesh::CloneMesh(uint32_t options, const gfx::VertexElement* declaration,
                        gfx::Device* device, Mesh** clone) const {
    if (clone == nullptr) {
        return kInvalidArg;
    }
    *clone = nullptr;
    MeshArrays source;
    HResult result = ReadArrays(&source);
    if (Failed(result)) {
        return result;
    }
    Mesh* made = nullptr;
    // This also rejects a 16-bit clone of a mesh with more than 65 535 vertices, before any data
    // is converted.
    result = CreateMesh(numFaces_, numVertices_, options, declaration,
                        device != nullptr ? device : device_, &made);
    if (Failed(result)) {
        return result;
    }
    // Each element of the new layout takes the source's element of its usage and index.
    MeshArrays target;
    // The zero fill is what elements without a counterpart in the source keep, since the loop
    // below skips them.
    target.vertices.assign(static_cast<size_t>(numVertices_) * made->stride_, 0);
    for (const gfx::VertexElement& to : made->elements_) {
        const gfx::VertexElement* from = FindElement(elements_, to.usage, to.usageIndex);
        if (from != nullptr) {
            WriteColumn(ReadColumn(source.vertices, stride_, *from), made->stride_, to,
                        &target.vertices);
        }
    }
    target.indices = std::move(source.indices);
    target.attributes = std::move(source.attributes);
    result = made->WriteArrays(target);
    if (Failed(result)) {
        made->Release();
        return result;
    }
    // The table can be copied as it is because cloning changes neither the order nor the number of
    // faces and vertices.
    made->table_ = table_;
    *clone = made;
    return kOk;
}

HResult Mesh::CloneMeshFVF(uint32_t options, uint32_t fvf, gfx::Device* device,
                           Mesh** clone) const {
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    if (!DeclarationFromFvf(fvf, declaration)) {
        return kInvalidArg;
    }
    return CloneMesh(options, declaration, device, clone);
}

HResult Mesh::UpdateSemantics(const gfx::VertexElement* declaration) {
    std::vector<gfx::VertexElement> elements;
    // The vertex bytes are not rewritten, only read differently from now on, so the new layout
    // must have exactly the old stride.
    if (!UsableDeclaration(declaration, &elements) ||
        DeclarationVertexSize(declaration, 0) != stride_) {
        return kInvalidArg;
    }
    elements_ = std::move(elements);
    fvf_ = FvfFromDeclaration(declaration);
    // A cached declaration would make DrawSubset go on using the old layout; clearing it makes the
    // next draw create a new one.
    if (drawDeclaration_ != nullptr) {
        drawDeclaration_->Release();
        drawDeclaration_ = nullptr;
    }
    return kOk;
}

void Mesh::RefreshTableRanges(const MeshArrays& arrays) {
    for (AttributeRange& range : table_) {
        CoverFaces(arrays.indices, &range);
    }
}

HResult Mesh::OptimizeInplace(uint32_t flags, const uint32_t* adjacencyIn, uint32_t* adjacencyOut,
                              uint32_t* faceRemap, DataBuffer** vertexRemap) {
    // Cleared before anything can fail, so the caller does not find an old pointer there after an
    // error.
    if (vertexRemap != nullptr) {
        *vertexRemap = nullptr;
    }
    MeshArrays arrays;
    HResult result = ReadArrays(&arrays);
    if (Failed(result)) {
        return result;
    }
    std::vector<uint32_t> adjacency;
    // The input is copied and checked before the mesh is changed. A bad entry therefore leaves the
    // mesh untouched, and adjacencyIn and adjacencyOut may be the same array.
    if (adjacencyIn != nullptr) {
        adjacency.assign(adjacencyIn, adjacencyIn + static_cast<size_t>(numFaces_) * 3);
        for (uint32_t entry : adjacency) {
            if (entry != kNoNeighbour && entry >= numFaces_) {
                return kInvalidArg;
            }
        }
    }
    // The plan only lists, for each new position, the old face or vertex that goes there.
    // ApplyOrder builds new arrays from it, and the same lists later serve as the remap outputs.
    const OptimizeOrder order =
        PlanOptimize(flags, arrays.indices, arrays.attributes, numVertices_);
    const MeshArrays optimised = ApplyOrder(arrays, stride_, order);
    result = WriteArrays(optimised);
    if (Failed(result)) {
        return result;
    }
    // Any of these flags sorts the faces, so old face ranges no longer hold and the table is built
    // anew: ids 2 0 2 become 0 2 2, giving one entry for face 0 and one for faces 1 to 2. Without
    // them the ranges still name the right faces, but vertices may have moved, so only the vertex
    // ranges are made again.
    if ((flags & (MeshOptAttrSort | MeshOptVertexCache | MeshOptStripReorder)) != 0) {
        table_ = AttributeRuns(optimised.indices, optimised.attributes);
    } else {
        RefreshTableRanges(optimised);
    }
    if (adjacencyOut != nullptr) {
        if (adjacencyIn != nullptr) {
            const std::vector<uint32_t> remapped = RemapAdjacency(adjacency, order.faces);
            std::copy(remapped.begin(), remapped.end(), adjacencyOut);
        } else {
            // Must follow WriteArrays, because GenerateAdjacency reads the mesh's buffers and has
            // to see the new face order.
            GenerateAdjacency(0.0f, adjacencyOut);
        }
    }
    if (faceRemap != nullptr) {
        std::copy(order.faces.begin(), order.faces.end(), faceRemap);
    }
    return CreateBufferFrom(order.vertices.data(), order.vertices.size(), vertexRemap);
}

HResult Mesh::GenerateAdjacency(float epsilon, uint32_t* adjacency) const {
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (adjacency == nullptr || !(epsilon >= 0.0f)) {
        return kInvalidArg;
    }
    MeshArrays arrays;
    HResult result = ReadArrays(&arrays);
    if (Failed(result)) {
        return result;
    }
    std::vector<Position> positions;
    if (!ReadPositions(arrays.vertices, stride_, elements_, &positions)) {
        return kInvalidArg;
    }
    // Works in two steps: vertices that lie close enough are first given a common representative,
    // then faces are matched along edges between representatives. Vertices doubled for different
    // normals or texture coordinates therefore do not open an edge.
    const std::vector<uint32_t> found =
        AdjacencyFromPointReps(arrays.indices, PointRepsFromPositions(positions, epsilon));
    std::copy(found.begin(), found.end(), adjacency);
    return kOk;
}

HResult Mesh::ConvertAdjacencyToPointReps(const uint32_t* adjacency, uint32_t* pointReps) const {
    if (adjacency == nullptr || pointReps == nullptr) {
        return kInvalidArg;
    }
    MeshArrays arrays;
    HResult result = ReadArrays(&arrays);
    if (Failed(result)) {
        return result;
    }
    std::vector<Position> positions;
    // A mesh without positions is still accepted: every vertex is placed at the origin, so that
    // the adjacency can be processed all the same.
    if (!ReadPositions(arrays.vertices, stride_, elements_, &positions)) {
        positions.assign(numVertices_, Position{0.0f, 0.0f, 0.0f});
    }
    const std::vector<uint32_t> given(adjacency, adjacency + static_cast<size_t>(numFaces_) * 3);
    std::vector<uint32_t> reps;
    if (!PointRepsFromAdjacency(arrays.indices, positions, given, &reps)) {
        return kInvalidArg;
    }
    std::copy(reps.begin(), reps.end(), pointReps);
    return kOk;
}

HResult CreateMesh(uint32_t numFaces, uint32_t numVertices, uint32_t options,
                   const gfx::VertexElement* declaration, gfx::Device* device, Mesh** mesh) {
    if (mesh == nullptr) {
        return kInvalidArg;
    }
    *mesh = nullptr;
    std::vector<gfx::VertexElement> elements;
    // Tested before anything is allocated. Without Mesh32Bit, 65 535 vertices are accepted and 65
    // 536 are not.
    if (device == nullptr || numFaces == 0 || numVertices == 0 ||
        !UsableDeclaration(declaration, &elements) ||
        ((options & Mesh32Bit) == 0 && numVertices > kMax16BitVertices)) {
        return kInvalidArg;
    }
    Mesh* made = new Mesh();
    // The mesh holds its own reference to the device, released in the destructor, so the caller
    // may let go of the device first.
    device->AddRef();
    made->device_ = device;
    made->options_ = options;
    made->elements_ = std::move(elements);
    made->fvf_ = FvfFromDeclaration(declaration);
    made->stride_ = DeclarationVertexSize(declaration, 0);
    made->numFaces_ = numFaces;
    made->numVertices_ = numVertices;
    // All faces start with id 0 and there is no table, so DrawSubset(0) draws the entire mesh in
    // one call until ids are assigned.
    made->attributes_.assign(numFaces, 0);
    // The buffer makers read the device, options, stride, format and face count from the mesh, so
    // those fields must be set before this point.
    HResult result = made->MakeVertexBuffer(numVertices, &made->vertexBuffer_);
    if (Succeeded(result)) {
        result = made->MakeIndexBuffer(&made->indexBuffer_);
    }
    if (Failed(result)) {
        made->Release();
        return result;
    }
    *mesh = made;
    return kOk;
}

HResult CreateMeshFVF(uint32_t numFaces, uint32_t numVertices, uint32_t options, uint32_t fvf,
                      gfx::Device* device, Mesh** mesh) {
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    if (!DeclarationFromFvf(fvf, declaration)) {
        // Gives the same result on failure as CreateMesh, which is not reached in this case: the
        // output is null.
        if (mesh != nullptr) {
            *mesh = nullptr;
        }
        return kInvalidArg;
    }
    return CreateMesh(numFaces, numVertices, options, declaration, device, mesh);
}

} // namespace platform::xfile
