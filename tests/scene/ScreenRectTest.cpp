/*
 * Checks the arithmetic that turns normalised screen bounds (-1..1, y up) into pixel rectangles
 * and textured quads, and the projection of a 3D box that yields such bounds. The rectangle and
 * corner tests are pure calculation. Drawing and projecting run on a null device: the first
 * inspects the draw it recorded, the second relies on the view and projection transforms set on it
 * beforehand. Rectangles made from bounds are widened by a pixel and clamped, whereas quads keep
 * the exact edges and shift them by half a pixel.
 */
#include "models/BoundingBox.h"
#include "platform/gfx/Constants.h"
#include "scene/PostProcessSupport.h"
#include "scene/ScreenQuad.h"
#include "scene/ScreenRect.h"
#include "services/math/Matrix4.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

void ExpectRect(const Rect& rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

// Positions and texture coordinates tolerate float rounding, but z and rhw must be exactly zero.
void ExpectCorner(const ScreenQuadVertex& corner, float x, float y, float u, float v) {
    EXPECT_FLOAT_EQ(corner.x, x);
    EXPECT_FLOAT_EQ(corner.y, y);
    EXPECT_FLOAT_EQ(corner.u, u);
    EXPECT_FLOAT_EQ(corner.v, v);
    EXPECT_EQ(corner.z, 0.0f);
    EXPECT_EQ(corner.rhw, 0.0f);
}

// Rectangles from normalised bounds in a 320 x 240 target --------------------------------------

TEST(ScreenRectTest, BoundsBecomePixelRectanglesWidenedAndKeptInTheTarget) {
    // The three results widen the same edges by different amounts. For "middle half" the exact x
    // edges are 80 and 240: FromNormalizedBounds gives 79 and 241, ToPixelRect widens that again
    // to 78 and 243, and ClampRectToTarget gives 79 and 242. The right and bottom gain one more
    // than the left and top lose.
    struct Case {
        const char* name;
        NormalizedBounds bounds;
        float left, top, right, bottom; // FromNormalizedBounds
        Rect pixels;                    // its ToPixelRect
        Rect clamped;                   // ClampRectToTarget
    };
    const Case cases[] = {
        {"whole screen", {-1, -1, 1, 1}, 0, 0, 320, 240, {0, 0, 320, 240}, {0, 0, 320, 240}},
        {"middle half",
         {-0.5f, -0.5f, 0.5f, 0.5f},
         79,
         59,
         241,
         181,
         {78, 58, 243, 183},
         {79, 59, 242, 182}},
        // y is up in the bounds and down in pixels.
        {"upper left quarter", {-1, 0, 0, 1}, 0, 0, 161, 121, {0, 0, 163, 123}, {0, 0, 162, 122}},
        // Off the screen to the right: empty (left beyond right).
        {"off to the right",
         {1.5f, -0.25f, 1, 0.25f},
         399,
         89,
         320,
         151,
         {398, 88, 320, 153},
         {399, 89, 320, 152}},
    };
    for (const Case& c : cases) {
        // A failure inside ExpectRect is reported at the helper's own line, so the trace is what
        // tells which case failed.
        SCOPED_TRACE(c.name);
        const ScreenRect rect = ScreenRect::FromNormalizedBounds(320, 240, c.bounds);
        EXPECT_FLOAT_EQ(rect.left, c.left);
        EXPECT_FLOAT_EQ(rect.top, c.top);
        EXPECT_FLOAT_EQ(rect.right, c.right);
        EXPECT_FLOAT_EQ(rect.bottom, c.bottom);
        // The rectangle carries its target's size because ToPixelRect takes no size argument and
        // clamps to these fields.
        EXPECT_EQ(rect.width, 320u);
        EXPECT_EQ(rect.height, 240u);
        Rect pixels;
        rect.ToPixelRect(pixels);
        ExpectRect(pixels, c.pixels.left, c.pixels.top, c.pixels.right, c.pixels.bottom);
        Rect clamped;
        ClampRectToTarget(c.bounds, clamped, 320, 240);
        ExpectRect(clamped, c.clamped.left, c.clamped.top, c.clamped.right, c.clamped.bottom);
    }
    // Fractions are cut towards zero before the widening; corners far off the screen saturate.
    ScreenRect fraction{10.7f, 3.2f, 20.9f, 30.99f, 64, 64};
    Rect pixels;
    fraction.ToPixelRect(pixels);
    // 10.7 is cut to 10 and becomes 9, and 20.9 is cut to 20 and becomes 22; rounding to nearest
    // would give 10 and 23.
    ExpectRect(pixels, 9, 2, 22, 32);
    // 1e20 doesn't fit a 32-bit integer, and converting it directly is undefined in C++, so the
    // limits have to be applied before the cast.
    ScreenRect far{-1e20f, -1e20f, 1e20f, 1e20f, 64, 64};
    far.ToPixelRect(pixels);
    ExpectRect(pixels, 0, 0, 64, 64);
}

// Screen quads --------------------------------------------------------------------------------

TEST(ScreenQuadTest, CornersSitHalfAPixelBeforePixelCentres) {
    // Corners run top left, top right, bottom left, bottom right, the order a two-triangle strip
    // needs. Each position is the pixel edge minus 0.5, while u and v span the full 0..1.
    ScreenQuad whole;
    whole.Init(4, 2);
    ExpectCorner(whole.corners[0], -0.5f, -0.5f, 0, 0);
    ExpectCorner(whole.corners[1], 3.5f, -0.5f, 1, 0);
    ExpectCorner(whole.corners[2], -0.5f, 1.5f, 0, 1);
    ExpectCorner(whole.corners[3], 3.5f, 1.5f, 1, 1);

    const ScreenQuad middle =
        ScreenQuad::FromNormalizedBounds(320, 240, NormalizedBounds{-0.5f, -0.5f, 0.5f, 0.5f});
    // No widening here, unlike ScreenRect: the left edge is 80, so x is 80 - 0.5 and u is 80 /
    // 320.
    ExpectCorner(middle.corners[0], 79.5f, 59.5f, 0.25f, 0.25f);
    ExpectCorner(middle.corners[1], 239.5f, 59.5f, 0.75f, 0.25f);
    ExpectCorner(middle.corners[2], 79.5f, 179.5f, 0.25f, 0.75f);
    ExpectCorner(middle.corners[3], 239.5f, 179.5f, 0.75f, 0.75f);

    // Drawing into a quarter-size rectangle while sampling the full-size one.
    const ScreenRect small{8, 4, 40, 36, 320, 240};
    // Positions come from the first rectangle and u, v from the second, divided by its own target
    // size: 32 / 320 = 0.1 and 144 / 240 = 0.6.
    const ScreenRect large{32, 16, 160, 144, 320, 240};
    ScreenQuad quad = ScreenQuad::FromRects(small, large);
    ExpectCorner(quad.corners[0], 7.5f, 3.5f, 0.1f, 16.0f / 240);
    ExpectCorner(quad.corners[1], 39.5f, 3.5f, 0.5f, 16.0f / 240);
    ExpectCorner(quad.corners[2], 7.5f, 35.5f, 0.1f, 0.6f);
    ExpectCorner(quad.corners[3], 39.5f, 35.5f, 0.5f, 0.6f);
    // Scaled four times about the pixel centres it covers the large rectangle; u, v stay.
    quad.ScaleAboutPixelCentres(4.0f);
    // The half pixel is taken out before scaling and put back after: (7.5 + 0.5) * 4 - 0.5 = 31.5.
    // Multiplying 7.5 directly would give 30 and miss the large rectangle's edge.
    ExpectCorner(quad.corners[0], 31.5f, 15.5f, 0.1f, 16.0f / 240);
    ExpectCorner(quad.corners[3], 159.5f, 143.5f, 0.5f, 0.6f);
}

// A suite of its own, since googletest doesn't let TEST and TEST_F share one suite name.
class ScreenQuadDrawTest : public NullDeviceFixture {};

TEST_F(ScreenQuadDrawTest, DrawsATwoTriangleStripFromMemory) {
    ScreenQuad quad;
    quad.Init(16, 8);
    device_->SetFVF(kScreenQuadFvf);
    // Stops the test on failure, because back() below needs at least one recorded draw.
    ASSERT_EQ(quad.Draw(device_), kOk);
    const RecordedDraw& draw = null_->Draws().back();
    EXPECT_EQ(draw.call.type, PtTriangleStrip);
    EXPECT_EQ(draw.call.primitiveCount, 2u);
    // Six floats a vertex: x, y, z, rhw, u, v.
    EXPECT_EQ(draw.stream0Stride, 24u);
    EXPECT_EQ(draw.fvf, 0x104u);
    const std::vector<ScreenQuadVertex> corners = scenetest::QuadCorners(draw.userVertexBytes);
    ASSERT_EQ(corners.size(), 4u);
    ExpectCorner(corners[3], 15.5f, 7.5f, 1, 1);
}

// Projection of a box ------------------------------------------------------------------------

class ProjectBoxTest : public NullDeviceFixture {
protected:
    // This runs before SetUp, so the base fixture's constructor must already have made device_.
    ProjectBoxTest() {
        // A 90-degree view looking along +z from the origin, near 1, far 100.
        const float zn = 1.0f;
        const float zf = 100.0f;
        // Laid out for row vectors: w becomes the view depth z, so a corner lands at x / z and y /
        // z. Depth maps to 0 at zn and 1 at zf.
        const Matrix4 projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                                 -zn * zf / (zf - zn), 0);
        device_->SetTransform(TsView, Matrix4().data());
        device_->SetTransform(TsProjection, projection.data());
    }

    NormalizedBounds Project(const Vector3& min, const Vector3& max, float worldX = 0.0f) {
        BoundingBox box;
        box.min = min;
        box.max = max;
        Matrix4 world;
        // _41 is the x translation in this row-vector layout.
        world._41 = worldX;
        return ProjectBoxToScreen(device_, box, world);
    }
};

