#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "scene/Seabed.h"
#include "scene/GridVertices.h"
#include "scene/WorldFixture.h"
#include "services/math/Noise.h"
#include "support/TempFolder.h"
#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr float kTile = 2000.0f;
constexpr float kBase = -1200.0f;
constexpr unsigned kCount = 21; // vertices a side: 20 cells

// The ground's height at a grid point, as the noise gives it.
float NoiseHeight(float x, float z) {
    const double turbulence = NoiseTurbulence(x * 0.0002327f, 0.0, z * 0.0002324f, 1.0);
    return 100.0f - 530.0f * static_cast<float>(turbulence) + kBase;
}

using scenetest::Vertices;

// True for a vertex on the outer rim of the 3 x 3 block (tile k, vertex i), whose normal no
// neighbour stitches.
bool OnBlockRim(int k, unsigned i) {
    const unsigned r = i / kCount;
    const unsigned c = i % kCount;
    return (k % 3 == 0 && c == 0) || (k % 3 == 2 && c == kCount - 1) || (k / 3 == 0 && r == 0) ||
           (k / 3 == 2 && r == kCount - 1);
}

// Everything two seabeds hold tile by tile: heights and vertices, and the normals away from the
// rim of the block.
void ExpectSameGround(const Seabed& a, const Seabed& b) {
    ASSERT_EQ(a.TileX(), b.TileX());
    ASSERT_EQ(a.TileZ(), b.TileZ());
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("tile " + std::to_string(k));
        EXPECT_EQ(a.Heights(k).heights, b.Heights(k).heights);
        const std::vector<GridVertex> va = Vertices(a.Tile(k));
        const std::vector<GridVertex> vb = Vertices(b.Tile(k));
        ASSERT_EQ(va.size(), vb.size());
        int differences = 0;
        for (unsigned i = 0; i < va.size(); ++i) {
            const bool samePlace = va[i].x == vb[i].x && va[i].y == vb[i].y && va[i].z == vb[i].z &&
                                   va[i].u == vb[i].u && va[i].v == vb[i].v;
            const bool sameNormal = OnBlockRim(k, i) || (std::fabs(va[i].nx - vb[i].nx) < 1e-6f &&
                                                         std::fabs(va[i].ny - vb[i].ny) < 1e-6f &&
                                                         std::fabs(va[i].nz - vb[i].nz) < 1e-6f);
            if ((!samePlace || !sameNormal) && differences++ < 3) {
                ADD_FAILURE() << "vertex " << i << " differs";
            }
        }
    }
}

// A seabed on the fixture's null device: its tiles have meshes from the start.
class SeabedTest : public scenetest::WorldFixture {};

// Heights -------------------------------------------------------------------------------------

TEST(SeabedHeightTest, HeightAtFollowsTheDrawnTrianglesAndHasNoGroundOnCellLinesAndOutside) {
    // No device: the heights come from the noise all the same.
    Seabed seabed(20, 20, kTile, kTile, kBase);
    ASSERT_FALSE(seabed.Tile(4).HasMesh());
    // The cell from (100, 200) to (200, 300) of the centre tile (cells are 100 units).
    const float h00 = NoiseHeight(100.0f, 200.0f);
    const float h10 = NoiseHeight(200.0f, 200.0f);
    const float h01 = NoiseHeight(100.0f, 300.0f);
    const float h11 = NoiseHeight(200.0f, 300.0f);
    const struct {
        float x, z;
        float expected;
    } cases[] = {
        // Below the diagonal (a < b): triangle (h00, h01, h11).
        {130.0f, 270.0f, h00 + 0.7f * (h01 - h00) + 0.3f * (h11 - h01)},
        // Above it: triangle (h00, h10, h11).
        {170.0f, 230.0f, h00 + 0.7f * (h10 - h00) + 0.3f * (h11 - h10)},
        // On the diagonal both triangles give the same height.
        {150.0f, 250.0f, h00 + 0.5f * (h11 - h00)},
        // The lower x and z lines of a cell, and just inside the x line: no ground.
        {100.0f, 250.0f, kNoGround},
        {std::nextafter(100.0f, 200.0f), 250.0f, kNoGround},
        {150.0f, 200.0f, kNoGround},
        // Outside the 3 x 3 block, two tiles from the centre in x or z: no ground.
        {4000.0f, 250.0f, kNoGround},
        {-4000.0f, 250.0f, kNoGround},
        {150.0f, 3001.0f, kNoGround},
        {150.0f, -3001.0f, kNoGround},
        {NAN, 0.0f, kNoGround},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        const float height = seabed.HeightAt(c.x, c.z);
        if (c.expected == kNoGround) {
            EXPECT_EQ(height, kNoGround);
        } else {
            EXPECT_NEAR(height, c.expected, 0.02f);
        }
    }
    // The edge tiles of the block answer as far as its rim.
    EXPECT_NEAR(seabed.HeightAt(2950.0f, -2950.0f) - NoiseHeight(2900.0f, -3000.0f), 0.0f, 60.0f);
    EXPECT_NE(seabed.HeightAt(2999.0f, 2999.0f), kNoGround);

    // Moving the camera moves the block, also without a device.
    seabed.FollowCamera(Vector3{4100.0f, -1000.0f, 0.0f});
    EXPECT_EQ(seabed.TileX(), 2);
    EXPECT_NEAR(seabed.HeightAt(4130.0f, 270.0f),
                NoiseHeight(4100.0f, 200.0f) +
                    0.7f * (NoiseHeight(4100.0f, 300.0f) - NoiseHeight(4100.0f, 200.0f)) +
                    0.3f * (NoiseHeight(4200.0f, 300.0f) - NoiseHeight(4100.0f, 300.0f)),
                0.02f);
    EXPECT_EQ(seabed.HeightAt(130.0f, 270.0f), kNoGround);
}

