#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/GridMesh.h"
#include "scene/TileBlock.h"
#include "services/device/EffectManager.h"
#include "services/math/Vector3.h"
#include "services/textures/Texture.h"

#include <string>
#include <vector>

// The height HeightAt gives where there is no ground (outside the tiles, or on the lower x or z
// line of a cell).
constexpr float kNoGround = -3.4028235e38f;

// The world-space heights of one seabed tile, one per grid vertex.
class SeabedTile {
public:
    explicit SeabedTile(unsigned vertexCount = 0) : heights(vertexCount, 0.0f) {}
    void Swap(SeabedTile& other) { heights.swap(other.heights); }

    std::vector<float> heights;
};

// Lifts grid vertices by the seabed's fractal noise of their world position (their height
// starts at the base height): y = 100 - 530 NoiseTurbulence(x 0.0002327, 0, z 0.0002324, 1) + y,
// and keeps each new height in heights (count entries).
void ApplyNoiseHeights(GridVertex* vertices, unsigned count, float* heights);

// The endless seabed: a 3 x 3 block of grid tiles around the camera, tile k = 3 row + column,
// moved a whole tile at a time. Heights come from noise of the world position, so the ground
// is the same wherever tiles are refilled; they are kept per tile from construction on, with or
// without a device, and answer the ground-height queries. Normals are smoothed across tile
// borders. Drawn with "SandGround.fx": sand, rock and the animated caustics.
class Seabed : public TileBlock {
public:
    static constexpr int kCausticsFrames = 32;

    // cells per tile in x and z, the tile size and the base height of the ground; the tiles
    // stand around tile (0, 0).
    Seabed(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth, float baseHeight);
    Seabed(const Seabed&) = delete;
    Seabed& operator=(const Seabed&) = delete;

    // Loads the sand and the rock from their stored packages; 0.
    platform::HResult CreateDeviceObjects(platform::gfx::Device* device);
    // Refills every tile and loads the caustics frames of "media\\fog.rsp"; 0.
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    // Lets go of the caustics frames; 0.
    platform::HResult LoseDeviceObjects();
    // Lets go of the sand and rock textures; 0.
    platform::HResult DestroyDeviceObjects();

    // The sand or rock package (Windows-form path, kept whatever happens): its texture named
    // after the package's file title with ".dds". kFail, and an empty texture, when the package
    // cannot be opened or holds no such texture.
    platform::HResult LoadSand(const char* path, platform::gfx::Device* device);
    platform::HResult LoadRock(const char* path, platform::gfx::Device* device);

    // Moves the block so that the tile under the eye is its centre.
    void FollowCamera(const Vector3& eye);
    // Gives the shared edge vertices of neighbours a (b = a + 1 to its +x side, or a + 3 to its
    // +z side) one normal from both tiles' sums; one lock of each tile.
    void StitchTileNormals(int a, int b);
    // The same for the vertices where four tiles meet.
    void StitchCornerNormals();

    // The height of the drawn ground at (x, z), kNoGround outside the 3 x 3 block and on the
    // lower x or z line of a cell.
    float HeightAt(float x, float z) const;
    // Steps the caustics animation by the frame clock and draws the nine tiles; 0, or the error
    // of the vertex declaration.
    platform::HResult Render(platform::gfx::Device* device);

    const std::string& SandPath() const { return sandPath_; }
    const std::string& RockPath() const { return rockPath_; }
    const SeabedTile& Heights(int k) const { return heights_[k]; }
    float CausticsFrame() const { return causticsFrame_; }
    const TextureHolder& SandTexture() const { return sandTexture_; }
    const TextureHolder& RockTexture() const { return rockTexture_; }
    const TextureHolder& CausticsTexture(int frame) const { return causticsFrames_[frame]; }

protected:
    // Tile k refilled at its place: heights from the noise, and the mesh (when there is one)
    // lifted and given its normals.
    void RefillTile(int k) override;
    // Swaps tiles a and b with their heights.
    void SwapTiles(int a, int b) override;
    // Stitches the edges and corners.
    void TilesRefilled() override;

private:
    platform::HResult LoadGroundTexture(const char* path, platform::gfx::Device* device,
                                        std::string& storedPath, TextureHolder& texture);

    SeabedTile heights_[9];
    TextureHolder sandTexture_;
    TextureHolder rockTexture_;
    std::string sandPath_ = "scene\\sand\\sand.rsp";
    std::string rockPath_ = "scene\\rock\\rock.rsp";
    TextureHolder causticsFrames_[kCausticsFrames];
    float causticsFrame_ = 0.0f;
    float causticsSpeed_ = 15.0f;
    EffectHandle groundEffect_;
    EffectHandle globalEffect_;
    std::vector<GridVertex> scratch_;
};

// The world's seabed, through which the cameras and the creatures ask the ground height; set by
// the world's constructor, null while no world exists.
extern Seabed* g_seabed;