TEST_F(ProjectBoxTest, CornersProjectThroughWorldViewAndProjection) {
    struct Case {
        const char* name;
        Vector3 min, max;
        float worldX;
        NormalizedBounds expected;
    };
    // With worldX 2 the box spans x from 1 to 3. The smallest x / w comes from the far face, 1 /
    // 6, and the largest from the near face, 3 / 4, so both depths must be examined. On the eye
    // plane w is 0 and the division has no usable result, hence the full-screen answer.
    const Case cases[] = {
        // Corners at depth 4 and 6: x / w is +-1/4 or +-1/6.
        {"ahead", {-1, -1, 4}, {1, 1, 6}, 0, {-0.25f, -0.25f, 0.25f, 0.25f}},
        {"moved right by the world", {-1, -1, 4}, {1, 1, 6}, 2, {1.0f / 6, -0.25f, 0.75f, 0.25f}},
        // Beyond the right edge: max clamped to 1, min beyond it, so nothing is on screen.
        {"off to the right", {-1, -1, 4}, {1, 1, 6}, 100, {99.0f / 6, -0.25f, 1, 0.25f}},
        {"larger than the view", {-50, -50, 4}, {50, 50, 6}, 0, {-1, -1, 1, 1}},
        // A corner behind the eye: the box reaches round it, so it covers the whole screen.
        {"around the eye", {-1, -1, -1}, {1, 1, 1}, 0, {-1, -1, 1, 1}},
        {"on the eye plane", {-1, -1, 0}, {1, 1, 6}, 0, {-1, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NormalizedBounds bounds = Project(c.min, c.max, c.worldX);
        EXPECT_NEAR(bounds.minX, c.expected.minX, 1e-5f);
        EXPECT_NEAR(bounds.minY, c.expected.minY, 1e-5f);
        EXPECT_NEAR(bounds.maxX, c.expected.maxX, 1e-5f);
        EXPECT_NEAR(bounds.maxY, c.expected.maxY, 1e-5f);
    }
}

} // namespace
