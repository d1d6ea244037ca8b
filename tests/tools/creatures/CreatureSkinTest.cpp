// The generated skins: counter-shaded, patterned by kind, no flat areas, and the companions each
// material path needs.
#include "lib/creatures/AtlasLayout.h"
#include "lib/creatures/Catalogue.h"
#include "lib/creatures/SkinPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace tools::creatures;

// Paints the skins, light maps and normal maps of the catalogue's kinds and measures their texels
// instead of comparing them with stored pictures. Luminance weighs the colour channels into one
// brightness from 0 to 255 and ignores alpha; TrunkBrightness averages it over a strip of the
// body, and the light map test takes its maximum. The remaining checks work on the raw texel
// values.
float Luminance(uint32_t argb) {
    return 0.3f * static_cast<float>((argb >> 16) & 0xFF) +
           0.59f * static_cast<float>((argb >> 8) & 0xFF) + 0.11f * static_cast<float>(argb & 0xFF);
}

// The mean brightness of the trunk's texels between two turns (0 the belly seam, 0.5 the back).
float TrunkBrightness(const tools::ArgbImage& atlas, float turn0, float turn1) {
    // The strip runs along the middle of the atlas height: with 256 texels, rows 76 to 179. turn0
    // must be below turn1, or nothing is counted and the mean divides by zero.
    const AtlasRect body = BodyRect();
    float sum = 0.0f;
    int count = 0;
    for (uint32_t y = static_cast<uint32_t>(0.3f * kAtlasSize); y < 0.7f * kAtlasSize; ++y) {
        for (float turn = turn0; turn < turn1; turn += 0.01f) {
            // Maps a turn linearly onto the body's rectangle. If that ran from u = 0 to 0.5, a
            // turn of 0.5 would give u = 0.25, which is column 64 of 256.
            const uint32_t x =
                static_cast<uint32_t>((body.u0 + (body.u1 - body.u0) * turn) * kAtlasSize);
            sum += Luminance(atlas.At(x, y));
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

TEST(CreatureSkinTest, BacksAreDarkerThanBelliesAndNoAreaIsFlat) {
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        const tools::ArgbImage atlas = PaintAtlas(kind);
        ASSERT_EQ(atlas.width, 256u);
        ASSERT_EQ(atlas.height, 256u);
        const float back = TrunkBrightness(atlas, 0.45f, 0.55f);
        const float belly = TrunkBrightness(atlas, 0.0f, 0.05f);
        // The pilot whale is dark all over, the angelfish banded from back to belly.
        if (kind.stem != "KV10004" && kind.skin.pattern != Pattern::kBands) {
            // The belly must be brighter by more than 20 of 255 steps, so a faint difference does
            // not pass.
            EXPECT_LT(back + 20.0f, belly);
        }
        // Every 8 x 8 block of the trunk varies a little.
        const AtlasRect body = BodyRect();
        int flat = 0;
        int blocks = 0;
        // Starts one block in from the edge and stops short of the far one, so the atlas border is
        // not judged.
        for (uint32_t y = 8; y + 8 < kAtlasSize - 8; y += 8) {
            for (uint32_t x = 8; x + 8 < body.u1 * kAtlasSize; x += 8) {
                uint32_t lo = 0xFFFFFFFFu;
                uint32_t hi = 0;
                for (uint32_t dy = 0; dy < 8; ++dy) {
                    for (uint32_t dx = 0; dx < 8; ++dx) {
                        lo = std::min(lo, atlas.At(x + dx, y + dy));
                        hi = std::max(hi, atlas.At(x + dx, y + dy));
                    }
                }
                // Whole texels are compared as integers. Their order means nothing as colour, but
                // lowest and highest are equal only if all 64 texels are the same.
                flat += lo == hi;
                ++blocks;
            }
        }
        // Fewer than a twentieth may be flat. The division rounds down, so of 290 blocks at most
        // 13 may be.
        EXPECT_LT(flat, blocks / 20) << flat << " of " << blocks << " blocks are flat";
        for (uint32_t pixel : atlas.pixels) {
            // ASSERT stops at the first texel that is not opaque, which keeps a bad atlas from
            // filling the log.
            ASSERT_EQ(pixel >> 24, 0xFFu) << "opaque";
        }
    }
}

TEST(CreatureSkinTest, EveryKindHasAtlasOfItsOwn) {
    std::set<std::vector<uint32_t>> atlases;
    for (const KindPlan& kind : CreatureKinds()) {
        // insert reports false when an equal atlas is already in the set, so the kind named in the
        // failure is the later of the two.
        EXPECT_TRUE(atlases.insert(PaintAtlas(kind).pixels).second) << kind.stem;
    }
}

TEST(CreatureSkinTest, LightMapsComeWithTheLightMapPathsOnly) {
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        const std::vector<tools::ArgbImage> maps = PaintLightMaps(kind);
        const bool wanted = kind.material == MaterialPath::kLightmap ||
                            kind.material == MaterialPath::kQuadLightmap ||
                            kind.material == MaterialPath::kMultiTexture;
        EXPECT_EQ(maps.size(), wanted ? 3u : 0u);
        for (const tools::ArgbImage& map : maps) {
            // One texel above 100 is enough, as most of a light map may be dark. A map without
            // texels stays at 0 and fails.
            float brightest = 0.0f;
            for (uint32_t pixel : map.pixels) {
                brightest = std::max(brightest, Luminance(pixel));
            }
            EXPECT_GT(brightest, 100.0f) << "a light map that lights";
        }
    }
}

TEST(CreatureSkinTest, NormalMapsLeanAroundTheirNeutralNormal) {
    const tools::ArgbImage fish = PaintNormalMap(FindKind("KV20006"));
    int tilted = 0;
    for (uint32_t pixel : fish.pixels) {
        const int blue = static_cast<int>(pixel & 0xFF);
        EXPECT_GT(blue, 160) << "normals face out of the surface";
        // A channel value of 128 stands for no lean, so a texel counts as tilted when red or green
        // differs from it. A map of one even colour at 128 would count none and fail the check
        // below.
        tilted += ((pixel >> 16) & 0xFF) != 128 || ((pixel >> 8) & 0xFF) != 128;
    }
    EXPECT_GT(tilted, static_cast<int>(fish.pixels.size() / 3)) << "scales show";
}

} // namespace
