#include "models/BoxManipulator.h"
#include "models/DebugDraw.h"

#include "services/math/Matrix4.h"
#include "support/BackBuffer.h"
#include "support/Camera.h"
#include "support/DeviceFixture.h"
#include "support/LitFrame.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kBackground = 0xFF000000u;

// A point of the back buffer in pixels.
struct PixelPoint {
    int x = 0;
    int y = 0;
};

// The three channels of a 0xAARRGGBB pixel.
int Red(uint32_t pixel) {
    return static_cast<int>((pixel >> 16) & 0xFF);
}
int Green(uint32_t pixel) {
    return static_cast<int>((pixel >> 8) & 0xFF);
}
int Blue(uint32_t pixel) {
    return static_cast<int>(pixel & 0xFF);
}

// The scene: a left-handed camera looking at a target, a 60 degree perspective, depth test on,
// lighting with a global ambient and one white directional light. The fixture keeps a
// screenshot of the last frame of each test.
class DebugDrawGlTest : public testing_support::GlDeviceFixture {
protected:
    DebugDrawGlTest() : GlDeviceFixture({kWidth, kHeight, true, gfx::FmtA8R8G8B8}) {}

    void LookAt(const Vector3& eye, const Vector3& target) {
        view_ = testing_support::LookAtView(eye, target);
        projection_ =
            testing_support::PerspectiveFov(3.14159265f / 3.0f, kWidth, kHeight, 0.1f, 100.0f);
        device_->SetTransform(gfx::TsView, view_.data());
        device_->SetTransform(gfx::TsProjection, projection_.data());
    }

    // Clears, sets the lighting and begins the scene.
    void BeginFrame(uint32_t ambient) {
        testing_support::ClearLitFrame(device_, kBackground, ambient, {-0.4f, -0.8f, 0.45f});
        device_->BeginScene();
    }

    std::vector<uint32_t> EndFrame() {
        device_->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> pixels = testing_support::ReadBackBuffer(device_, width, height);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return pixels;
    }

    // Where a world point lands on the back buffer.
    PixelPoint Project(const Vector3& world) const {
        Vector4 p{world.x, world.y, world.z, 1.0f};
        p.Transform(view_ * projection_);
        const float x = (p.x / p.w + 1.0f) * 0.5f * kWidth;
        const float y = (1.0f - p.y / p.w) * 0.5f * kHeight;
        return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, PixelPoint point) {
        return pixels[static_cast<size_t>(point.y) * kWidth + point.x];
    }

    // Keeps a frame that is not the test's last: <suite>/<test>-<label>.png.
    static void KeepScreenshot(const std::vector<uint32_t>& pixels, const std::string& label) {
        EXPECT_FALSE(testing_support::SaveScreenshot(pixels, kWidth, kHeight, label).empty());
    }

    Matrix4 view_;
    Matrix4 projection_;
};

// Pixels drawn (not background) inside a rectangle [x0, x1) x [y0, y1), clipped to the buffer.
int CoveredIn(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1) {
    int covered = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(kHeight)); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(kWidth)); ++x) {
            covered += pixels[static_cast<size_t>(y) * kWidth + x] != kBackground ? 1 : 0;
        }
    }
    return covered;
}

// The first drawn pixel within radius of a point (rows from the top), else the background.
uint32_t NearestDrawn(const std::vector<uint32_t>& pixels, PixelPoint point, int radius) {
    for (int y = point.y - radius; y <= point.y + radius; ++y) {
        for (int x = point.x - radius; x <= point.x + radius; ++x) {
            if (x >= 0 && y >= 0 && x < static_cast<int>(kWidth) && y < static_cast<int>(kHeight) &&
                pixels[static_cast<size_t>(y) * kWidth + x] != kBackground) {
                return pixels[static_cast<size_t>(y) * kWidth + x];
            }
        }
    }
    return kBackground;
}

} // namespace

