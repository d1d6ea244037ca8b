/*
 * Reorders the triangles of the "-d." subsets in the index buffer and collects their vertices as
 * the deformers' candidate list. Run first copies each vertex's absolute x into an array, so that
 * sorting needs only the index buffer locked. It then sorts subset by subset, appends the indices
 * to the list and finally removes duplicates. Every false return leaves the list empty.
 */
#include "models/FaceSort.h"

#include "models/MeshNode.h"
#include "platform/gfx/Constants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace xf = platform::xfile;

bool FaceSort::Run(MeshNode& node) {
    // The list is cleared in place, so everyone holding the shared handle sees it change.
    indices_->clear();
    const SharedHandle<MeshWrapper>& wrapper = node.Wrapper();
    if (!wrapper || wrapper->GetMesh() == nullptr) {
        return false;
    }
    xf::Mesh* mesh = wrapper->GetMesh();
    // The indices are read and written as uint16_t below, which would split each 32-bit index in
    // two.
    if ((mesh->GetOptions() & xf::Mesh32Bit) != 0) {
        return false;
    }
    const int offset = wrapper->PositionOffset();
    if (offset < 0) {
        return false;
    }
    std::vector<size_t> listed;
    const std::vector<MaterialRecord>& records = node.Materials();
    const std::vector<MeshSubset>& subsets = wrapper->Subsets();
    for (size_t i = 0; i < subsets.size(); ++i) {
        const uint32_t id = subsets[i].range.attribId;
        if (id < records.size() && records[id].textureFileName.find("-d.") != std::string::npos) {
            listed.push_back(i);
        }
    }
    const BoundingBox& box = wrapper->GetBounds();
    const float width = 0.25f * (box.max.x - box.min.x);
    const float top = box.max.x;

    void* vertexData = nullptr;
    if (platform::Failed(mesh->LockVertexBuffer(platform::gfx::LockReadOnly, &vertexData))) {
        return false;
    }
    std::vector<float> extent(mesh->GetNumVertices(), 0.0f);
    for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        extent[v] = std::fabs(MeshWrapper::PositionAt(static_cast<const uint8_t*>(vertexData),
                                                      mesh->GetNumBytesPerVertex(),
                                                      static_cast<uint32_t>(offset), v)
                                  .x);
    }
    mesh->UnlockVertexBuffer();

    void* indexData = nullptr;
    // Locked without the read-only flag because the sorted triangles are written back.
    if (platform::Failed(mesh->LockIndexBuffer(0, &indexData))) {
        return false;
    }
    auto* indices = static_cast<uint16_t*>(indexData);
    const size_t faces = mesh->GetNumFaces();
    using Triangle = std::array<uint16_t, 3>;
    const auto e = [&](const Triangle& t) {
        float largest = 0.0f;
        for (uint16_t i : t) {
            // An index beyond the vertex count adds 0 instead of reading past the array.
            largest = std::max(largest, i < extent.size() ? extent[i] : 0.0f);
        }
        return largest;
    };
    for (size_t s : listed) {
        const xf::AttributeRange& r = subsets[s].range;
        // An empty subset would leave triangles.front() without an element, and a range past the
        // last face would reach outside the locked buffer.
        if (r.faceCount == 0 || static_cast<size_t>(r.faceStart) + r.faceCount > faces) {
            continue;
        }
        std::vector<Triangle> triangles(r.faceCount);
        // Whole triangles are moved, three indices at a time, so each keeps its winding and the
        // subset keeps its face range.
        std::copy_n(indices + 3 * static_cast<size_t>(r.faceStart), 3 * r.faceCount,
                    triangles.front().data());
        std::stable_sort(triangles.begin(), triangles.end(),
                         [&](const Triangle& a, const Triangle& b) {
                             const float ea = e(a);
                             const float eb = e(b);
                             // With a box from x = -2 to 2, width is 1 and top is 2. Triangles
                             // with e of 0.5, 1.8, 0.9 and 1.2 end up as 0.9, 0.5, 1.2, 1.8. In a
                             // mixed pair the one with the smaller e is the one outside the outer
                             // band, so the ascending test also puts that group first and the
                             // ordering stays consistent.
                             if (top - ea < width || top - eb < width) {
                                 return ea < eb;
                             }
                             return ea > eb;
                         });
        std::copy_n(triangles.front().data(), 3 * r.faceCount,
                    indices + 3 * static_cast<size_t>(r.faceStart));
        indices_->insert(indices_->end(), indices + 3 * static_cast<size_t>(r.faceStart),
                         indices + 3 * (static_cast<size_t>(r.faceStart) + r.faceCount));
    }
    mesh->UnlockIndexBuffer();
    // Neighbouring triangles share vertices, so indices repeat; std::unique drops only adjacent
    // repeats and therefore needs the sort.
    std::sort(indices_->begin(), indices_->end());
    indices_->erase(std::unique(indices_->begin(), indices_->end()), indices_->end());
    return true;
}
