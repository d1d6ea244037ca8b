#pragma once

#include "models/PrimitiveGeometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"

struct BoxWaveRecord;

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

    // Corners = the record's box min .. max. When fSecondRatio s is not 0 the box is sheared by
    // offset = |s| x fMainLength along the falloff axis, as the wave's falloff runs: with the
    // anchor corner 7, or its neighbour across the main axis when s < 0, the corners on the
    // anchor's side of the main axis that lie on the low side of the falloff axis move up by
    // offset, and those on the other side of the main axis that lie on the high side move down by
    // it. When fFalloffRatio a is not 0, the face across the falloff axis where the wave fades
    // (the high side for a < 0, the low side for a > 0) is narrowed along the wave axis by
    // |a| x the wave extent / 2 on each side, so that the ratio can be read back from the
    // corners. A record with axes outside 0 .. 2 or repeated sets the plain box.
    void SetFromBoxWave(const BoxWaveRecord& record);

    BoxGeometry& Corners() { return corners_; }
    const BoxGeometry& Corners() const { return corners_; }

    // The corner across an axis from corner (bit 2 - k inverted for axis k), or the opposite
    // corner (all bits inverted); corner is 0 .. 7.
    static int NeighbourCorner(int corner, CornerNeighbour column);

private:
    BoxGeometry corners_;
};
