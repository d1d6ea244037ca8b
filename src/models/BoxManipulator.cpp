#include "models/BoxManipulator.h"

#include "models/DebugDraw.h"
#include "models/RenderStateScope.h"

namespace {

// For corner c: the corners across x, y and z, then the opposite corner.
constexpr int kCornerNeighbours[8][4] = {{4, 2, 1, 7}, {5, 3, 0, 6}, {6, 0, 3, 5}, {7, 1, 2, 4},
                                         {0, 6, 5, 3}, {1, 7, 4, 2}, {2, 4, 7, 1}, {3, 5, 6, 0}};

} // namespace

BoxManipulator::BoxManipulator() : corners_(1.0f, false) {}

platform::HResult BoxManipulator::Draw(platform::gfx::Device* device) {
    const WireframeScope wireframe(device);
    platform::gfx::Material material;
    material.diffuse = {1.0f, 1.0f, 0.5f, 1.0f};
    material.ambient = {1.0f, 1.0f, 0.5f, 1.0f};
    device->SetMaterial(&material);
    DrawPrimitiveMesh(device, corners_);
    return platform::kOk;
}

int BoxManipulator::NeighbourCorner(int corner, CornerNeighbour column) {
    return kCornerNeighbours[corner & 7][column];
}
