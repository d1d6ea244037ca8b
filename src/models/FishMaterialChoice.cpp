/*
 * Chooses a fish model's material kind from four flag bytes of its attribute block and tells which
 * kinds draw with a light map.
 */
#include "models/FishMaterialChoice.h"

#include "models/FishAttributes.h"

FishMaterialKind ChooseFishMaterialKind(const FishAttributes* attributes) {
    // A set two-sided flag overrides the other three.
    if (attributes == nullptr || attributes->GetByte(fish_material::kTwoSidedFlag) != 0) {
        return FishMaterialKind::kBasic;
    }
    const bool lightmap = attributes->GetByte(fish_material::kLightmapFlag) != 0;
    const bool layered = attributes->GetByte(fish_material::kLayeredFlag) != 0;
    const bool quad = attributes->GetByte(fish_material::kQuadFlag) != 0;
    if (lightmap) {
        if (layered) {
            return quad ? FishMaterialKind::kMultiTextureQuadLightmap
                        : FishMaterialKind::kMultiTextureLightmap;
        }
        return quad ? FishMaterialKind::kQuadLightmap : FishMaterialKind::kLightmap;
    }
    // Without the light-map flag the quad flag has no effect.
    return layered ? FishMaterialKind::kLayered : FishMaterialKind::kBasic;
}

bool UsesLightmap(FishMaterialKind kind) {
    // Tested by exclusion, so a kind added to the enum counts as light-mapped unless it is listed
    // here.
    return kind != FishMaterialKind::kBasic && kind != FishMaterialKind::kLayered;
}
