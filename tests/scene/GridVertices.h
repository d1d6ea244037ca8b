#pragma once

#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "scene/GridMesh.h"

#include <vector>

namespace scenetest {

// What a grid tile's mesh holds, read back; empty without a mesh.
inline std::vector<GridVertex> Vertices(const GridMesh& tile) {
    std::vector<GridVertex> vertices;
    void* data = nullptr;
    if (tile.GetMesh() == nullptr ||
        platform::Failed(tile.GetMesh()->LockVertexBuffer(platform::gfx::LockReadOnly, &data))) {
        return vertices;
    }
    const auto* first = static_cast<const GridVertex*>(data);
    vertices.assign(first, first + tile.VertexCount());
    tile.GetMesh()->UnlockVertexBuffer();
    return vertices;
}

} // namespace scenetest