// The gizmo's axes in their own colours where the camera sees them, nothing beyond their ends.
TEST_F(DebugDrawGlTest, AxisGizmoShowsRedGreenAndBlueAlongItsAxes) {
    LookAt({5.0f, 4.0f, -6.0f}, {1.0f, 1.0f, 1.0f});
    BeginFrame(0xFFFFFFFFu);
    ASSERT_EQ(DrawAxisGizmo(device_, Matrix4(), 4.0f, 0.1f), platform::kOk);
    const std::vector<uint32_t> pixels = EndFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);

    const Vector3 along[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        for (float t : {1.0f, 2.0f, 3.0f, 3.7f}) {
            const uint32_t pixel = At(pixels, Project(along[axis] * t));
            const int channels[3] = {Red(pixel), Green(pixel), Blue(pixel)};
            EXPECT_GE(channels[axis], 250) << "at " << t << std::hex << " " << pixel;
            EXPECT_LE(channels[(axis + 1) % 3], 5) << "at " << t << std::hex << " " << pixel;
            EXPECT_LE(channels[(axis + 2) % 3], 5) << "at " << t << std::hex << " " << pixel;
        }
        // Past the end of the axis (4 long) there is only the background.
        EXPECT_EQ(At(pixels, Project(along[axis] * 4.6f)), kBackground);
    }
}

// Length 4 and thickness 0.1 make a box 4 long and 0.4 thick: seen straight from the front, the
// near face of the x axis (0.2 nearer than the axis, 7.8 from the eye) spans those sizes on
// screen.
TEST_F(DebugDrawGlTest, AxisGizmoIsFourLongAndPointFourThick) {
    LookAt({2.0f, 0.0f, -8.0f}, {2.0f, 0.0f, 0.0f});
    BeginFrame(0xFFFFFFFFu);
    ASSERT_EQ(DrawAxisGizmo(device_, Matrix4(), 4.0f, 0.1f), platform::kOk);
    const std::vector<uint32_t> pixels = EndFrame();

    const auto isRed = [](uint32_t pixel) { return Red(pixel) > 128 && Green(pixel) < 64; };
    // A row below the y axis's box, a column away from the other axes.
    const int row = Project({2.0f, -0.1f, -0.2f}).y;
    const int column = Project({2.0f, 0.0f, -0.2f}).x;
    int length = 0;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        length += isRed(At(pixels, {x, row})) ? 1 : 0;
    }
    int thickness = 0;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
        thickness += isRed(At(pixels, {column, y})) ? 1 : 0;
    }
    const float pixelsPerUnit = kHeight / (7.8f * 2.0f * std::tan(3.14159265f / 6.0f));
    EXPECT_NEAR(length, 4.0f * pixelsPerUnit, 1.5f);
    EXPECT_NEAR(thickness, 0.4f * pixelsPerUnit, 1.5f);
}