TEST_F(SeabedTest, TileHeightsAndMeshesAreTheNoiseAtTheirGridPoints) {
    Seabed seabed(20, 20, kTile, kTile, kBase);
    for (int k : {0, 4, 8}) {
        const std::vector<GridVertex> vertices = Vertices(seabed.Tile(k));
        ASSERT_EQ(vertices.size(), kCount * kCount);
        for (unsigned i : {0u, 10u, 220u, 440u}) {
            EXPECT_EQ(vertices[i].y, NoiseHeight(vertices[i].x, vertices[i].z));
            EXPECT_EQ(seabed.Heights(k).heights[i], vertices[i].y);
        }
        // Tile k stands at ((k mod 3) - 1, (k / 3) - 1) tiles; its texture runs -0.5..0.5.
        EXPECT_EQ(vertices[0].x, (static_cast<float>(k % 3) - 1.0f) * kTile - 1000.0f);
        EXPECT_EQ(vertices[0].z, (static_cast<float>(k / 3) - 1.0f) * kTile - 1000.0f);
        EXPECT_EQ(vertices[0].u, -0.5f);
        EXPECT_EQ(vertices[440].v, 0.5f);
    }
}

// Moving with the camera -----------------------------------------------------------------------

TEST_F(SeabedTest, HeightsRepeatAcrossBackAndForthMovesAndOnlyUncoveredTilesAreRefilled) {
    Seabed seabed(20, 20, kTile, kTile, kBase);
    Seabed still(20, 20, kTile, kTile, kBase);
    const xfile::Mesh* centre = seabed.Tile(4).GetMesh();
    const xfile::Mesh* right = seabed.Tile(5).GetMesh();

    // Across the border at x = 1000 into tile 1: the block moves one tile; the meshes move with
    // the tiles rather than being made again.
    seabed.FollowCamera(Vector3{1000.5f, -1000.0f, 10.0f});
    EXPECT_EQ(seabed.TileX(), 1);
    EXPECT_EQ(seabed.Tile(3).GetMesh(), centre);
    EXPECT_EQ(seabed.Tile(4).GetMesh(), right);
    // Staying inside the tile changes nothing.
    seabed.FollowCamera(Vector3{2900.0f, -1000.0f, 900.0f});
    EXPECT_EQ(seabed.TileX(), 1);
    EXPECT_EQ(seabed.TileZ(), 0);

    for (int round = 0; round < 3; ++round) {
        seabed.FollowCamera(Vector3{-999.0f, -1000.0f, -1200.0f}); // tile (0, -1)
        seabed.FollowCamera(Vector3{10.0f, -1000.0f, 10.0f});      // back to (0, 0)
        ExpectSameGround(seabed, still);
        seabed.FollowCamera(Vector3{2500.0f, -1000.0f, 2500.0f}); // (1, 1), diagonally
        seabed.FollowCamera(Vector3{0.0f, -1000.0f, 0.0f});
        ExpectSameGround(seabed, still);
    }
    EXPECT_EQ(seabed.HeightAt(130.0f, 270.0f), still.HeightAt(130.0f, 270.0f));
}

