/*
 * Splits a mesh's subsets into opaque and transparent by material alpha and writes the draw order
 * into the wrapper's subsets. The constructor settles the opaque positions once; with two or more
 * transparent subsets the last positions are filled only by Sort, which has to run again whenever
 * the matrix changes.
 */
#include "models/TransparentSubsetOrder.h"

#include "models/MeshNode.h"
#include "services/math/Matrix4.h"

#include <algorithm>

TransparentSubsetOrder::TransparentSubsetOrder(MeshNode& node) : wrapper_(node.Wrapper()) {
    if (!wrapper_) {
        return;
    }
    std::vector<MeshSubset>& subsets = wrapper_->Subsets();
    const std::vector<MaterialRecord>& records = node.Materials();
    size_t next = 0;
    for (size_t i = 0; i < subsets.size(); ++i) {
        const uint32_t id = subsets[i].range.attribId;
        // A subset whose attribute id has no material record counts as opaque.
        if (id < records.size() && records[id].material.diffuse.a < 1.0f) {
            transparent_.push_back(static_cast<int>(i));
        } else {
            // With subsets 1 and 3 of four transparent, positions 0 and 1 receive 0 and 2, leaving
            // positions 2 and 3 for Sort.
            subsets[next++].drawOrder = static_cast<int>(i);
        }
    }
    if (transparent_.size() == 1) {
        subsets[next].drawOrder = transparent_.front();
    }
    for (size_t i = 0; i < subsets.size(); ++i) {
        wrapper_->GetSubsetCentre(i);
    }
}

void TransparentSubsetOrder::Sort(const Matrix4& matrix) {
    if (transparent_.size() < 2 || !wrapper_) {
        return;
    }
    const auto distance = [&](int index) {
        const Vector3* centre = wrapper_->GetSubsetCentre(static_cast<size_t>(index));
        if (centre == nullptr) {
            return 0.0f;
        }
        Vector3 p;
        TransformPoint(p, *centre, matrix);
        // The squared length orders the same way as the distance and saves the root.
        return p.x * p.x + p.y * p.y + p.z * p.z;
    };
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [&](int a, int b) { return distance(b) < distance(a); });
    std::vector<MeshSubset>& subsets = wrapper_->Subsets();
    const size_t first = subsets.size() - transparent_.size();
    for (size_t i = 0; i < transparent_.size(); ++i) {
        subsets[first + i].drawOrder = transparent_[i];
    }
}
