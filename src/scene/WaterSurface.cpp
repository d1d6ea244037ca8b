/*
 * Draws the water as nine grid tiles whose heights and texture coordinates are computed on the
 * processor. FollowCamera moves the block and sets the light direction that the next Render hands
 * to the effect. Render refills the tiles at the current clock time, sets the effect parameters
 * and draws the tiles in one pass.
 */
#include "scene/WaterSurface.h"

#include "models/RenderStateScope.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "services/core/FrameClock.h"
#include "services/device/ShaderSettings.h"
#include "services/math/Noise.h"
#include "services/storage/ResourcePack.h"
#include "services/textures/TextureLoader.h"

using namespace platform::gfx;
using platform::HResult;

// Adds to the height already there, so the vertices must be flat beforehand or the waves would
// pile up from refill to refill. One noise unit spans about 430 units of x or z and 5 units of t;
// a noise value of 0.5 raises the vertex by 52.5.
void AddWaveHeights(GridVertex* vertices, unsigned count, double t) {
    for (unsigned i = 0; i < count; ++i) {
        GridVertex& vertex = vertices[i];
        const double wave = PerlinNoise(vertex.x * 0.002327f, t * 0.2, vertex.z * 0.002324f);
        vertex.y += 45.0f * static_cast<float>(wave) + 30.0f;
    }
}

void OffsetVertexUVs(GridVertex* vertices, unsigned count, float du, float dv) {
    for (unsigned i = 0; i < count; ++i) {
        vertices[i].u += du;
        vertices[i].v += dv;
    }
}

void ScaleVertexUVs(GridVertex* vertices, unsigned count, float factor) {
    for (unsigned i = 0; i < count; ++i) {
        vertices[i].u *= factor;
        vertices[i].v *= factor;
    }
}

WaterSurface::WaterSurface(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth,
                           float baseHeight)
    : TileBlock(cellsX, cellsZ, tileWidth, tileDepth, baseHeight),
      surfaceEffect_("Watersurface.fx"), globalEffect_("GlobalParameter.fx") {}

HResult WaterSurface::CreateDeviceObjects(Device* device) {
    // Both holders are emptied first, so a pack that fails to open leaves no texture from an
    // earlier call; the result is kOk even then.
    surfaceTexture_ = TextureHolder();
    dudvTexture_ = TextureHolder();
    ResourcePack pack;
    if (pack.Open("media\\WaterSurface.rsp", ByteStream::kDiskFile)) {
        PackTexture loader(&pack);
        surfaceTexture_ = loader.Load("WaterSurface.tga", device);
        dudvTexture_ = loader.Load("WaterDudv.tga", device);
    }
    return platform::kOk;
}

HResult WaterSurface::ResetDeviceObjects(Device* device, const SurfaceDesc& backBuffer) {
    RebuildTiles();
    return platform::kOk;
}

HResult WaterSurface::LoseDeviceObjects() {
    return platform::kOk;
}

HResult WaterSurface::DestroyDeviceObjects() {
    surfaceTexture_ = TextureHolder();
    dudvTexture_ = TextureHolder();
    return platform::kOk;
}

void WaterSurface::FollowCamera(const Matrix4& cameraToWorld) {
    FollowEye(cameraToWorld.GetRow(3));
    const Vector3 forward = cameraToWorld.GetRow(2);
    // The y of 1 keeps the length at 1 or more, so there is a direction even for a vertical view;
    // a forward of (0, 0, 1) gives about (0, 0.71, 0.71).
    Vector3{forward.x, 1.0f, forward.z}.Normalized(fakeLightDir_);
}

void WaterSurface::RefillTile(int k) {
    GridMesh& tile = *tiles_[k];
    const int tileX = tileX_ - 1 + k % 3;
    const int tileZ = tileZ_ - 1 + k / 3;
    tile.ResetFlat(TileOffset(k));
    GridVertex* vertices = tile.LockVertices(0);
    if (vertices == nullptr) {
        return;
    }
    const unsigned count = tile.VertexCount();
    AddWaveHeights(vertices, count, FrameClock::Instance().Time());
    // The shift has to precede the scaling by 1/7: u = 1 in tile index 2 and u = 0 in tile index 3
    // both become 3/7, so the texture runs on across the edge and spans seven tiles.
    OffsetVertexUVs(vertices, count, static_cast<float>(tileX), static_cast<float>(tileZ));
    ScaleVertexUVs(vertices, count, 0.14285715f);
    tile.UnlockVertices();
}

HResult WaterSurface::Render(Device* device) {
    // The wave heights depend on the clock, so the whole block is refilled for each frame, not
    // just the tiles a move uncovered.
    RebuildTiles();
    platform::fx::Effect* global = globalEffect_.GetEffect();
    platform::fx::Effect* surface = surfaceEffect_.GetEffect();
    if (global != nullptr) {
        global->SetInt("g_iNumBones", 0);
        global->SetMatrix("g_WorldMatrix", IdentityMatrix()->data());
    }
    if (surface != nullptr) {
        surface->SetTexture("diffuseTexture", surfaceTexture_.GetResource());
        surface->SetTexture("dudvTexture", dudvTexture_.GetResource());
    }
    if (ShaderSettings::Instance().effectLevel == 0) {
        device->SetTexture(0, nullptr);
    }
    const float time = static_cast<float>(FrameClock::Instance().Time());
    const float waveParams[4] = {0.0f, 0.0f, 0.0f, time};
    if (surface != nullptr) {
        surface->SetValue("l_vWaveParams", waveParams, sizeof waveParams);
    }

    VertexDeclaration* declaration = nullptr;
    // Made for this one draw: a failure returns before any tile is drawn, and the reference is
    // released after the last one.
    const HResult made =
        device->CreateVertexDeclaration(GetGridVertexDeclaration().data(), &declaration);
    if (platform::Failed(made)) {
        return made;
    }
    device->SetVertexDeclaration(declaration);
    {
        // The surface is seen from below: its upper side is culled.
        const CullModeGuard cull(device, CullCw);
        DrawTiles(device, surface);
    }
    declaration->Release();
    return platform::kOk;
}

void WaterSurface::DrawTiles(Device* device, platform::fx::Effect* surface) {
    if (surface == nullptr || platform::Failed(surface->SetTechnique("RenderDiffuse"))) {
        return;
    }
    const float light[3] = {fakeLightDir_.x, fakeLightDir_.y, fakeLightDir_.z};
    surface->SetValue("g_fakeLightDir", light, sizeof light);
    uint32_t passes = 0;
    // End is owed only after a successful Begin, and EndPass only after a successful BeginPass.
    // Just pass 0 is drawn, even when the technique reports more.
    if (platform::Failed(surface->Begin(&passes, 0))) {
        return;
    }
    if (passes > 0 && platform::Succeeded(surface->BeginPass(0))) {
        for (SmartPtr<GridMesh>& tile : tiles_) {
            tile->Draw(device);
        }
        surface->EndPass();
    }
    surface->End();
}