TEST_F(SeabedTest, AJumpOfThreeOrMoreTilesEqualsWholeTileSteps) {
    const struct { int dx, dz; } jumps[] = {{3, 0}, {0, -3}, {-1, 3}, {4, -5}, {2, 2}};
    for (const auto& jump : jumps) {
        SCOPED_TRACE(std::to_string(jump.dx) + ", " + std::to_string(jump.dz));
        Seabed jumped(20, 20, kTile, kTile, kBase);
        Seabed stepped(20, 20, kTile, kTile, kBase);
        jumped.FollowCamera(Vector3{jump.dx * kTile, -1000.0f, jump.dz * kTile});
        int x = 0;
        int z = 0;
        while (x != jump.dx || z != jump.dz) {
            x += (jump.dx > x) - (jump.dx < x);
            z += (jump.dz > z) - (jump.dz < z);
            stepped.FollowCamera(Vector3{x * kTile, -1000.0f, z * kTile});
        }
        ExpectSameGround(jumped, stepped);
        for (float dx : {-2500.0f, 130.0f, 1777.0f}) {
            const float px = jump.dx * kTile + dx;
            const float pz = jump.dz * kTile + 270.0f;
            EXPECT_EQ(jumped.HeightAt(px, pz), stepped.HeightAt(px, pz));
        }
    }
}

TEST_F(SeabedTest, StitchedEdgesAndCornersShareOnePositionAndNormal) {
    Seabed seabed(20, 20, kTile, kTile, kBase);
    seabed.FollowCamera(Vector3{2100.0f, -1000.0f, -4100.0f});
    std::vector<std::vector<GridVertex>> tiles;
    for (int k = 0; k < 9; ++k) {
        tiles.push_back(Vertices(seabed.Tile(k)));
        ASSERT_EQ(tiles.back().size(), kCount * kCount);
    }
    auto expectShared = [](const GridVertex& a, const GridVertex& b) {
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
        EXPECT_EQ(a.nx, b.nx);
        EXPECT_EQ(a.ny, b.ny);
        EXPECT_EQ(a.nz, b.nz);
        EXPECT_NEAR(a.nx * a.nx + a.ny * a.ny + a.nz * a.nz, 1.0f, 1e-5f);
    };
    int sloped = 0;
    for (int k = 0; k < 9; ++k) {
        for (unsigned i = 0; i < kCount; ++i) {
            if (k % 3 != 2) { // the +x neighbour
                SCOPED_TRACE("x edge " + std::to_string(k) + " row " + std::to_string(i));
                const GridVertex& a = tiles[k][i * kCount + kCount - 1];
                expectShared(a, tiles[k + 1][i * kCount]);
                sloped += a.ny < 0.9999f;
            }
            if (k < 6) { // the +z neighbour
                SCOPED_TRACE("z edge " + std::to_string(k) + " column " + std::to_string(i));
                expectShared(tiles[k][(kCount - 1) * kCount + i], tiles[k + 3][i]);
            }
        }
    }
    EXPECT_GT(sloped, 10); // the ground is not flat
    for (int a : {0, 1, 3, 4}) {
        SCOPED_TRACE("corner " + std::to_string(a));
        const GridVertex& corner = tiles[a][kCount * kCount - 1];
        expectShared(corner, tiles[a + 1][(kCount - 1) * kCount]);
        expectShared(corner, tiles[a + 3][kCount - 1]);
        expectShared(corner, tiles[a + 4][0]);
    }
    // Inside a tile the normal leans away from the uphill side: vertex (11, 3) of the centre
    // tile stands at (2000 + 100, -4000 - 1000 + 300).
    const GridVertex& inner = tiles[4][3 * kCount + 11];
    ASSERT_EQ(inner.x, 2100.0f);
    ASSERT_EQ(inner.z, -4700.0f);
    const float slope = seabed.HeightAt(inner.x + 50.5f, inner.z + 0.5f) -
                        seabed.HeightAt(inner.x - 49.5f, inner.z + 0.5f);
    ASSERT_GT(std::fabs(slope), 0.5f);
    EXPECT_EQ(inner.nx<0.0f, slope> 0.0f);
}

// Loading ------------------------------------------------------------------------------------

