/*
 * Builds the vertices and triangle indices of a sphere, box, cylinder and grid in memory. Each
 * shape sizes its vertex list and fills it in a fixed order, then numbers its triangles by
 * formulas or tables that rely on that order, so the two must change together. Indices are reached
 * through one pointer, which leads either to the geometry's own list or to a constant table shared
 * by the boxes. The sphere and cylinder repeat their first column at the seam, so that u can run
 * from 1 to 0 without wrapping.
 */
#include "models/PrimitiveGeometry.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// The box's triangles, clockwise from outside, and the same with the second and third vertex of
// each exchanged.
constexpr uint32_t kBoxIndices[36] = {7, 6, 2, 7, 2, 3, 5, 0, 4, 5, 1, 0, 7, 5, 4, 7, 4, 6,
                                      6, 4, 0, 6, 0, 2, 2, 0, 1, 2, 1, 3, 3, 1, 5, 3, 5, 7};
constexpr uint32_t kBoxIndicesReversed[36] = {7, 2, 6, 7, 3, 2, 5, 4, 0, 5, 0, 1, 7, 4, 5, 7, 6, 4,
                                              6, 0, 4, 6, 2, 0, 2, 1, 0, 2, 3, 1, 3, 5, 1, 3, 7, 5};

PrimitiveVertex MakeVertex(const Vector3& position, const Vector3& normal, float u, float v) {
    PrimitiveVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Writes one triangle at out and returns the position after it.
uint32_t* PutTriangle(uint32_t* out, uint32_t a, uint32_t b, uint32_t c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    return out + 3;
}

// The offset of step k of count steps across a span centred on 0; a single step (count 0) lies
// at the span's low end.
float SpanOffset(int k, int count, float span) {
    // Step 1 of 4 over a span of 8 gives 2 - 4 = -2. The test on count also avoids a division by
    // zero.
    const float along = count > 0 ? static_cast<float>(k) * span / static_cast<float>(count) : 0.0f;
    return -span / 2.0f + along;
}

} // namespace

void PrimitiveGeometry::Clear() {
    vertices_.clear();
    vertices_.shrink_to_fit();
    ownedIndices_.clear();
    ownedIndices_.shrink_to_fit();
    indices_ = nullptr;
    indexCount_ = 0;
}

PrimitiveVertex* PrimitiveGeometry::ResizeVertices(size_t count) {
    // Every element is reset, even when the count is unchanged; the returned pointer holds until
    // the list is resized or cleared.
    vertices_.assign(count, PrimitiveVertex{});
    return vertices_.data();
}

uint32_t* PrimitiveGeometry::ResizeOwnedIndices(size_t count) {
    ownedIndices_.assign(count, 0u);
    // The assign may have moved the storage, so the shared pointer is taken again after it.
    indices_ = ownedIndices_.data();
    indexCount_ = static_cast<int>(count);
    return ownedIndices_.data();
}

void PrimitiveGeometry::UseStaticIndices(const uint32_t* table, int count) {
    ownedIndices_.clear();
    ownedIndices_.shrink_to_fit();
    // The table is referred to, not copied, and must outlive its use here.
    indices_ = table;
    indexCount_ = count;
}

// Sphere

SphereGeometry::SphereGeometry(int segments, float radius) {
    Build(segments, radius);
}

