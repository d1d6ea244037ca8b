/*
 * Collects vertex positions from meshes into groups named by marker textures. For each node the
 * indices and positions are read once, then each distinct marker gathers the corners of its
 * subsets into a plain group. When all nodes are done, numbered groups are chained into base
 * groups and moved to the merged map. The order matters, since a series may gather positions from
 * several nodes before it is chained.
 */
#include "models/PointSetMap.h"

#include "models/Deformer.h"
#include "models/MeshNode.h"
#include "platform/gfx/Constants.h"

#include <algorithm>
#include <set>

namespace xf = platform::xfile;

namespace {

constexpr char kMarker[] = "0000-";
constexpr size_t kMarkerLength = 5;

// The marker of a texture name ("0000-py" of "0000-py.bmp"), empty when it has none.
std::string MarkerOf(const std::string& texture) {
    const size_t p = texture.find(kMarker);
    const size_t q = texture.rfind('.');
    // In "0000-py.bmp" p is 0 and q is 7, giving "0000-py"; "0000-.bmp" has q at 5, no name after
    // the marker, and gives an empty string.
    if (p == std::string::npos || q == std::string::npos || q <= p + kMarkerLength) {
        return std::string();
    }
    return texture.substr(p, q - p);
}

// The 16-bit indices of a mesh, empty for 32-bit meshes or one that cannot be read.
std::vector<uint16_t> ReadShortIndices(xf::Mesh* mesh) {
    std::vector<uint16_t> indices;
    if (mesh == nullptr || (mesh->GetOptions() & xf::Mesh32Bit) != 0) {
        return indices;
    }
    void* data = nullptr;
    if (platform::Failed(mesh->LockIndexBuffer(platform::gfx::LockReadOnly, &data)) ||
        data == nullptr) {
        return indices;
    }
    const auto* begin = static_cast<const uint16_t*>(data);
    // Three indices per face are copied out, so the buffer can be unlocked before they are used.
    indices.assign(begin, begin + static_cast<size_t>(mesh->GetNumFaces()) * 3);
    mesh->UnlockIndexBuffer();
    return indices;
}

} // namespace

void PointSetMap::BuildFromMarkerSubsets(const std::vector<SharedHandle<MeshNode>>& nodes) {
    plain_.clear();
    merged_.clear();
    partCounts_.clear();
    for (const SharedHandle<MeshNode>& node : nodes) {
        if (!node || !node->Wrapper()) {
            continue;
        }
        MeshWrapper& wrapper = *node->Wrapper();
        xf::Mesh* mesh = wrapper.GetMesh();
        const std::vector<uint16_t> indices = ReadShortIndices(mesh);
        if (indices.empty()) {
            continue;
        }
        const LockedPositions positions(mesh, true);
        if (!positions.Locked()) {
            continue;
        }
        const std::vector<MaterialRecord>& records = node->Materials();
        // Starts empty for each node: a marker repeated within a node is taken once, while the
        // same marker in another node adds to the group.
        std::set<std::string> done;
        for (const MaterialRecord& record : records) {
            const std::string marker = MarkerOf(record.textureFileName);
            if (marker.empty() || !done.insert(marker).second) {
                continue;
            }
            std::vector<uint16_t> group;
            for (const MeshSubset& subset : wrapper.Subsets()) {
                const xf::AttributeRange& r = subset.range;
                // The attribute id indexes the material list, so the range test must come before
                // the name is read.
                if (r.attribId >= records.size() ||
                    records[r.attribId].textureFileName.find(marker) == std::string::npos) {
                    continue;
                }
                // Ranges count faces, indices count corners: faceStart 10 with faceCount 4 covers
                // indices 30 to 41. The end is clamped to the indices read.
                const size_t begin = 3 * static_cast<size_t>(r.faceStart);
                const size_t end = std::min(indices.size(), begin + 3 * size_t{r.faceCount});
                for (size_t i = begin; i < end; ++i) {
                    if (positions.Holds(indices[i])) {
                        group.push_back(indices[i]);
                    }
                }
            }
            // Neighbouring triangles share vertices, so an index can occur many times; unique
            // drops only adjacent repeats and needs the sort.
            std::sort(group.begin(), group.end());
            group.erase(std::unique(group.begin(), group.end()), group.end());
            Positions& target = plain_[marker.substr(kMarkerLength)];
            for (uint16_t v : group) {
                target.push_back(positions.Get(v));
            }
        }
    }
    MergeNumberedGroups();
}

void PointSetMap::MergeNumberedGroups() {
    partCounts_.clear();
    // The names are copied first because the loop below inserts into and erases from plain_.
    std::vector<std::string> numbered;
    for (const auto& [name, positions] : plain_) {
        if (!name.empty() && name.back() >= '1' && name.back() <= '9') {
            numbered.push_back(name);
        }
    }
    // std::map already walks its names in string order.
    std::string base;
    Positions* chain = nullptr;
    int parts = 0;
    // Records the open series, if there is one; it runs before a new series starts and once more
    // after the last name.
    const auto close = [&]() {
        if (chain != nullptr) {
            partCounts_[base] = {parts, chain};
        }
    };
    for (const std::string& name : numbered) {
        const std::string stem = name.substr(0, name.size() - 1);
        if (name.back() == '1') {
            close();
            parts = 0;
            base = stem;
            // A std::map keeps its elements in place while others come and go, so this pointer,
            // also stored in partCounts_, survives the erasing below.
            chain = &plain_[base];
            chain->clear();
        } else if (chain == nullptr || stem != base) {
            continue;
        }
        ++parts;
        auto found = plain_.find(name);
        // The copy into the chain must precede the move, which gives the positions away. With pel1
        // and pel2 of 10 positions each, "pel" ends with 20 and a count of 2.
        chain->insert(chain->end(), found->second.begin(), found->second.end());
        merged_[name] = std::move(found->second);
        plain_.erase(found);
    }
    close();
}

const PointSetMap::Positions* PointSetMap::Find(const std::string& name) const {
    auto plain = plain_.find(name);
    if (plain != plain_.end()) {
        return &plain->second;
    }
    // A chained part such as "pel1" has left the plain map and is found here.
    auto merged = merged_.find(name);
    return merged != merged_.end() ? &merged->second : nullptr;
}
