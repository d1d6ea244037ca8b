/*
 * Shapes nine ground tiles from noise, answers height queries from a copy of their heights, and
 * draws them with animated caustics. RefillTile, SwapTiles and TilesRefilled override the tile
 * block's virtual methods: the first fills one tile's heights and mesh, the second keeps both in
 * step when tiles trade places, and the last evens out normals over shared borders once neighbours
 * are filled. HeightAt reads only the stored heights, so it works without a mesh. Sand and rock
 * textures follow the create and destroy calls, caustics frames the reset and lose calls.
 */
#include "scene/Seabed.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "services/core/FrameClock.h"
#include "services/math/Matrix4.h"
#include "services/math/Noise.h"
#include "services/storage/PathText.h"
#include "services/storage/ResourcePack.h"
#include "services/textures/TextureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

using namespace platform::gfx;
using platform::HResult;

Seabed* g_seabed = nullptr;

namespace {

// The caustics frame entries of "media\\fog.rsp": "Waterfog00.tga" .. "Waterfog31.tga".
std::string CausticsFrameName(int frame) {
    char name[32] = {};
    std::snprintf(name, sizeof name, "Waterfog%02d.tga", frame);
    return name;
}

// The device texture of a holder, or null.
BaseTexture* DeviceTexture(const TextureHolder& holder) {
    return holder.GetResource();
}

} // namespace

void ApplyNoiseHeights(GridVertex* vertices, unsigned count, float* heights) {
    for (unsigned i = 0; i < count; ++i) {
        GridVertex& vertex = vertices[i];
        const double turbulence =
            NoiseTurbulence(vertex.x * 0.0002327f, 0.0, vertex.z * 0.0002324f, 1.0);
        // The noise is added to the height already in the vertex, so running this twice on the
        // same vertices would lift them twice. A base height of 0 and a turbulence of 0.5 give 100
        // - 265 = -165.
        vertex.y = 100.0f - 530.0f * static_cast<float>(turbulence) + vertex.y;
        heights[i] = vertex.y;
    }
}

Seabed::Seabed(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth, float baseHeight)
    : TileBlock(cellsX, cellsZ, tileWidth, tileDepth, baseHeight), groundEffect_("SandGround.fx"),
      globalEffect_("GlobalParameter.fx") {
    // The arrays need their full size before the rebuild, because RefillTile writes through a raw
    // pointer and never resizes them.
    for (SeabedTile& tile : heights_) {
        tile = SeabedTile(countX_ * countZ_);
    }
    // The heights answer ground queries from the start, before any device exists.
    RebuildTiles();
}

HResult Seabed::CreateDeviceObjects(Device* device) {
    // The results are ignored: a missing package leaves an empty texture but does not fail device
    // creation.
    LoadSand(sandPath_.c_str(), device);
    LoadRock(rockPath_.c_str(), device);
    return platform::kOk;
}

HResult Seabed::ResetDeviceObjects(Device* device, const SurfaceDesc& backBuffer) {
    RebuildTiles();
    ResourcePack pack;
    // If the pack does not open, the frame holders stay as they are and the reset still succeeds.
    if (pack.Open("media\\fog.rsp", ByteStream::kDiskFile)) {
        PackTexture loader(&pack);
        for (int i = 0; i < kCausticsFrames; ++i) {
            causticsFrames_[i] = loader.Load(CausticsFrameName(i).c_str(), device);
        }
    }
    return platform::kOk;
}

HResult Seabed::LoseDeviceObjects() {
    for (TextureHolder& frame : causticsFrames_) {
        frame = TextureHolder();
    }
    return platform::kOk;
}

HResult Seabed::DestroyDeviceObjects() {
    sandTexture_ = TextureHolder();
    rockTexture_ = TextureHolder();
    return platform::kOk;
}

HResult Seabed::LoadSand(const char* path, Device* device) {
    return LoadGroundTexture(path, device, sandPath_, sandTexture_);
}

HResult Seabed::LoadRock(const char* path, Device* device) {
    return LoadGroundTexture(path, device, rockPath_, rockTexture_);
}

HResult Seabed::LoadGroundTexture(const char* path, Device* device, std::string& storedPath,
                                  TextureHolder& texture) {
    // The path is stored before anything can fail, so a later CreateDeviceObjects tries it again.
    // A null path becomes an empty one.
    storedPath = path != nullptr ? path : "";
    // The old texture goes first, so a failed load never leaves the previous ground showing under
    // the new path.
    texture = TextureHolder();
    ResourcePack pack;
    if (!pack.Open(storedPath.c_str(), ByteStream::kDiskFile)) {
        return platform::kFail;
    }
    PackTexture loader(&pack);
    // "scene\\sand\\sand.rsp" leads to the entry "sand.dds".
    const std::string name = std::string(PathStemRange(storedPath)) + ".dds";
    texture = loader.Load(name.c_str(), device);
    return texture ? platform::kOk : platform::kFail;
}

void Seabed::FollowCamera(const Vector3& eye) {
    FollowEye(eye);
}