// Each unit shape drawn lit at its own place: its centre covered, nothing outside its extent.
TEST_F(DebugDrawGlTest, EachUnitShapeDraws) {
    struct Shape {
        int code;
        const char* name;
        Vector3 position;
        Vector3 halfExtent; // In world units, about the position.
        float yaw;          // Turn about y, so that the cylinder shows its side.
    };
    const Shape shapes[kUnitShapeCount] = {
        {UnitSphere, "sphere", {-3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 0.0f},
        {UnitBox, "box", {-1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, 0.0f},
        {UnitCylinder, "cylinder", {1.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 1.0f}, 3.14159265f / 2.0f},
        {UnitPlane, "plane", {3.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f}, 0.0f},
        {UnitBoxReversed, "box reversed", {-1.0f, 0.0f, 2.5f}, {0.5f, 0.5f, 0.5f}, 0.0f},
    };
    LookAt({3.0f, 3.5f, -6.0f}, {0.0f, 0.0f, 0.5f});
    gfx::Material material;
    material.diffuse = {0.9f, 0.75f, 0.5f, 1.0f};
    material.ambient = {0.9f, 0.75f, 0.5f, 1.0f};

    for (int pass = 0; pass <= kUnitShapeCount; ++pass) {
        // One frame per shape, then all of them together (the test's screenshot).
        BeginFrame(0xFF303030u);
        device_->SetMaterial(&material);
        for (const Shape& shape : shapes) {
            if (pass < kUnitShapeCount && shape.code != pass) {
                continue;
            }
            Matrix4 world;
            world.RotateY(shape.yaw, false);
            world.SetRow(3, shape.position);
            device_->SetTransform(gfx::TsWorld, world.data());
            ASSERT_EQ(DrawUnitShape(device_, shape.code), platform::kOk);
        }
        const std::vector<uint32_t> pixels = EndFrame();
        if (pass == kUnitShapeCount) {
            break;
        }
        const Shape& shape = shapes[pass];
        SCOPED_TRACE(shape.name);
        EXPECT_NE(At(pixels, Project(shape.position)), kBackground);
        // The screen rectangle of the shape's extent, one pixel of margin.
        int x0 = static_cast<int>(kWidth);
        int y0 = static_cast<int>(kHeight);
        int x1 = 0;
        int y1 = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3& h = shape.halfExtent;
            const PixelPoint p = Project(shape.position + Vector3{(corner & 4) ? h.x : -h.x,
                                                                  (corner & 2) ? h.y : -h.y,
                                                                  (corner & 1) ? h.z : -h.z});
            x0 = std::min(x0, p.x - 1);
            y0 = std::min(y0, p.y - 1);
            x1 = std::max(x1, p.x + 2);
            y1 = std::max(y1, p.y + 2);
        }
        const int total = CoveredIn(pixels, 0, 0, kWidth, kHeight);
        EXPECT_GT(total, 30);
        EXPECT_EQ(CoveredIn(pixels, x0, y0, x1, y1), total) << "drawn outside its extent";
        // Lit: more than one shade on a solid shape.
        if (shape.code != UnitPlane && shape.code != UnitBoxReversed) {
            uint32_t lightest = 0;
            uint32_t darkest = 0xFFFFFFFFu;
            for (uint32_t pixel : pixels) {
                if (pixel != kBackground) {
                    lightest = std::max(lightest, pixel & 0xFFu);
                    darkest = std::min(darkest, pixel & 0xFFu);
                }
            }
            EXPECT_GT(lightest, darkest + 20);
        }
    }
}

// The box editor's box in wireframe: its edges drawn, the middle of a face left clear, and the
// fill mode solid again for the next draw.
TEST_F(DebugDrawGlTest, BoxEditorBoxDrawsAsWireframe) {
    LookAt({2.0f, 2.5f, -4.0f}, {0.0f, 0.0f, 0.0f});
    BeginFrame(0xFFFFFFFFu);
    BoxManipulator editor;
    ASSERT_EQ(editor.Draw(device_), platform::kOk);
    std::vector<uint32_t> pixels = EndFrame();
    KeepScreenshot(pixels, "wireframe");
    const int covered = CoveredIn(pixels, 0, 0, kWidth, kHeight);
    EXPECT_GT(covered, 100);
    EXPECT_EQ(At(pixels, Project({0.0f, 0.0f, -0.5f})), kBackground) << "front face filled";
    // A vertical edge of the box in the editor's colour (1, 1, 0.5), lit over a white ambient.
    const uint32_t edge = NearestDrawn(pixels, Project({-0.5f, 0.0f, -0.5f}), 2);
    EXPECT_GE(Red(edge), 250);
    EXPECT_GE(Green(edge), 250);
    EXPECT_GE(Blue(edge), 128);
    EXPECT_LT(Blue(edge), 230);

    // The same box drawn afterwards without the editor fills its faces.
    BeginFrame(0xFFFFFFFFu);
    DrawUnitShape(device_, UnitBox);
    pixels = EndFrame();
    EXPECT_NE(At(pixels, Project({0.0f, 0.0f, -0.5f})), kBackground);
    EXPECT_GT(CoveredIn(pixels, 0, 0, kWidth, kHeight), 2 * covered);
}
