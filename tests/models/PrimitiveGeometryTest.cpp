/*
 * Builds sphere, box, cylinder and grid meshes with small parameters and compares their vertex and
 * index arrays with values worked out by hand. Two tests sweep over several shapes for general
 * properties: array sizes, index range, finite positions and winding. The others pin down one
 * shape each, because callers that address vertices by number depend on the exact order. The
 * helpers read a triangle as three consecutive entries of the index array, starting at three times
 * its number. Tests share no state, so each one constructs its own geometry.
 */
#include "models/PrimitiveGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares component by component with an absolute tolerance, since positions made with sine and
// cosine miss the exact value by a few float roundings. It serves for normals as well as
// positions.
void ExpectPoint(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Copies the indices so that they can be looped over or compared as a whole. An empty geometry
// returns early because its index pointer is null. The braces pick the vector's iterator-range
// constructor, as pointers do not convert to uint32_t elements.
std::vector<uint32_t> IndexList(const PrimitiveGeometry& geometry) {
    if (geometry.IndexCount() == 0) {
        return {};
    }
    return {geometry.Indices(), geometry.Indices() + geometry.IndexCount()};
}

// The triangle number must be below IndexCount() / 3, as nothing checks it here. The comparison
// made with the result is strict about the starting corner: {0, 1, 2} and {1, 2, 0} face the same
// way but do not compare equal.
std::vector<uint32_t> Triangle(const PrimitiveGeometry& geometry, int triangle) {
    const uint32_t* index = geometry.Indices() + 3 * triangle;
    return {index[0], index[1], index[2]};
}

// The normal a triangle faces by the device's winding: clockwise seen from its front, which is
// cross(b - a, c - a) in the left-handed world.
Vector3 FrontNormal(const PrimitiveGeometry& geometry, int triangle) {
    // The result is not normalised; its length is twice the triangle's area. Callers look at the
    // sign of a component or a dot product only, and a triangle of zero area gives a zero vector,
    // which fails their strict comparisons.
    const uint32_t* index = geometry.Indices() + 3 * triangle;
    const PrimitiveVertex* v = geometry.Vertices();
    return Cross(v[index[1]].position - v[index[0]].position,
                 v[index[2]].position - v[index[0]].position);
}

// For a convex shape around the origin this point doubles as a direction out of the shape, which
// is what the winding test uses it for.
Vector3 Centroid(const PrimitiveGeometry& geometry, int triangle) {
    const uint32_t* index = geometry.Indices() + 3 * triangle;
    const PrimitiveVertex* v = geometry.Vertices();
    return (v[index[0]].position + v[index[1]].position + v[index[2]].position) * (1.0f / 3.0f);
}

struct CountCase {
    std::string name;
    // A factory rather than a finished object, so that one table can hold different shapes and
    // each is built inside the loop, under the trace that names it.
    std::function<std::unique_ptr<PrimitiveGeometry>()> make;
    int vertices;
    int indices;
};

} // namespace