void Seabed::SwapTiles(int a, int b) {
    TileBlock::SwapTiles(a, b);
    // HeightAt uses one index k for the tile's place and its heights, so the two must move
    // together or queries would answer for the wrong tile.
    heights_[a].Swap(heights_[b]);
}

void Seabed::RefillTile(int k) {
    GridMesh& tile = *tiles_[k];
    const unsigned count = countX_ * countZ_;
    float* heights = heights_[k].heights.data();
    const Vector3 offset = TileOffset(k);
    // The tile is flattened at its new offset first, since the noise both samples the vertex
    // position and adds to its height.
    tile.ResetFlat(offset);
    GridVertex* vertices = tile.LockVertices(0);
    if (vertices == nullptr) {
        // Without a mesh the heights still follow the noise at the tile's grid points.
        scratch_.resize(count);
        FillFlatVertices(scratch_.data(), countX_, countZ_, tileWidth_, tileDepth_, offset);
        ApplyNoiseHeights(scratch_.data(), count, heights);
        return;
    }
    ApplyNoiseHeights(vertices, count, heights);
    tile.UnlockVertices();
    // Normals depend on the lifted heights, so they come last. Those on shared borders are
    // replaced later by the stitching.
    tile.ComputeNormals();
}

void Seabed::TilesRefilled() {
    // Each tile is paired with its +x and +z neighbours where it has them, which covers the 12
    // inner edges once each. Tile 8 has neither, so the loop stops at 7.
    for (int k = 0; k < 8; ++k) {
        if (k % 3 != 2) {
            StitchTileNormals(k, k + 1);
        }
        if (k < 6) {
            StitchTileNormals(k, k + 3);
        }
    }
    // Corners come after edges: edge stitching leaves two-tile normals at the ends of each edge,
    // and this overwrites them where four tiles meet.
    StitchCornerNormals();
}

void Seabed::StitchTileNormals(int a, int b) {
    GridMesh& tileA = *tiles_[a];
    GridMesh& tileB = *tiles_[b];
    if (!tileA.HasMesh() || !tileB.HasMesh()) {
        return;
    }
    // The inputs are the tiles' own sums, not normals already stitched, so the order in which
    // edges are handled does not change the result.
    const std::vector<Vector3>& sumsA = tileA.NormalSums();
    const std::vector<Vector3>& sumsB = tileB.NormalSums();
    const bool alongZ = (b == a + 1); // b lies to the +x side: the shared edge runs along z.
    const unsigned count = alongZ ? countZ_ : countX_;
    std::vector<unsigned> indicesA(count);
    std::vector<unsigned> indicesB(count);
    std::vector<Vector3> normals(count);
    for (unsigned i = 0; i < count; ++i) {
        // With 5 x 5 vertices and i = 2, a +x neighbour pairs vertex 14 of a (last column) with 10
        // of b (first column); a +z neighbour pairs 22 of a (last row) with 2 of b (first row).
        indicesB[i] = alongZ ? i * countX_ : i;
        indicesA[i] = alongZ ? i * countX_ + countX_ - 1 : (countZ_ - 1) * countX_ + i;
        (sumsB[indicesB[i]] + sumsA[indicesA[i]]).Normalized(normals[i]);
    }
    tileA.SetVertexNormals(indicesA.data(), normals.data(), count);
    tileB.SetVertexNormals(indicesB.data(), normals.data(), count);
}

void Seabed::StitchCornerNormals() {
    // These four tiles have neighbours on both the +x and +z sides, so each stands for one inner
    // corner of the block.
    for (int a : {0, 1, 3, 4}) {
        const int corner[4] = {a, a + 1, a + 3, a + 4};
        // The shared point is the last vertex of tile a, the start of the last row in a + 1, the
        // end of the first row in a + 3, and vertex 0 of a + 4.
        const unsigned vertex[4] = {countX_ * countZ_ - 1, (countZ_ - 1) * countX_, countX_ - 1, 0};
        bool meshes = true;
        for (int i = 0; i < 4; ++i) {
            meshes = meshes && tiles_[corner[i]]->HasMesh();
        }
        if (!meshes) {
            continue;
        }
        Vector3 sum;
        for (int i = 0; i < 4; ++i) {
            sum += tiles_[corner[i]]->NormalSums()[vertex[i]];
        }
        Vector3 n;
        sum.Normalized(n);
        for (int i = 0; i < 4; ++i) {
            tiles_[corner[i]]->SetVertexNormal(vertex[i], n);
        }
    }
}