TEST_F(SeabedTest, GroundTexturesAreFoundByTheirPackagesFileTitleAndFailuresKeepThePath) {
    testing_support::TempFolder folder;
    tools::ArgbImage image(4, 4, 0xFF806040u);
    tools::PackageWriter named("ground");
    ASSERT_TRUE(named.Add("ground.dds", tools::WriteDds(image, tools::DdsFormat::kA8R8G8B8)));
    ASSERT_TRUE(named.WriteFile(folder.Native("ground.rsp")));
    tools::PackageWriter other("other");
    ASSERT_TRUE(other.Add("ground.dds", tools::WriteDds(image, tools::DdsFormat::kA8R8G8B8)));
    ASSERT_TRUE(other.WriteFile(folder.Native("other.rsp")));
    ASSERT_TRUE(folder.Write("broken.rsp", std::string("not a package")));
    const std::string startFolder = files::CurrentDirectory();

    Seabed seabed(20, 20, kTile, kTile, kBase);
    ASSERT_EQ(seabed.CreateDeviceObjects(device_), kOk);
    EXPECT_TRUE(seabed.SandTexture());
    EXPECT_TRUE(seabed.RockTexture());

    ASSERT_TRUE(files::SetCurrentDirectory(folder.Folder()));
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {"ground.rsp", true},
        // Without an extension the whole path is the title: "ground.dds" in "ground.rsp".
        {"ground", true},
        // The title is the part after the last backslash and before the last ".".
        {folder.File("ground.rsp"), true},
        {"other.rsp", false},   // no "other.dds" inside
        {"missing.rsp", false}, // no such package
        {"broken.rsp", false},  // not a package
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(seabed.LoadSand(c.path.c_str(), device_), c.found ? kOk : kFail);
        EXPECT_EQ(seabed.SandPath(), c.path);
        EXPECT_EQ(static_cast<bool>(seabed.SandTexture()), c.found);
        EXPECT_EQ(seabed.LoadRock(c.path.c_str(), device_), c.found ? kOk : kFail);
        EXPECT_EQ(seabed.RockPath(), c.path);
        EXPECT_EQ(static_cast<bool>(seabed.RockTexture()), c.found);
    }
    EXPECT_EQ(seabed.LoadSand(nullptr, device_), kFail);
    EXPECT_EQ(seabed.SandPath(), "");

    // Without "media\\fog.rsp" the caustics frames stay empty and nothing is reported.
    EXPECT_EQ(seabed.ResetDeviceObjects(device_, backBuffer_), kOk);
    EXPECT_FALSE(seabed.CausticsTexture(0));
    ASSERT_TRUE(files::SetCurrentDirectory(startFolder));
    EXPECT_EQ(seabed.ResetDeviceObjects(device_, backBuffer_), kOk);
    for (int i = 0; i < Seabed::kCausticsFrames; ++i) {
        EXPECT_TRUE(seabed.CausticsTexture(i)) << i;
    }
    EXPECT_EQ(seabed.LoseDeviceObjects(), kOk);
    EXPECT_FALSE(seabed.CausticsTexture(31));
    EXPECT_EQ(seabed.DestroyDeviceObjects(), kOk);
    EXPECT_FALSE(seabed.SandTexture());
    EXPECT_FALSE(seabed.RockTexture());
}

// Drawing ------------------------------------------------------------------------------------

TEST_F(SeabedTest, RenderDrawsTheNineTilesAndTheCausticsFrameStaysInItsRange) {
    Seabed seabed(20, 20, kTile, kTile, kBase);
    ASSERT_EQ(seabed.CreateDeviceObjects(device_), kOk);
    ASSERT_EQ(seabed.ResetDeviceObjects(device_, backBuffer_), kOk);
    ASSERT_NE(EffectHandle("SandGround.fx").GetEffect(), nullptr);
    float previous = seabed.CausticsFrame();
    int wraps = 0;
    for (int frame = 0; frame < 400; ++frame) {
        Frame(false);
        null_->ClearRecord();
        device_->BeginScene();
        ASSERT_EQ(seabed.Render(device_), kOk);
        device_->EndScene();
        ASSERT_EQ(null_->Draws().size(), 9u);
        for (const RecordedDraw& draw : null_->Draws()) {
            EXPECT_TRUE(draw.call.indexed);
            EXPECT_EQ(draw.call.primitiveCount, 800u);
            EXPECT_EQ(draw.call.numVertices, kCount * kCount);
            EXPECT_EQ(draw.stream0Stride, 32u);
            EXPECT_NE(draw.declaration, nullptr);
            EXPECT_EQ(draw.textures[0], seabed.SandTexture().GetResource());
        }
        const float position = seabed.CausticsFrame();
        EXPECT_GE(position, 0.0f);
        EXPECT_LT(position, 32.0f);
        wraps += position < previous;
        previous = position;
    }
    EXPECT_GE(wraps, 2); // 400 frames of 0.02 s at 15 frames a second go round 3.75 times
    // No tile is refilled while the camera stays on its tile.
    const std::vector<GridVertex> before = Vertices(seabed.Tile(4));
    seabed.FollowCamera(Vector3{900.0f, 0.0f, -900.0f});
    EXPECT_EQ(Vertices(seabed.Tile(4)).front().y, before.front().y);
    seabed.LoseDeviceObjects();
    seabed.DestroyDeviceObjects();
}

} // namespace
