#pragma once

#include "lib/ImageWriter.h"
#include "lib/creatures/CreatureMesh.h"

namespace tools::creatures {

// A small orthographic rasteriser for pictures of generated creatures (thumbnails, framed
// pictures, the generator's contact sheets): depth-buffered, textured from the atlas, lit by
// one light. Marker subsets ("0000-") are never drawn.
struct RasterView {
    Vector3 forward{1.0f, 0.0f, 0.0f}; // the direction the camera looks
    Vector3 up{0.0f, 1.0f, 0.0f};
    // The model-space box fitted into the picture; an empty box fits the mesh itself.
    Vector3 boxMin;
    Vector3 boxMax;
    bool useBox = false;
    float margin = 0.06f; // share of the picture kept free at each side
    uint32_t background = 0xFF0B2C52u;
    uint32_t backgroundBottom = 0xFF04142Au;
    int supersample = 3;
};

ArgbImage RenderCreature(const CreatureMesh& mesh, const ArgbImage& atlas, const RasterView& view,
                         uint32_t width, uint32_t height);

// The views the pictures use: from the creature's right side and from above (head to the
// right in both), and a
// three-quarter view from the front.
RasterView SideView();
RasterView TopView();
RasterView ThreeQuarterView();

} // namespace tools::creatures
