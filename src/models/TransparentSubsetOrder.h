#pragma once

#include "models/MeshWrapper.h"
#include "services/core/Handles.h"

#include <vector>

class MeshNode;
struct Matrix4;

// The draw order of a mesh's subsets for one entity: the opaque subsets first in their order,
// then the transparent ones (diffuse alpha below 1), which Sort puts farthest first.
class TransparentSubsetOrder {
public:
    // Writes the opaque subsets into the first draw positions and, when there is only one, the
    // transparent one after them; computes every subset's centre.
    explicit TransparentSubsetOrder(MeshNode& node);

    // With two or more transparent subsets: orders them by the distance of their centres under
    // the matrix (the entity's world matrix less the eye position) from the origin, farthest
    // first and ties in their previous order, into the last draw positions.
    void Sort(const Matrix4& matrix);

    const std::vector<int>& Transparent() const { return transparent_; }

private:
    SharedHandle<MeshWrapper> wrapper_;
    std::vector<int> transparent_;
};
