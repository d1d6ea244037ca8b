/*
 * Keeps a 3 x 3 block of tiles around the eye by exchanging tile handles. A move stores the new
 * centre, scrolls along z and then along x, collecting uncovered places in the shared dirty flags,
 * and last has the derived class refill the marked places. A jump of three or more tiles on either
 * axis skips the scrolls and refills the whole block.
 */
#include "scene/TileBlock.h"

#include <cmath>
#include <cstdlib>

namespace {

struct ScrollPlan {
    int pairs[6];
    int delta;
    int uncovered[3];
};

// One row per scroll step, in the order of TileBlock::Scroll.
constexpr ScrollPlan kScrollPlans[] = {
    {{0, 3, 6, 1, 4, 7}, 1, {2, 5, 8}},  // PlusX
    {{8, 5, 2, 7, 4, 1}, -1, {0, 3, 6}}, // MinusX
    {{0, 1, 2, 3, 4, 5}, 3, {6, 7, 8}},  // PlusZ
    {{8, 7, 6, 5, 4, 3}, -3, {0, 1, 2}}, // MinusZ
};
static_assert(sizeof kScrollPlans / sizeof kScrollPlans[0] == 4, "one plan per scroll step");

// The whole tiles from centre tile index `centre` to the tile under `position`.
int TileStepToward(float position, float size, int centre) {
    // The step changes midway between multiples of size: with size 100 and centre 0, position 49
    // gives 0, 50 gives 1 and -51 gives -1. A cast without floor would turn that last one into 0.
    return static_cast<int>(std::floor(position / size - static_cast<float>(centre) + 0.5f));
}

} // namespace

TileBlock::TileBlock(unsigned cellsX, unsigned cellsZ, float tileWidth, float tileDepth,
                     float baseHeight)
    : countX_(cellsX + 1), countZ_(cellsZ + 1), tileWidth_(tileWidth), tileDepth_(tileDepth),
      baseHeight_(baseHeight) {
    // No tile is filled here, since RefillTile is still pure virtual while this constructor runs.
    for (int k = 0; k < 9; ++k) {
        tiles_[k] =
            SmartPtr<GridMesh>(new GridMesh(cellsX, cellsZ, tileWidth, tileDepth, TileOffset(k)));
    }
}

void TileBlock::FollowEye(const Vector3& eye) {
    const int dx = TileStepToward(eye.x, tileWidth_, tileX_);
    const int dz = TileStepToward(eye.z, tileDepth_, tileZ_);
    if (GetImpl(tiles_[4]) != nullptr && (dx != 0 || dz != 0)) {
        RecenterTiles(tileX_ + dx, tileZ_ + dz);
    }
}

Vector3 TileBlock::TileOffset(int k) const {
    const int row = k / 3;
    const int column = k % 3;
    return Vector3{static_cast<float>(tileX_ - 1 + column) * tileWidth_, baseHeight_,
                   static_cast<float>(tileZ_ - 1 + row) * tileDepth_};
}

void TileBlock::RecenterTiles(int newX, int newZ) {
    const int dx = newX - tileX_;
    const int dz = newZ - tileZ_;
    // Stored before any refill because TileOffset places the tiles from these two members.
    tileX_ = newX;
    tileZ_ = newZ;
    if (std::abs(dx) > 2 || std::abs(dz) > 2) {
        // No tile of the old block stays in the new one: each is refilled where it now
        // stands, once.
        RebuildTiles();
        return;
    }
    for (bool& flag : dirty_) {
        flag = false;
    }
    // At most one loop per axis runs, as a negative bound ends the other at once. With dx = 2 and
    // dz = 2 only the tile from place 8 survives, now at place 0.
    for (int i = 0; i < dz; ++i) {
        ScrollTilesPlusZ();
    }
    for (int i = 0; i < -dz; ++i) {
        ScrollTilesMinusZ();
    }
    for (int i = 0; i < dx; ++i) {
        ScrollTilesPlusX();
    }
    for (int i = 0; i < -dx; ++i) {
        ScrollTilesMinusX();
    }
    for (int k = 0; k < 9; ++k) {
        if (dirty_[k]) {
            RefillTile(k);
        }
    }
    TilesRefilled();
}

void TileBlock::RebuildTiles() {
    for (int k = 0; k < 9; ++k) {
        RefillTile(k);
    }
    TilesRefilled();
}

void TileBlock::SwapTiles(int a, int b) {
    tiles_[a].Swap(tiles_[b]);
}

void TileBlock::ScrollTilesPlusX() {
    ScrollTiles(Scroll::PlusX);
}

void TileBlock::ScrollTilesMinusX() {
    ScrollTiles(Scroll::MinusX);
}

void TileBlock::ScrollTilesPlusZ() {
    ScrollTiles(Scroll::PlusZ);
}

void TileBlock::ScrollTilesMinusZ() {
    ScrollTiles(Scroll::MinusZ);
}

void TileBlock::ScrollTiles(Scroll step) {
    const ScrollPlan& plan = kScrollPlans[static_cast<int>(step)];
    // The order of the pairs matters: for PlusX a row A B C becomes B A C, then B C A, so A ends
    // in the uncovered column. Marks are carried along, so two steps leave columns 1 and 2 dirty.
    for (int k : plan.pairs) {
        const int other = k + plan.delta;
        SwapTiles(k, other);
        if (dirty_[other]) {
            dirty_[k] = true;
        }
    }
    for (int k : plan.uncovered) {
        dirty_[k] = true;
    }
}
