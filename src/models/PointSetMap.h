#pragma once

#include "services/core/Handles.h"
#include "services/math/Vector3.h"

#include <map>
#include <string>
#include <vector>

class MeshNode;

// The named vertex groups of a model, as their artists mark them: every material whose texture
// name contains "0000-" is a marker, and the text between "0000-" and the last "." names a
// group ("0000-py.bmp" marks "py"). Numbered groups (pel1, pel2, ...) are chained into the
// group of their base name, as the key shapes of a morph. Not copied: shared by a handle.
class PointSetMap {
public:
    using Positions = std::vector<Vector3>;
    // A numbered series: how many groups were chained, and the plain group holding the chain.
    struct PartCount {
        int count = 0;
        const Positions* chain = nullptr;
    };

    PointSetMap() = default;
    PointSetMap(const PointSetMap&) = delete;
    PointSetMap& operator=(const PointSetMap&) = delete;

    // Empties the maps, then, for every mesh node and every marker material of it in order, the
    // positions of the vertices of every subset whose texture name contains the marker
    // ("0000-py"), sorted by vertex index without repeats, appended to the marker's group; then
    // the numbered groups are merged. A marker without a "." after it is ignored, as is a marker
    // a node lists twice; meshes with 32-bit indices (or that cannot be read) give no positions.
    void BuildFromMarkerSubsets(const std::vector<SharedHandle<MeshNode>>& nodes);
    // Groups whose name ends in '1' .. '9', in name order: one ending in '1' starts a series of
    // its base name (the name without its last character), whose plain group is emptied and
    // becomes the chain; each following group of that base is appended to the chain and moved to
    // the merged groups. A group of no open series with its base is left alone.
    void MergeNumberedGroups();

    // The plain group of a name, made empty when missing.
    Positions& PlainGroup(const std::string& name) { return plain_[name]; }
    // The positions of a group: plain groups first, then merged ones; null when there is none.
    const Positions* Find(const std::string& name) const;

    const std::map<std::string, Positions>& PlainGroups() const { return plain_; }
    const std::map<std::string, Positions>& MergedGroups() const { return merged_; }
    const std::map<std::string, PartCount>& PartCounts() const { return partCounts_; }

private:
    std::map<std::string, Positions> plain_;
    std::map<std::string, Positions> merged_;
    std::map<std::string, PartCount> partCounts_;
};
