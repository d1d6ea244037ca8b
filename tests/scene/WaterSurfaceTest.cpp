/*
 * Renders a three-by-three block of water tiles on a null device and checks the vertices and the
 * recorded calls. Heights are compared with the same noise at the same time, so the clock must not
 * step between Render and reading the time. Further tests move the block with the camera and check
 * that the cull mode is given back after drawing.
 */
#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "scene/WaterSurface.h"
#include "scene/GridVertices.h"
#include "scene/WorldFixture.h"
#include "services/core/FrameClock.h"
#include "services/math/Noise.h"

#include <cmath>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr unsigned kCount = 11; // vertices a side: 10 cells

using scenetest::Vertices;

class WaterSurfaceTest : public scenetest::WorldFixture {
protected:
    uint32_t CullMode() {
        uint32_t value = 0;
        device_->GetRenderState(RsCullMode, &value);
        return value;
    }
};

TEST_F(WaterSurfaceTest, WavesMoveWithTimeAndTextureCoordinatesRunOnAcrossTiles) {
    WaterSurface water(10, 10, 2000.0f, 2000.0f, 0.0f);
    ASSERT_EQ(water.CreateDeviceObjects(device_), kOk);
    EXPECT_TRUE(water.SurfaceTexture());
    EXPECT_TRUE(water.DudvTexture());
    // A camera at the origin keeps tile (0, 0) in the centre, which the tile numbers below rely
    // on.
    water.FollowCamera(*::IdentityMatrix());
    Frame(false);
    ASSERT_EQ(water.Render(device_), kOk);
    const double t = FrameClock::Instance().Time();
    std::vector<std::vector<GridVertex>> tiles;
    // Tiles go row by row with x running fastest: 3 is (-1, 0), 4 the centre, 8 is (1, 1).
    for (int k = 0; k < 9; ++k) {
        tiles.push_back(Vertices(water.Tile(k)));
        ASSERT_EQ(tiles.back().size(), kCount * kCount);
    }
    for (int k = 0; k < 9; ++k) {
        const float tileX = static_cast<float>(k % 3 - 1);
        const float tileZ = static_cast<float>(k / 3 - 1);
        for (const GridVertex& v : tiles[k]) {
            const double wave = PerlinNoise(v.x * 0.002327f, t * 0.2, v.z * 0.002324f);
            EXPECT_NEAR(v.y, 45.0f * static_cast<float>(wave) + 30.0f, 1e-3f);
            EXPECT_EQ(v.ny, 1.0f); // the water keeps its flat normals
            // The texture repeats every 7 tiles and runs on from tile to tile.
            EXPECT_NEAR(v.u, (tileX + (v.x - tileX * 2000.0f) / 2000.0f) / 7.0f, 1e-5f);
            // For tileZ = 1 and z = 3000 this is (1 + 0.5) / 7 = 0.214, the same as z / 14000.
            EXPECT_NEAR(v.v, (tileZ + (v.z - tileZ * 2000.0f) / 2000.0f) / 7.0f, 1e-5f);
        }
    }
    // The last column of the left tile lies on the first column of the centre. The values must be
    // exactly equal, or a seam would show.
    for (unsigned r = 0; r < kCount; ++r) {
        EXPECT_EQ(tiles[3][r * kCount + kCount - 1].u, tiles[4][r * kCount].u);
        EXPECT_EQ(tiles[3][r * kCount + kCount - 1].y, tiles[4][r * kCount].y);
    }

    // Half a second later the surface has moved.
    for (int i = 0; i < 25; ++i) {
        Frame(false);
    }
    // Vertices are rewritten by Render, so the passed time shows only after another call.
    ASSERT_EQ(water.Render(device_), kOk);
    int moved = 0;
    const std::vector<GridVertex> later = Vertices(water.Tile(4));
    for (unsigned i = 0; i < later.size(); ++i) {
        moved += later[i].y != tiles[4][i].y;
    }
    EXPECT_GT(moved, 100);
    water.DestroyDeviceObjects();
    EXPECT_FALSE(water.SurfaceTexture());
}

TEST_F(WaterSurfaceTest, TheBlockFollowsTheCameraAndTheLightTurnsWithIt) {
    WaterSurface water(10, 10, 2000.0f, 2000.0f, 0.0f);
    Matrix4 camera = *::IdentityMatrix();
    camera.SetRow(2, Vector3{0.6f, -0.8f, 0.0f}); // looking ahead in +x and down
    camera.SetRow(3, Vector3{-5100.0f, -900.0f, 7000.0f});
    water.FollowCamera(camera);
    // -5100 / 2000 = -2.55 goes to tile -3. 7000 / 2000 = 3.5 lies on the border of tiles 3 and 4
    // and goes to the upper one.
    EXPECT_EQ(water.TileX(), -3);
    EXPECT_EQ(water.TileZ(), 4);
    const Vector3 light = water.FakeLightDir();
    // The view direction loses its y and gets 1 instead: (0.6, 1, 0), whose length is the root of
    // 1.36.
    EXPECT_NEAR(light.x, 0.6f / std::sqrt(1.36f), 1e-6f);
    EXPECT_NEAR(light.y, 1.0f / std::sqrt(1.36f), 1e-6f);
    EXPECT_EQ(light.z, 0.0f);
    Frame(false);
    water.Render(device_);
    const std::vector<GridVertex> centre = Vertices(water.Tile(4));
    ASSERT_FALSE(centre.empty());
    // A tile is centred on its number times 2000, so its first vertex lies 1000 lower, at x =
    // -7000.
    EXPECT_EQ(centre.front().x, -3.0f * 2000.0f - 1000.0f);
    EXPECT_EQ(centre.front().z, 4.0f * 2000.0f - 1000.0f);
}

TEST_F(WaterSurfaceTest, TheSurfaceShowsItsUndersideAndTheCullModeIsGivenBack) {
    WaterSurface water(10, 10, 2000.0f, 2000.0f, 0.0f);
    ASSERT_EQ(water.CreateDeviceObjects(device_), kOk);
    for (uint32_t mode : {uint32_t{CullCcw}, uint32_t{CullNone}, uint32_t{CullCw}}) {
        SCOPED_TRACE(mode);
        device_->SetRenderState(RsCullMode, mode);
        // Cleared after the mode is set; otherwise the test's own SetRenderState would be found in
        // the calls checked below.
        null_->ClearRecord();
        device_->BeginScene();
        ASSERT_EQ(water.Render(device_), kOk);
        device_->EndScene();
        ASSERT_EQ(null_->Draws().size(), 9u);
        for (const RecordedDraw& draw : null_->Draws()) {
            EXPECT_EQ(draw.renderStates[RsCullMode], uint32_t{CullCw});
            // 10 by 10 cells of two triangles each.
            EXPECT_EQ(draw.call.primitiveCount, 200u);
        }
        EXPECT_EQ(CullMode(), mode);
        if (mode == CullCw) {
            // Already clockwise: the state is never written.
            for (const RecordedCall& call : null_->Calls()) {
                EXPECT_FALSE(call.name == "SetRenderState" && call.args[0] == RsCullMode);
            }
        }
    }
    water.DestroyDeviceObjects();
}

} // namespace