void SphereGeometry::Build(int segments, float radius) {
    Clear();
    // One segment would have no ring between the poles, and the unsigned n - 2 below would wrap
    // round.
    if (segments < 2) {
        return;
    }
    const uint32_t n = static_cast<uint32_t>(segments);
    const uint32_t rowLength = 2 * n + 1;
    // Two poles and n - 1 rings of 2n + 1 vertices: 4 segments give 3 x 9 + 2 = 29.
    PrimitiveVertex* vertex = ResizeVertices(static_cast<size_t>(n - 1) * rowLength + 2);

    *vertex++ = MakeVertex({0.0f, radius, 0.0f}, {0.0f, radius, 0.0f}, 0.5f, 1.0f);
    for (uint32_t i = 1; i < n; ++i) {
        const float theta = static_cast<float>(i) * kPi / static_cast<float>(n);
        const float sinTheta = std::sin(theta);
        const float cosTheta = std::cos(theta);
        // The last step, j = 2n, returns to the position of j = 0 but with u 0 instead of 1.
        for (uint32_t j = 0; j <= 2 * n; ++j) {
            const float phi = static_cast<float>(j) * kPi / static_cast<float>(n);
            const Vector3 position{radius * sinTheta * std::sin(phi), radius * cosTheta,
                                   radius * sinTheta * std::cos(phi)};
            const float u = 1.0f - static_cast<float>(j) / static_cast<float>(2 * n);
            *vertex++ = MakeVertex(position, position, u, (1.0f - cosTheta) / 2.0f);
        }
    }
    *vertex = MakeVertex({0.0f, -radius, 0.0f}, {0.0f, -radius, 0.0f}, 0.5f, 1.0f);

    // The fans have 2n triangles each and the n - 2 bands 4n each, together 4n(n - 1) triangles; 4
    // segments give 48, or 144 indices.
    uint32_t* out = ResizeOwnedIndices(static_cast<size_t>(12) * n * (n - 1));
    // Top fan round the north pole.
    for (uint32_t k = 2; k <= 2 * n + 1; ++k) {
        // The first ring is vertices 1 to 2n + 1, so the fan closes on the seam's repeated vertex.
        out = PutTriangle(out, 0, k - 1, k);
    }
    // Bands between neighbouring rings.
    for (uint32_t i = 1; i + 1 < n; ++i) {
        for (uint32_t j = 0; j < 2 * n; ++j) {
            // The 1 skips the north pole. With 4 segments, i = 2 and j = 3 give a = 13 and b = 22,
            // the vertex below it on the next ring.
            const uint32_t a = 1 + (i - 1) * rowLength + j;
            const uint32_t b = a + rowLength;
            out = PutTriangle(out, a, b, a + 1);
            out = PutTriangle(out, a + 1, b, b + 1);
        }
    }
    // Bottom fan round the south pole.
    const uint32_t south = (n - 1) * rowLength + 1;
    // With 4 segments the last ring starts at 19 and the south pole is 28, the final vertex. The
    // ring's vertices are taken in falling order, unlike the top fan, so that both fans face
    // outward.
    const uint32_t lastRing = 1 + (n - 2) * rowLength;
    for (uint32_t j = 0; j < 2 * n; ++j) {
        out = PutTriangle(out, south, lastRing + j + 1, lastRing + j);
    }
}

// Box

BoxGeometry::BoxGeometry(float size, bool reversed) {
    Build(size, reversed);
}

void BoxGeometry::Build(float size, bool reversed) {
    Clear();
    const float h = size / 2.0f;
    PrimitiveVertex* vertex = ResizeVertices(8);
    // The bits of the corner number choose the high side: 4 for x, 2 for y, 1 for z. Corner 5 is
    // high x, low y, high z. The index tables depend on this numbering.
    for (uint32_t i = 0; i < 8; ++i) {
        const bool highX = (i & 4u) != 0;
        const float zBit = (i & 1u) != 0 ? 1.0f : 0.0f;
        const Vector3 position{highX ? h : -h, (i & 2u) != 0 ? h : -h, (i & 1u) != 0 ? h : -h};
        vertex[i] = highX ? MakeVertex(position, position, 0.0f, 1.0f - zBit)
                          : MakeVertex(position, position, 1.0f, zBit);
    }
    UseStaticIndices(reversed ? kBoxIndicesReversed : kBoxIndices, 36);
}

void BoxGeometry::SetFromBounds(const BoundingBox& box, bool reversed) {
    // A unit box has corners at -0.5 and 0.5, so scaling by the extents and adding the centre
    // lands on the bounds: x from 2 to 6 has extent 4 and centre 4. Normals and texture
    // coordinates stay those of the unit box.
    Build(1.0f, reversed);
    const Vector3 extents = box.max - box.min;
    const Vector3 centre = (box.min + box.max) * 0.5f;
    PrimitiveVertex* vertex = Vertices();
    for (int i = 0; i < VertexCount(); ++i) {
        Vector3& p = vertex[i].position;
        p = {centre.x + p.x * extents.x, centre.y + p.y * extents.y, centre.z + p.z * extents.z};
    }
}

// Cylinder

CylinderGeometry::CylinderGeometry(int segments, int rings, bool caps, float radius, float length) {
    Build(segments, rings, caps, radius, length);
}

