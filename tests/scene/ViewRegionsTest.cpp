#include "scene/ViewRegions.h"

#include "services/math/MathExpect.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewRegionsTest, TheBandKeepsOutOfTheSurfaceAndTheGround) {
    const struct {
        float eye;
        float top;
        float bottom;
    } cases[] = {
        {0.0f, -200.0f, -500.0f},      // at the surface: both held down
        {-100.0f, -200.0f, -500.0f},   // top above -200, bottom above -500
        {-300.0f, -200.0f, -500.0f},   // bottom exactly -500 stays
        {-350.0f, -200.0f, -550.0f},   // only the top is held
        {-600.0f, -400.0f, -800.0f},   // mid-water: eye +- 200
        {-850.0f, -650.0f, -1000.0f},  // only the bottom is held
        {-1100.0f, -700.0f, -1000.0f}, // near the ground: both held up
        {-1500.0f, -700.0f, -1000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eye);
        const ViewBand band = MakeViewBand(c.eye);
        EXPECT_EQ(band.top, c.top);
        EXPECT_EQ(band.bottom, c.bottom);
        EXPECT_GE(band.top - band.bottom, 300.0f);
    }
}

TEST(ViewRegionsTest, RegionsAreBoxesAheadOfTheFlattenedView) {
    // Eye at (100, -600, 0) looking along +x and a little down.
    Matrix4 camera;
    camera.SetAxesFromForward(Vector3{1.0f, -0.3f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, true);
    camera.SetRow(3, Vector3{100.0f, -600.0f, 0.0f});

    const Matrix4 nearRegion = MakeNearViewRegion(camera);
    ExpectVectorNear(nearRegion.GetRow(0), Vector3{0.0f, 0.0f, -500.0f}, 1e-3f); // across
    ExpectVectorNear(nearRegion.GetRow(1), Vector3{0.0f, 400.0f, 0.0f}, 1e-3f);  // the band
    ExpectVectorNear(nearRegion.GetRow(2), Vector3{500.0f, 0.0f, 0.0f}, 1e-3f);  // along
    ExpectVectorNear(nearRegion.GetRow(3), Vector3{700.0f, -600.0f, 0.0f}, 1e-3f);

    const Matrix4 eventRegion = MakeEventViewRegion(camera);
    ExpectVectorNear(eventRegion.GetRow(0), Vector3{0.0f, 0.0f, -1200.0f}, 1e-3f);
    ExpectVectorNear(eventRegion.GetRow(2), Vector3{800.0f, 0.0f, 0.0f}, 1e-3f);
    ExpectVectorNear(eventRegion.GetRow(3), Vector3{1200.0f, -600.0f, 0.0f}, 1e-3f);

    // Schools: top = eye + 200 + margin, down to -1500.
    const Matrix4 school = MakeSchoolViewRegion(camera, 50.0f);
    ExpectVectorNear(school.GetRow(0), Vector3{0.0f, 0.0f, -3150.0f}, 1e-2f);
    ExpectVectorNear(school.GetRow(1), Vector3{0.0f, 1150.0f, 0.0f}, 1e-2f);
    ExpectVectorNear(school.GetRow(3), Vector3{1100.0f, -925.0f, 0.0f}, 1e-2f);
    // Near the surface the top is held at -200.
    camera._42 = -50.0f;
    ExpectVectorNear(MakeSchoolViewRegion(camera, 50.0f).GetRow(1), Vector3{0, 1300.0f, 0}, 1e-2f);

    // Looking straight down: the flattened up axis gives the direction.
    Matrix4 down;
    down.SetAxesFromForward(Vector3{0.0f, -1.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, true);
    down.SetRow(3, Vector3{0.0f, -600.0f, 0.0f});
    const Matrix4 below = MakeNearViewRegion(down);
    ExpectVectorNear(below.GetRow(3), Vector3{0.0f, -600.0f, 600.0f}, 1e-3f);
    ExpectRotationAxes(Matrix4(below.GetRow(0).x / 500.0f, below.GetRow(0).y / 500.0f,
                               below.GetRow(0).z / 500.0f, 0, 0, 1, 0, 0,
                               below.GetRow(2).x / 500.0f, below.GetRow(2).y / 500.0f,
                               below.GetRow(2).z / 500.0f, 0, 0, 0, 0, 1),
                       1e-5f);
}

} // namespace
