#pragma once

#include "services/core/Handles.h"

#include <cstdint>
#include <vector>

class MeshNode;

// The vertices of a mesh's "-d." subsets (the deformable ones), sorted and without duplicates,
// after their triangles were put in the order the deformers walk them.
class FaceSort {
public:
    FaceSort() : indices_(MakeHandle<std::vector<uint16_t>>()) {}

    // Sorts, in the index buffer, the triangles of every subset whose texture name contains
    // "-d." (case-sensitive) by their largest absolute x, e: with M the box's max x and W a
    // quarter of its width, first those with e <= M - W, largest e first, then the others,
    // smallest e first; equal triangles keep their order. Then lists the vertices of those
    // subsets. 16-bit index buffers only: false, and the list empty, for anything else.
    bool Run(MeshNode& node);

    const SharedHandle<std::vector<uint16_t>>& Indices() const { return indices_; }

private:
    SharedHandle<std::vector<uint16_t>> indices_;
};