void CylinderGeometry::Build(int segments, int rings, bool caps, float radius, float length) {
    Clear();
    // Both counts are divisors below, so zero must not get past this point.
    if (segments < 1 || rings < 1) {
        return;
    }
    const uint32_t s = static_cast<uint32_t>(segments);
    const uint32_t r = static_cast<uint32_t>(rings);
    const uint32_t columnLength = r + 1;
    // Vertices run column by column along z, with one repeated column at the seam and two cap
    // centres: 8 segments and 2 rings give 9 x 3 + 2 = 29.
    PrimitiveVertex* vertex = ResizeVertices(static_cast<size_t>(s + 1) * columnLength + 2);
    for (uint32_t i = 0; i <= s; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * kPi / static_cast<float>(s);
        const float x = radius * std::cos(angle);
        const float y = radius * std::sin(angle);
        const float u = 1.0f - static_cast<float>(i) / static_cast<float>(s);
        for (uint32_t j = 0; j <= r; ++j) {
            const float z = -length / 2.0f + static_cast<float>(j) * length / static_cast<float>(r);
            *vertex++ = MakeVertex({x, y, z}, {x, y, 0.0f}, u,
                                   static_cast<float>(j) / static_cast<float>(r));
        }
    }
    // The loop left the pointer just past the columns. Both centres are written even without caps,
    // which keeps the vertex count independent of that choice.
    vertex[0] = MakeVertex({0.0f, 0.0f, length / 2.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, 1.0f);
    vertex[1] = MakeVertex({0.0f, 0.0f, -length / 2.0f}, {0.0f, 0.0f, -1.0f}, 0.5f, 1.0f);

    const size_t sideIndices = static_cast<size_t>(6) * s * r;
    uint32_t* out = ResizeOwnedIndices(sideIndices + (caps ? static_cast<size_t>(6) * s : 0));
    for (uint32_t i = 0; i < s; ++i) {
        for (uint32_t j = 0; j < r; ++j) {
            // Adding 1 moves along z and adding r + 1 moves to the next column. With 2 rings, i =
            // 1 and j = 0 give the triangles 3, 7, 4 and 6, 7, 3.
            const uint32_t a = i * columnLength + j;
            out = PutTriangle(out, a, a + r + 2, a + 1);
            out = PutTriangle(out, a + r + 1, a + r + 2, a);
        }
    }
    if (caps) {
        // The caps reuse the side's end vertices, whose normals point outward from the axis; only
        // the centres have normals along z.
        const uint32_t centre = (s + 1) * columnLength;
        // The ring at +length/2, then the ring at -length/2.
        for (uint32_t i = 0; i < s; ++i) {
            out = PutTriangle(out, centre, i * columnLength + r, (i + 1) * columnLength + r);
        }
        for (uint32_t i = 0; i < s; ++i) {
            out = PutTriangle(out, centre + 1, (i + 1) * columnLength, i * columnLength);
        }
    }
}

// Grid

GridGeometry::GridGeometry(int cellsX, int cellsZ, float width, float depth,
                           const Vector3& centre) {
    // Zero cells are allowed and give vertices without triangles; a negative count leaves the
    // geometry empty.
    if (cellsX < 0 || cellsZ < 0) {
        return;
    }
    BuildVertices(cellsX, cellsZ, width, depth, centre);
    BuildIndices(cellsX, cellsZ);
}

void GridGeometry::BuildVertices(int cellsX, int cellsZ, float width, float depth,
                                 const Vector3& centre) {
    const size_t columns = static_cast<size_t>(cellsX) + 1;
    PrimitiveVertex* vertex = ResizeVertices(columns * (static_cast<size_t>(cellsZ) + 1));
    for (int k = 0; k <= cellsZ; ++k) {
        // Offsets from the centre also serve as texture coordinates, so a depth of 4 runs v from
        // -2 to 2.
        const float zOffset = SpanOffset(k, cellsZ, depth);
        for (int m = 0; m <= cellsX; ++m) {
            const float xOffset = SpanOffset(m, cellsX, width);
            *vertex++ = MakeVertex({centre.x + xOffset, centre.y, centre.z + zOffset},
                                   {0.0f, 1.0f, 0.0f}, xOffset, zOffset);
        }
    }
}

void GridGeometry::BuildIndices(int cellsX, int cellsZ) {
    const uint32_t x = static_cast<uint32_t>(cellsX);
    uint32_t* out = ResizeOwnedIndices(static_cast<size_t>(6) * x * static_cast<uint32_t>(cellsZ));
    for (uint32_t k = 0; k < static_cast<uint32_t>(cellsZ); ++k) {
        for (uint32_t m = 0; m < x; ++m) {
            // Rows hold x + 1 vertices. In a grid 2 cells wide, the second cell of the first row
            // has a = 1 and the triangles 1, 4, 5 and 1, 5, 2.
            const uint32_t a = k * (x + 1) + m;
            out = PutTriangle(out, a, a + x + 1, a + x + 2);
            out = PutTriangle(out, a, a + x + 2, a + 1);
        }
    }
}