// Vertex and index counts, including the degenerate parameters, and every index inside the
// vertex array.
TEST(PrimitiveGeometryTest, CountsFollowTheParametersAndIndicesStayInRange) {
    // A sphere of n slices has n - 1 rings of 2n + 1 vertices plus two poles, and 4n(n - 1)
    // triangles: for 8 that is 7 * 17 + 2 = 121 vertices and 224 * 3 = 672 indices. A cylinder has
    // (segments + 1) * (rings + 1) + 2 vertices; 16x1 gives 36, with 96 side indices and 96 more
    // for the caps. A grid has (columns + 1) * (rows + 1) vertices and six indices per cell.
    const std::vector<CountCase> cases = {
        {"sphere 8", [] { return std::make_unique<SphereGeometry>(8, 1.0f); }, 7 * 17 + 2, 672},
        {"sphere 2", [] { return std::make_unique<SphereGeometry>(2, 3.0f); }, 1 * 5 + 2, 24},
        {"sphere 5", [] { return std::make_unique<SphereGeometry>(5, 0.5f); }, 4 * 11 + 2, 240},
        // No ring to join the poles to.
        {"sphere 1", [] { return std::make_unique<SphereGeometry>(1, 1.0f); }, 0, 0},
        {"sphere 0", [] { return std::make_unique<SphereGeometry>(0, 1.0f); }, 0, 0},
        {"box", [] { return std::make_unique<BoxGeometry>(1.0f, false); }, 8, 36},
        {"box reversed", [] { return std::make_unique<BoxGeometry>(2.0f, true); }, 8, 36},
        {"cylinder 16x1 caps",
         [] { return std::make_unique<CylinderGeometry>(16, 1, true, 1.0f, 1.0f); }, 36, 192},
        // The cap centres are there without caps too.
        {"cylinder 16x1",
         [] { return std::make_unique<CylinderGeometry>(16, 1, false, 1.0f, 1.0f); }, 36, 96},
        {"cylinder 5x3 caps",
         [] { return std::make_unique<CylinderGeometry>(5, 3, true, 2.0f, 4.0f); }, 6 * 4 + 2,
         90 + 30},
        {"cylinder 0 segments",
         [] { return std::make_unique<CylinderGeometry>(0, 1, true, 1.0f, 1.0f); }, 0, 0},
        {"cylinder 0 rings",
         [] { return std::make_unique<CylinderGeometry>(8, 0, true, 1.0f, 1.0f); }, 0, 0},
        {"grid 1x1", [] { return std::make_unique<GridGeometry>(1, 1, 1.0f, 1.0f, Vector3{}); }, 4,
         6},
        {"grid 3x2", [] { return std::make_unique<GridGeometry>(3, 2, 6.0f, 4.0f, Vector3{}); }, 12,
         36},
        // One row (or column) of vertices has no triangles.
        {"grid 4x0", [] { return std::make_unique<GridGeometry>(4, 0, 4.0f, 1.0f, Vector3{}); }, 5,
         0},
        {"grid 0x2", [] { return std::make_unique<GridGeometry>(0, 2, 1.0f, 2.0f, Vector3{}); }, 3,
         0},
        {"grid -1x2", [] { return std::make_unique<GridGeometry>(-1, 2, 1.0f, 1.0f, Vector3{}); },
         0, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PrimitiveGeometry> geometry = c.make();
        EXPECT_EQ(geometry->VertexCount(), c.vertices);
        EXPECT_EQ(geometry->IndexCount(), c.indices);
        EXPECT_EQ(geometry->IndexCount() % 3, 0);
        // The pointer is null exactly when there are no triangles, even if there are vertices, as
        // in grid 4x0 with its five.
        EXPECT_EQ(geometry->Indices() == nullptr, c.indices == 0);
        // ASSERT stops the whole test at the first bad index, which avoids a flood of failures but
        // also leaves the later cases unrun.
        for (uint32_t index : IndexList(*geometry)) {
            ASSERT_LT(index, static_cast<uint32_t>(geometry->VertexCount()));
        }
        // A count of zero used as a divisor would show up here as NaN or infinity; the one-row and
        // one-column grids are the cases that could provoke it.
        for (int i = 0; i < geometry->VertexCount(); ++i) {
            const Vector3& p = geometry->Vertices()[i].position;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << "vertex " << i;
        }
    }
}

// Every triangle of the closed shapes faces outward by the device's default (clockwise) winding,
// the grid faces up, and the reversed box faces inward.
TEST(PrimitiveGeometryTest, TrianglesFaceOutwardClockwise) {
    // The sphere is centred on the origin, so a triangle faces outward when its normal and its
    // centroid point the same way.
    const SphereGeometry sphere(6, 2.0f);
    for (int t = 0; t < sphere.IndexCount() / 3; ++t) {
        EXPECT_GT(Dot(FrontNormal(sphere, t), Centroid(sphere, t)), 0.0f) << "sphere " << t;
    }
    const BoxGeometry box(1.0f, false);
    const BoxGeometry reversed(1.0f, true);
    for (int t = 0; t < 12; ++t) {
        EXPECT_GT(Dot(FrontNormal(box, t), Centroid(box, t)), 0.0f) << "box " << t;
        EXPECT_LT(Dot(FrontNormal(reversed, t), Centroid(reversed, t)), 0.0f) << "reversed " << t;
    }
    const CylinderGeometry cylinder(7, 2, true, 1.5f, 3.0f);
    for (int t = 0; t < cylinder.IndexCount() / 3; ++t) {
        Vector3 outward = Centroid(cylinder, t);
        // The sides come first: 7 segments * 2 rings * 2 triangles = 28. From triangle 28 on come
        // the caps, whose normals lie along z, so they need their z of +1.5 or -1.5 kept for the
        // dot product to mean anything.
        if (t < 7 * 2 * 2) {
            outward.z = 0.0f; // Sides face away from the axis.
        }
        EXPECT_GT(Dot(FrontNormal(cylinder, t), outward), 0.0f) << "cylinder " << t;
    }
    // The grid is flat and placed away from the origin, so its centroid says nothing about the
    // facing; the sign of the normal's y is tested instead.
    const GridGeometry grid(3, 2, 3.0f, 2.0f, Vector3{1.0f, 5.0f, -2.0f});
    for (int t = 0; t < grid.IndexCount() / 3; ++t) {
        EXPECT_GT(FrontNormal(grid, t).y, 0.0f) << "grid " << t;
    }
}

// With 8 slices the order is the top pole at 0, seven rings of 17 vertices, then the bottom pole
// at 1 + 7 * 17 = 120. A ring has 17 vertices for 16 steps so that the seam can carry both u = 1
// and u = 0 at one position.
TEST(PrimitiveGeometryTest, SphereRunsFromPoleToPoleRingByRing) {
    const SphereGeometry sphere(8, 1.0f);
    const PrimitiveVertex* v = sphere.Vertices();
    ExpectPoint(v[0].position, {0.0f, 1.0f, 0.0f});
    ExpectPoint(v[120].position, {0.0f, -1.0f, 0.0f});
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[120].v, 1.0f);
    // Ring 1 starts on +z at polar angle pi/8 and turns towards +x; u falls from 1 to 0.
    const float s = std::sin(3.14159265f / 8.0f);
    const float c = std::cos(3.14159265f / 8.0f);
    ExpectPoint(v[1].position, {0.0f, c, s});
    // Four of the 16 steps make a quarter turn, which carries the ring's radius from z over to x.
    ExpectPoint(v[5].position, {s, c, 0.0f});
    ExpectPoint(v[17].position, {0.0f, c, s}); // The seam vertex repeats the first.
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[17].u, 0.0f);
    // On the rings v follows the height, (1 - y) / 2 for a unit radius: here y is about 0.924 and
    // v about 0.038.
    EXPECT_NEAR(v[1].v, (1.0f - c) / 2.0f, 1e-6f);
    for (int i = 0; i < sphere.VertexCount(); ++i) {
        // On a unit sphere around the origin the outward normal and the position are the same
        // vector.
        ExpectPoint(v[i].normal, v[i].position);
        EXPECT_NEAR(v[i].position.Length(), 1.0f, 1e-5f);
    }
    // Top fan, first band, bottom fan.
    EXPECT_EQ(Triangle(sphere, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Triangle(sphere, 15), (std::vector<uint32_t>{0, 16, 17}));
    // The top fan takes triangles 0 to 15. Ring 1 starts at vertex 1 and ring 2 at 1 + 17 = 18, so
    // the first quad has the corners 1, 2, 18 and 19 and is split along 2-18.
    EXPECT_EQ(Triangle(sphere, 16), (std::vector<uint32_t>{1, 18, 2}));
    EXPECT_EQ(Triangle(sphere, 17), (std::vector<uint32_t>{2, 18, 19}));
    // The last ring starts at 103, 17 before the bottom pole. The final 16 triangles are the
    // bottom fan, which names its ring vertices in falling order, opposite to the top fan, because
    // it is seen from below.
    const uint32_t lastRing = 1 + 6 * 17;
    EXPECT_EQ(Triangle(sphere, 224 - 16), (std::vector<uint32_t>{120, lastRing + 1, lastRing}));
}

