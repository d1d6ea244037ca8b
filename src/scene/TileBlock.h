#pragma once

#include "scene/GridMesh.h"
#include "services/core/SmartPtr.h"
#include "services/math/Vector3.h"

// The 3 x 3 block of square grid tiles that the seabed and the water surface move with the
// camera a whole tile at a time. Tile k = 3 x row + column (row and column 0..2) stands at tile
// index (tileX - 1 + column, tileZ - 1 + row), offset ((tileX - 1 + column) x tileWidth,
// baseHeight, (tileZ - 1 + row) x tileDepth). Moving the block swaps tile handles, so the tiles
// that leave on one side come round to the other and are refilled there; no mesh is made
// again.
class TileBlock {
public:
    // Nine tiles of cellsX x cellsZ cells around tile index (0, 0); nothing is filled yet.
    TileBlock(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth, float baseHeight);
    virtual ~TileBlock() = default;
    TileBlock(const TileBlock&) = delete;
    TileBlock& operator=(const TileBlock&) = delete;

    // Moves the block to centre tile (newX, newZ): up to two tiles either way by whole-tile
    // scrolls that refill only the tiles uncovered, farther by refilling every tile where it
    // now stands.
    void RecenterTiles(int newX, int newZ);
    // Refills all nine tiles at their places.
    void RebuildTiles();
    // One scroll step each (the dirty flags of the tiles to refill are set, nothing is
    // refilled):
    //   PlusX:  k with k + 1 for k = 0, 3, 6, 1, 4, 7; finally 2, 5, 8 dirty
    //   MinusX: k with k - 1 for k = 8, 5, 2, 7, 4, 1; finally 0, 3, 6 dirty
    //   PlusZ:  k with k + 3 for k = 0 .. 5;           finally 6, 7, 8 dirty
    //   MinusZ: k with k - 3 for k = 8 .. 3;           finally 0, 1, 2 dirty
    // and a tile that receives a dirty neighbour becomes dirty.
    void ScrollTilesPlusX();
    void ScrollTilesMinusX();
    void ScrollTilesPlusZ();
    void ScrollTilesMinusZ();

    const GridMesh& Tile(int k) const { return *tiles_[k]; }
    int TileX() const { return tileX_; }
    int TileZ() const { return tileZ_; }

protected:
    enum class Scroll { PlusX, MinusX, PlusZ, MinusZ };

    // Recenters on the tile under the eye when that is not the centre tile.
    void FollowEye(const Vector3& eye);
    Vector3 TileOffset(int k) const;
    // Refills tile k at its place.
    virtual void RefillTile(int k) = 0;
    // Exchanges what tiles a and b hold (their meshes; derived blocks add their own data).
    virtual void SwapTiles(int a, int b);
    // Called after every rebuild or recenter, once the tiles are refilled.
    virtual void TilesRefilled() {}

    SmartPtr<GridMesh> tiles_[9];
    unsigned countX_ = 1;
    unsigned countZ_ = 1;
    float tileWidth_ = 0.0f;
    float tileDepth_ = 0.0f;
    float baseHeight_ = 0.0f;
    int tileX_ = 0;
    int tileZ_ = 0;
    bool dirty_[9] = {};

private:
    void ScrollTiles(Scroll step);
};