float Seabed::HeightAt(float x, float z) const {
    // The half makes tiles centred on multiples of their size: tile 0 spans -tileWidth_ / 2 to
    // tileWidth_ / 2.
    const float fx = x / tileWidth_ + 0.5f;
    const float fz = z / tileDepth_ + 0.5f;
    if (!std::isfinite(fx) || !std::isfinite(fz)) {
        return kNoGround;
    }
    const float floorX = std::floor(fx);
    const float floorZ = std::floor(fz);
    // The range check stays in floats, so a far-off position is turned away before any cast to int
    // could overflow.
    const float column = floorX - static_cast<float>(tileX_);
    const float row = floorZ - static_cast<float>(tileZ_);
    if (column < -1.0f || column > 1.0f || row < -1.0f || row > 1.0f) {
        return kNoGround;
    }
    // Row and column run from -1 to 1 around the centre tile, index 4; row 0, column 1 gives 5.
    const int k = static_cast<int>(row) * 3 + static_cast<int>(column) + 4;
    // For a tile 100 wide with 5 vertices a side, centred at 0, x = 30 gives fx = 0.8 and cx =
    // 3.2: cell 3, with sx = 25, u = 5 and later a = 0.2.
    const float cx = static_cast<float>(countX_ - 1) * (fx - floorX);
    const float cz = static_cast<float>(countZ_ - 1) * (fz - floorZ);
    const float sx = tileWidth_ / static_cast<float>(countX_ - 1);
    const float sz = tileDepth_ / static_cast<float>(countZ_ - 1);
    const float u = (cx - std::trunc(cx)) * sx;
    const float v = (cz - std::trunc(cz)) * sz;
    if (u < 0.00001f || v < 0.0001f) {
        return kNoGround;
    }
    // A fraction that rounds up to a whole tile stays in the tile's last cell.
    const unsigned cellX = std::min(static_cast<unsigned>(cx), countX_ - 2);
    const unsigned cellZ = std::min(static_cast<unsigned>(cz), countZ_ - 2);
    const std::vector<float>& h = heights_[k].heights;
    const unsigned i = cellX + cellZ * countX_;
    const float h00 = h[i];
    const float h10 = h[i + 1];
    const float h01 = h[i + countX_];
    const float h11 = h[i + countX_ + 1];
    const float a = u / sx;
    const float b = v / sz;
    // The cell is split along the diagonal from h00 to h11, and each side has its own plane. With
    // h00 = 0, h01 = 20, h11 = 40, a = 0.25 and b = 0.5 the height is 0 + 10 + 5 = 15. On the
    // diagonal both formulas agree, so the surface has no step.
    if (a < b) {
        return h00 + b * (h01 - h00) + a * (h11 - h01);
    }
    return h00 + a * (h10 - h00) + b * (h11 - h10);
}

HResult Seabed::Render(Device* device) {
    causticsFrame_ += static_cast<float>(FrameClock::Instance().SmoothedDelta()) * causticsSpeed_;
    if (causticsFrame_ >= static_cast<float>(kCausticsFrames) || causticsFrame_ < 0.0f) {
        // fmod keeps the sign of its input: 33.5 wraps to 1.5, while -0.5 stays negative and needs
        // the 32 added to become 31.5.
        causticsFrame_ = std::fmod(causticsFrame_, static_cast<float>(kCausticsFrames));
        if (causticsFrame_ < 0.0f) {
            causticsFrame_ += static_cast<float>(kCausticsFrames);
        }
    }
    // Adding 32 to a tiny negative value can round to exactly 32, one past the last frame, so the
    // index is capped.
    const int frame = std::min(static_cast<int>(causticsFrame_), kCausticsFrames - 1);

    platform::fx::Effect* ground = groundEffect_.GetEffect();
    platform::fx::Effect* global = globalEffect_.GetEffect();
    if (ground != nullptr) {
        ground->SetTexture("causticsTexture", DeviceTexture(causticsFrames_[frame]));
    }
    if (global != nullptr) {
        global->SetTexture("g_WaterTexture", DeviceTexture(causticsFrames_[frame]));
        global->SetInt("g_iNumBones", 0);
        global->SetMatrix("g_WorldMatrix", IdentityMatrix()->data());
    }
    if (ground != nullptr) {
        ground->SetTexture("diffuseTexture", DeviceTexture(sandTexture_));
        ground->SetTexture("g_RockTexture", DeviceTexture(rockTexture_));
    }
    device->SetTexture(0, DeviceTexture(sandTexture_));

    VertexDeclaration* declaration = nullptr;
    // A declaration is created for every call and released at the end; returning here is fine for
    // ownership because a failed call leaves none to release.
    const HResult made =
        device->CreateVertexDeclaration(GetGridVertexDeclaration().data(), &declaration);
    if (platform::Failed(made)) {
        return made;
    }
    device->SetVertexDeclaration(declaration);
    if (ground != nullptr && platform::Succeeded(ground->SetTechnique("RenderDiffuse"))) {
        uint32_t passes = 0;
        if (platform::Succeeded(ground->Begin(&passes, 0))) {
            // Only pass 0 is drawn, however many the technique has. EndPass and End are each
            // reached only when their opening call succeeded.
            if (passes > 0 && platform::Succeeded(ground->BeginPass(0))) {
                for (SmartPtr<GridMesh>& tile : tiles_) {
                    tile->Draw(device);
                }
                ground->EndPass();
            }
            ground->End();
        }
    }
    declaration->Release();
    return platform::kOk;
}