// Rebuilding must leave nothing of the former mesh: from 121 vertices down to 2 * 7 + 2 = 16 and
// 24 triangles, then to no mesh at all, where the index pointer has to be null again instead of
// stale.
TEST(PrimitiveGeometryTest, SphereBuildAgainReplacesTheArrays) {
    SphereGeometry sphere(8, 1.0f);
    sphere.Build(3, 2.0f);
    EXPECT_EQ(sphere.VertexCount(), 2 * 7 + 2);
    EXPECT_EQ(sphere.IndexCount(), 72);
    ExpectPoint(sphere.Vertices()[0].position, {0.0f, 2.0f, 0.0f});
    sphere.Build(1, 1.0f);
    EXPECT_EQ(sphere.VertexCount(), 0);
    EXPECT_EQ(sphere.Indices(), nullptr);
}

// Bit 4 of a corner's number selects x, bit 2 selects y and bit 1 selects z, set meaning the high
// side. Corner 5 is 4 + 1, hence x and z high and y low.
TEST(PrimitiveGeometryTest, BoxCornersFollowTheBitsOfTheirIndex) {
    const BoxGeometry box(1.0f, false);
    const PrimitiveVertex* v = box.Vertices();
    ExpectPoint(v[5].position, {0.5f, -0.5f, 0.5f});
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Vector3 expected{(i & 4) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                               (i & 1) ? 0.5f : -0.5f};
        ExpectPoint(v[i].position, expected);
        // For an edge of 1 the normal equals the corner position, (+-0.5, +-0.5, +-0.5), so its
        // length is about 0.87 rather than 1.
        ExpectPoint(v[i].normal, expected);
        // x = -h: (1, z bit); x = +h: (0, 1 - z bit).
        EXPECT_FLOAT_EQ(v[i].u, (i & 4) ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(v[i].v, (i & 4) ? 1.0f - (i & 1) : static_cast<float>(i & 1));
    }
    EXPECT_EQ(Triangle(box, 0), (std::vector<uint32_t>{7, 6, 2}));
    EXPECT_EQ(Triangle(box, 11), (std::vector<uint32_t>{3, 5, 7}));

    const BoxGeometry reversed(1.0f, true);
    EXPECT_EQ(Triangle(reversed, 0), (std::vector<uint32_t>{7, 2, 6}));
    EXPECT_EQ(Triangle(reversed, 11), (std::vector<uint32_t>{3, 7, 5}));
    // Swapping the second and third index flips the sign of the cross product, and with it the
    // facing, while the first corner stays where it was.
    for (int t = 0; t < 12; ++t) {
        const std::vector<uint32_t> a = Triangle(box, t);
        EXPECT_EQ(Triangle(reversed, t), (std::vector<uint32_t>{a[0], a[2], a[1]})) << t;
    }
}

