#pragma once

#include "platform/base/Geometry.h"
#include "platform/gfx/Device.h"

#include <cstdint>

struct BoundingBox;
struct Matrix4;

// Where a thing lies on the screen, for the materials that work in screen space: bounds in
// normalised device coordinates, rectangles in pixels of a target, and the projection of a
// bounding box to the screen.

// Bounds in normalised device coordinates: x and y from -1 to 1, y up. Min above max on an axis
// means nothing of the thing is on the screen.
struct NormalizedBounds {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

// A rectangle in pixels of a target (left, top, right, bottom; y down) with the target's size.
struct ScreenRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    uint32_t width = 0;
    uint32_t height = 0;

    // The pixels the bounds cover in a target of width x height, one pixel wider on every side
    // and kept inside the target.
    static ScreenRect FromNormalizedBounds(uint32_t width, uint32_t height,
                                           const NormalizedBounds& bounds);
    // The whole pixels to clear for the rectangle: one more on the left and top, two more on the
    // right and bottom (so the pixels the rectangle touches are all inside), kept in the target.
    void ToPixelRect(platform::Rect& out) const;
};

// The pixels of a width x height target that the bounds cover, widened by one pixel on the left
// and top and two on the right and bottom, kept inside the target.
void ClampRectToTarget(const NormalizedBounds& bounds, platform::Rect& out, uint32_t width,
                       uint32_t height);

// The screen bounds of a box placed by world under the device's view and projection
// transforms: the eight corners projected and divided by w, the result clamped to -1..1 (it
// may be empty when the box is off the screen). A corner at or behind the eye plane (w at most
// 1e-6) makes the bounds the whole screen, since the box then reaches round the eye.
NormalizedBounds ProjectBoxToScreen(platform::gfx::Device* device, const BoundingBox& box,
                                    const Matrix4& world);
