#pragma once

#include "models/BoundingBox.h"
#include "models/PrimitiveGeometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

// Debug geometry drawn in the fixed-function pipeline from user memory: the primitive meshes,
// five shared unit shapes, boxes, lines and a coloured axis gizmo. The movers, the swimming spine
// and the keyed path sets draw their debug views with these. Render thread only. The view and
// projection transforms, lighting and the other states are the caller's; each call sets only
// what it says.

// The unit shapes, by code. They are built on first use and live until exit.
enum UnitShapeCode : int {
    UnitSphere = 0,      // Sphere of 8 segments, radius 1.
    UnitBox = 1,         // Cube of edge 1, clockwise from outside.
    UnitCylinder = 2,    // 16 segments, 1 ring, with caps, radius 1, length 1 along z.
    UnitPlane = 3,       // One cell of 1 x 1 in the plane y = 0, facing +y.
    UnitBoxReversed = 4, // Cube of edge 1 wound the other way (front faces inward).
    kUnitShapeCount = 5
};

// The unit shape of a code, or null for a code outside 0 .. 4.
const PrimitiveGeometry* GetUnitShape(int code);

// Sets the vertex format XYZ | NORMAL | TEX1 (0x112) and draws the geometry as a triangle list
// from user memory with 32-bit indices and a 32-byte stride. A geometry without triangles draws
// nothing and succeeds; otherwise the draw's result.
platform::HResult DrawPrimitiveMesh(platform::gfx::Device* device,
                                    const PrimitiveGeometry& geometry);

// Draws the unit shape of the code with DrawPrimitiveMesh; kFail, drawing nothing, for any code
// outside 0 .. 4.
platform::HResult DrawUnitShape(platform::gfx::Device* device, int code);

// Sets the world transform to (the unit box scaled by max - min and moved to the box's centre)
// x matrix and draws the unit box; with forceClockwiseCull the cull mode is clockwise for the
// draw and given back afterwards.
platform::HResult DrawBox(platform::gfx::Device* device, const BoundingBox& box,
                          const Matrix4& matrix, bool forceClockwiseCull);

// One line from a to b in world space: identity world transform, no vertex shader, vertex
// format 0x112, drawn as a line list from user memory with 16-bit indices {0, 1}.
platform::HResult DrawLine(platform::gfx::Device* device, const Vector3& a, const Vector3& b);

// Three boxes from the origin of matrix along its x, y and z axes: each `length` long and
// length x thickness across, in red, green and blue (material diffuse and ambient, alpha 1;
// they show through lighting). Texture stage 0 is cleared first; the world transform and the
// material are left at the last box's.
platform::HResult DrawAxisGizmo(platform::gfx::Device* device, const Matrix4& matrix, float length,
                                float thickness);