// The box starts with edge 3 and unreversed, so the new corners and the reversed triangle 0 both
// show that the call rewrote the arrays. Corner 4 has just the x bit set and so mixes max.x with
// min.y and min.z. The normals keep the +-0.5 of a unit cube although the box is now 4 by 2 by 2.
TEST(PrimitiveGeometryTest, BoxSetFromBoundsSpansTheBoxAndKeepsUnitNormals) {
    BoxGeometry box(3.0f, false);
    BoundingBox bounds;
    bounds.min = {-1.0f, 0.0f, 2.0f};
    bounds.max = {3.0f, 2.0f, 4.0f};
    box.SetFromBounds(bounds, true);
    const PrimitiveVertex* v = box.Vertices();
    ExpectPoint(v[0].position, {-1.0f, 0.0f, 2.0f});
    ExpectPoint(v[7].position, {3.0f, 2.0f, 4.0f});
    ExpectPoint(v[4].position, {3.0f, 0.0f, 2.0f});
    ExpectPoint(v[3].position, {-1.0f, 2.0f, 4.0f});
    ExpectPoint(v[7].normal, {0.5f, 0.5f, 0.5f});
    ExpectPoint(v[0].normal, {-0.5f, -0.5f, -0.5f});
    EXPECT_EQ(Triangle(box, 0), (std::vector<uint32_t>{7, 2, 6}));
}

