#pragma once

#include "models/PrimitiveGeometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"

// The box that a box editor edits: eight corners kept as the vertices of a BoxGeometry. Corner i
// has x from bit 2 of i, y from bit 1 and z from bit 0 (0 the low side, 1 the high side). This is
// the editor's data and drawing of the box; picking corners and dragging their faces with the
// mouse belong to the editing tool built on it. The running screensaver never feeds it mouse
// events, so it stays idle.
class BoxManipulator {
public:
    // Columns of the corner-neighbour table: the corner across x, y or z, and the opposite one.
    enum CornerNeighbour : int { AcrossX = 0, AcrossY = 1, AcrossZ = 2, Opposite = 3 };

    // Corners of a unit box (-0.5 .. 0.5).
    BoxManipulator();
    virtual ~BoxManipulator() = default;
    BoxManipulator(const BoxManipulator&) = delete;
    BoxManipulator& operator=(const BoxManipulator&) = delete;

    // Draws the corner box in wireframe (the fill mode given back afterwards) with a material of
    // diffuse and ambient (1, 1, 0.5, 1), under the device's current world transform. 0.
    virtual platform::HResult Draw(platform::gfx::Device* device);

    BoxGeometry& Corners() { return corners_; }
    const BoxGeometry& Corners() const { return corners_; }

    // The corner across an axis from corner (bit 2 - k inverted for axis k), or the opposite
    // corner (all bits inverted); corner is 0 .. 7.
    static int NeighbourCorner(int corner, CornerNeighbour column);

private:
    BoxGeometry corners_;
};
