#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/GridMesh.h"
#include "scene/TileBlock.h"
#include "services/device/EffectManager.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"
#include "services/textures/Texture.h"

// Lifts grid vertices by waves that move with time t (seconds):
// y += 45 PerlinNoise(x 0.002327, t 0.2, z 0.002324) + 30.
void AddWaveHeights(GridVertex* vertices, unsigned count, double t);
// Texture coordinates moved by (du, dv), or scaled by factor.
void OffsetVertexUVs(GridVertex* vertices, unsigned count, float du, float dv);
void ScaleVertexUVs(GridVertex* vertices, unsigned count, float factor);

// The water surface above the camera, seen from below: a 3 x 3 block of grid tiles around the
// camera like the seabed's, whose waves are refilled every frame from noise moving in time.
// Its texture coordinates run on across tiles and repeat every 7 tiles. Drawn with
// "Watersurface.fx", its underside showing.
class WaterSurface : public TileBlock {
public:
    // cells per tile in x and z, the tile size and the height of the surface; the tiles stand
    // around tile (0, 0).
    WaterSurface(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth,
                 float baseHeight);
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    // Loads "WaterSurface.tga" and "WaterDudv.tga" of "media\\WaterSurface.rsp" (empty when
    // missing); 0.
    platform::HResult CreateDeviceObjects(platform::gfx::Device* device);
    // Refills every tile; 0.
    platform::HResult ResetDeviceObjects(platform::gfx::Device* device,
                                         const platform::gfx::SurfaceDesc& backBuffer);
    // Nothing to do; 0.
    platform::HResult LoseDeviceObjects();
    // Lets go of both textures; 0.
    platform::HResult DestroyDeviceObjects();

    // Moves the block with the camera (its camera-to-world matrix) and turns the surface's
    // light toward the camera's forward direction.
    void FollowCamera(const Matrix4& cameraToWorld);
    // Refills the waves and draws the nine tiles from below (cull mode clockwise inside, given
    // back on every exit); 0, or the error of the vertex declaration.
    platform::HResult Render(platform::gfx::Device* device);

    const Vector3& FakeLightDir() const { return fakeLightDir_; }
    const TextureHolder& SurfaceTexture() const { return surfaceTexture_; }
    const TextureHolder& DudvTexture() const { return dudvTexture_; }

protected:
    // Tile k refilled at its place with the waves of the frame clock's time.
    void RefillTile(int k) override;

private:
    void DrawTiles(platform::gfx::Device* device, platform::fx::Effect* surface);

    TextureHolder surfaceTexture_;
    TextureHolder dudvTexture_;
    EffectHandle surfaceEffect_;
    EffectHandle globalEffect_;
    Vector3 fakeLightDir_{0.0f, 1.0f, 0.0f};
};
