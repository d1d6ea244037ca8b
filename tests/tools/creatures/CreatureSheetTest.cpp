// Contact sheets of every generated kind, seen from the side and from above, at rest and
// mid-beat, and each kind's atlas: kept as artefacts to look at.
#include "lib/creatures/Catalogue.h"
#include "lib/creatures/CreatureBuilder.h"
#include "lib/creatures/Hand.h"
#include "lib/creatures/Motions.h"
#include "lib/creatures/Skeleton.h"
#include "lib/creatures/SkinPainter.h"
#include "lib/creatures/SoftRaster.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

using namespace tools::creatures;

// Renders the generated creatures and the hand in software and lays the pictures out on sheets
// that are saved for people to look at. Blit does the laying out: it copies a tile texel by texel
// and cuts off what would pass the right or bottom edge of the sheet. The tests check only that
// each finished sheet was saved, so a wrong shape or skin has to be spotted by eye.
void Blit(tools::ArgbImage& sheet, const tools::ArgbImage& image, uint32_t x0, uint32_t y0) {
    for (uint32_t y = 0; y < image.height && y0 + y < sheet.height; ++y) {
        for (uint32_t x = 0; x < image.width && x0 + x < sheet.width; ++x) {
            sheet.At(x0 + x, y0 + y) = image.At(x, y);
        }
    }
}

TEST(CreatureSheetTest, EveryKindFromTheSideAndFromAboveAtRestAndMidBeat) {
    const std::vector<KindPlan> kinds = CreatureKinds();
    const uint32_t cell = 240;
    // Four pictures across and one row per kind: 960 wide, and 1200 high for ten kinds.
    tools::ArgbImage sheet(cell * 4, cell / 2 * static_cast<uint32_t>(kinds.size()), 0xFF000000u);
    uint32_t row = 0;
    for (const KindPlan& kind : kinds) {
        const CreatureMesh mesh = BuildCreatureMesh(kind);
        const tools::ArgbImage atlas = PaintAtlas(kind);
        testing_support::SaveScreenshot(atlas.pixels, atlas.width, atlas.height,
                                        kind.stem + "-atlas");
        const tools::ArgbImage close = RenderCreature(mesh, atlas, ThreeQuarterView(), 640, 400);
        testing_support::SaveScreenshot(close.pixels, close.width, close.height,
                                        kind.stem + "-view");
        const Skeleton rest = BuildSkeleton(kind);
        // A kind without frames has no skeleton to pose, so its rest mesh stands in and both
        // columns show the same picture.
        const CreatureMesh beat =
            kind.frames.empty() ? mesh : PoseMesh(mesh, rest, SwimPose(kind, rest, 0.25f));
        RasterView side = SideView();
        RasterView top = TopView();
        Vector3 min, max;
        mesh.Bounds(min, max);
        const Vector3 pad = (max - min) * 0.15f;
        // Both views get the box of the resting mesh, so rest and beat are drawn to one scale and
        // the motion can be compared. The margin of 0.15 leaves room for the stroke: a body 2 long
        // gets 0.3 at either end. Pointers are used so that the views themselves change and not
        // copies.
        for (RasterView* view : {&side, &top}) {
            view->useBox = true;
            view->boxMin = min - pad;
            view->boxMax = max + pad;
        }
        const uint32_t y = row * cell / 2;
        Blit(sheet, RenderCreature(mesh, atlas, side, cell, cell / 2), 0, y);
        Blit(sheet, RenderCreature(beat, atlas, side, cell, cell / 2), cell, y);
        Blit(sheet, RenderCreature(mesh, atlas, top, cell, cell / 2), cell * 2, y);
        Blit(sheet, RenderCreature(beat, atlas, top, cell, cell / 2), cell * 3, y);
        ++row;
    }
    EXPECT_FALSE(testing_support::SaveScreenshot(sheet.pixels, sheet.width, sheet.height).empty());
}

TEST(CreatureSheetTest, TheHandFromAboveAndFromTheSide) {
    const CreatureMesh hand = BuildHandMesh();
    const tools::ArgbImage skin = PaintHand();
    tools::ArgbImage sheet(640, 240, 0xFF000000u);
    // Two tiles of 320 fill the sheet's width of 640 exactly.
    Blit(sheet, RenderCreature(hand, skin, TopView(), 320, 240), 0, 0);
    Blit(sheet, RenderCreature(hand, skin, ThreeQuarterView(), 320, 240), 320, 0);
    EXPECT_FALSE(testing_support::SaveScreenshot(sheet.pixels, sheet.width, sheet.height).empty());
}

} // namespace
