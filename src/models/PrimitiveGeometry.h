#pragma once

#include "models/BoundingBox.h"
#include "services/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Small procedural meshes kept in system memory: a sphere, a box, a cylinder and a flat grid.
// Each is an indexed triangle list of 32-byte vertices in the fixed-function layout
// XYZ | NORMAL | TEX1, drawn from user memory (DrawPrimitiveMesh, DebugDraw.h). Nothing here
// touches the device. Front faces are wound clockwise as seen from outside (from above for the
// grid), the device's default. Normals are not normalised: the sphere's and the box's equal the
// vertex position, the cylinder's is the radial vector as long as the radius.

// One vertex: position, normal, texture coordinate.
struct PrimitiveVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(PrimitiveVertex) == 32, "primitive vertices are 32 bytes");

// The arrays of one mesh. A geometry owns its vertices; its indices are either its own or one of
// the box's static tables, which are never freed. Geometries are not copied (the index pointer
// may point into the object itself).
class PrimitiveGeometry {
public:
    virtual ~PrimitiveGeometry() = default;
    PrimitiveGeometry(const PrimitiveGeometry&) = delete;
    PrimitiveGeometry& operator=(const PrimitiveGeometry&) = delete;

    const PrimitiveVertex* Vertices() const { return vertices_.data(); }
    PrimitiveVertex* Vertices() { return vertices_.data(); }
    int VertexCount() const { return static_cast<int>(vertices_.size()); }
    // Three per triangle; null when the geometry has no triangles.
    const uint32_t* Indices() const { return indexCount_ > 0 ? indices_ : nullptr; }
    int IndexCount() const { return indexCount_; }

protected:
    PrimitiveGeometry() = default;
    // Frees the arrays: no vertices, no triangles.
    void Clear();
    // Vertex storage of count vertices, each zero.
    PrimitiveVertex* ResizeVertices(size_t count);
    // Owned index storage of count indices, used from now on.
    uint32_t* ResizeOwnedIndices(size_t count);
    // Points the indices at a table that outlives the geometry.
    void UseStaticIndices(const uint32_t* table, int count);

private:
    std::vector<PrimitiveVertex> vertices_;
    std::vector<uint32_t> ownedIndices_;
    const uint32_t* indices_ = nullptr;
    int indexCount_ = 0;
};

// A sphere about the origin with y as its pole axis: the north pole, N - 1 rings of 2N + 1
// vertices (the seam vertex repeated for the texture) and the south pole:
// (N - 1)(2N + 1) + 2 vertices and 12 N (N - 1) indices. Fewer than 2 segments make an empty
// geometry (no ring to join the poles to).
class SphereGeometry : public PrimitiveGeometry {
public:
    SphereGeometry(int segments, float radius);
    // Rebuilds with new parameters, freeing the previous arrays first.
    void Build(int segments, float radius);
};

// A cube of edge size about the origin, 8 vertices and 36 indices. Vertex i lies at +size/2 on x
// when bit 2 of i is set (else -size/2), on y by bit 1 and on z by bit 0. Reversed winding swaps
// the second and third vertex of every triangle (front faces inward).
class BoxGeometry : public PrimitiveGeometry {
public:
    BoxGeometry(float size, bool reversed);
    void Build(float size, bool reversed);
    // Rebuilds at size 1.0 and moves every position p to centre + p x extents (per axis:
    // extents = max - min, centre = (min + max) / 2): vertex 0 lands on min, vertex 7 on max. The
    // normals keep their size-1.0 values.
    void SetFromBounds(const BoundingBox& box, bool reversed);
};

// A tube along z from -length/2 to +length/2: S + 1 columns (the seam repeated) of R + 1 rows,
// then the two cap centres (+length/2 first), which are present with or without caps:
// (S + 1)(R + 1) + 2 vertices, 6 S R indices plus 6 S with caps. Fewer than 1 segment or ring
// make an empty geometry.
class CylinderGeometry : public PrimitiveGeometry {
public:
    CylinderGeometry(int segments, int rings, bool caps, float radius, float length);
    void Build(int segments, int rings, bool caps, float radius, float length);
};

// A flat grid in the plane y = centre.y facing +y: (cellsX + 1)(cellsZ + 1) vertices row by row
// (rows along z, columns along x) and 6 cellsX cellsZ indices. Its texture coordinates are the
// offsets from the centre (not normalised). A grid of 0 cells one way is a single row or column
// of vertices without triangles; negative counts make an empty geometry.
class GridGeometry : public PrimitiveGeometry {
public:
    GridGeometry(int cellsX, int cellsZ, float width, float depth, const Vector3& centre);

private:
    void BuildVertices(int cellsX, int cellsZ, float width, float depth, const Vector3& centre);
    void BuildIndices(int cellsX, int cellsZ);
};