// Seventeen columns of two rows fill vertices 0 to 33, the last column repeating the first with u
// = 0; the cap centres follow at 34 and 35.
TEST(PrimitiveGeometryTest, CylinderColumnsRowsAndCaps) {
    const CylinderGeometry cylinder(16, 1, true, 1.0f, 1.0f);
    const PrimitiveVertex* v = cylinder.Vertices();
    // Column i holds rows j = 0, 1 from -L/2 to +L/2; u runs 1, 15/16, ..., 0.
    for (int i = 0; i <= 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[2 * i].u, 1.0f - i / 16.0f, 1e-6f);
        EXPECT_NEAR(v[2 * i + 1].u, 1.0f - i / 16.0f, 1e-6f);
        EXPECT_FLOAT_EQ(v[2 * i].v, 0.0f);
        EXPECT_FLOAT_EQ(v[2 * i + 1].v, 1.0f);
        const float angle = i * 2.0f * 3.14159265f / 16.0f;
        ExpectPoint(v[2 * i].position, {std::cos(angle), std::sin(angle), -0.5f});
        ExpectPoint(v[2 * i + 1].position, {std::cos(angle), std::sin(angle), 0.5f});
        ExpectPoint(v[2 * i].normal, {std::cos(angle), std::sin(angle), 0.0f});
    }
    ExpectPoint(v[34].position, {0.0f, 0.0f, 0.5f});
    ExpectPoint(v[34].normal, {0.0f, 0.0f, 1.0f});
    ExpectPoint(v[35].position, {0.0f, 0.0f, -0.5f});
    ExpectPoint(v[35].normal, {0.0f, 0.0f, -1.0f});
    EXPECT_FLOAT_EQ(v[35].u, 0.5f);
    EXPECT_FLOAT_EQ(v[35].v, 1.0f);
    // Sides (a, a + R + 2, a + 1), (a + R + 1, a + R + 2, a); then the +L/2 cap, the -L/2 cap.
    EXPECT_EQ(Triangle(cylinder, 0), (std::vector<uint32_t>{0, 3, 1}));
    EXPECT_EQ(Triangle(cylinder, 1), (std::vector<uint32_t>{2, 3, 0}));
    // The sides end at triangle 31, so each cap takes 16 triangles, from 32 and from 48. The +L/2
    // cap joins odd vertices (row 1) and the other cap even ones; its last triangle, 63, uses
    // columns 16 and 15, vertices 32 and 30.
    EXPECT_EQ(Triangle(cylinder, 32), (std::vector<uint32_t>{34, 1, 3}));
    EXPECT_EQ(Triangle(cylinder, 48), (std::vector<uint32_t>{35, 2, 0}));
    EXPECT_EQ(Triangle(cylinder, 63), (std::vector<uint32_t>{35, 32, 30}));

    // The radius scales the normals; the length places the rows.
    const CylinderGeometry wide(4, 2, false, 3.0f, 8.0f);
    ExpectPoint(wide.Vertices()[0].normal, {3.0f, 0.0f, 0.0f});
    ExpectPoint(wide.Vertices()[1].position, {3.0f, 0.0f, 0.0f});
    ExpectPoint(wide.Vertices()[2].position, {3.0f, 0.0f, 4.0f});
    EXPECT_EQ(Triangle(wide, 0), (std::vector<uint32_t>{0, 4, 1}));
}

// Vertices run row by row, so the number is row * (columns + 1) + column. A cell is split along
// the diagonal from its low corner to its high one, 0 to 3 in the unit grid.
TEST(PrimitiveGeometryTest, GridRowsAlongZColumnsAlongX) {
    const GridGeometry unit(1, 1, 1.0f, 1.0f, Vector3{});
    const PrimitiveVertex* v = unit.Vertices();
    ExpectPoint(v[0].position, {-0.5f, 0.0f, -0.5f});
    ExpectPoint(v[1].position, {0.5f, 0.0f, -0.5f});
    ExpectPoint(v[2].position, {-0.5f, 0.0f, 0.5f});
    ExpectPoint(v[3].position, {0.5f, 0.0f, 0.5f});
    EXPECT_EQ(IndexList(unit), (std::vector<uint32_t>{0, 2, 3, 0, 3, 1}));

    // Texture coordinates are the offsets from the centre, not normalised.
    const GridGeometry grid(2, 1, 4.0f, 6.0f, Vector3{10.0f, 1.0f, -5.0f});
    const PrimitiveVertex* g = grid.Vertices();
    ExpectPoint(g[0].position, {8.0f, 1.0f, -8.0f});
    ExpectPoint(g[4].position, {10.0f, 1.0f, -2.0f});
    ExpectPoint(g[5].position, {12.0f, 1.0f, -2.0f});
    ExpectPoint(g[5].normal, {0.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(g[5].u, 2.0f);
    EXPECT_FLOAT_EQ(g[5].v, 3.0f);
    EXPECT_FLOAT_EQ(g[0].u, -2.0f);
    // Triangles 2 and 3 belong to the second cell, whose corners are 1 and 2 in the low row and 4
    // and 5 in the high one.
    EXPECT_EQ(Triangle(grid, 2), (std::vector<uint32_t>{1, 4, 5}));
    EXPECT_EQ(Triangle(grid, 3), (std::vector<uint32_t>{1, 5, 2}));

    // A single row lies at the low edge of the depth.
    const GridGeometry row(2, 0, 2.0f, 4.0f, Vector3{});
    ExpectPoint(row.Vertices()[2].position, {1.0f, 0.0f, -2.0f});
}
