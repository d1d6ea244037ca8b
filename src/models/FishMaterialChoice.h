#pragma once

#include <cstddef>

class FishAttributes;

// Which material a fish model is drawn with, decided by its attribute flags: byte 31 (two-sided,
// drawn plainly), byte 26 (light map), byte 25 (layered) and byte 29 (four light maps).
enum class FishMaterialKind {
    kBasic,
    // A four-texture layer over a four-map light-map material (alpha blending off).
    kMultiTextureQuadLightmap,
    // A four-texture layer over a light-map material (falloff on, alpha blending off).
    kMultiTextureLightmap,
    // A four-map light-map material (alpha blending on).
    kQuadLightmap,
    // A light-map material (alpha blending on).
    kLightmap,
    kLayered,
};

namespace fish_material {

inline constexpr size_t kLayeredFlag = 25;
inline constexpr size_t kLightmapFlag = 26;
inline constexpr size_t kQuadFlag = 29;
inline constexpr size_t kTwoSidedFlag = 31;

} // namespace fish_material

// The kind for the attributes; without attributes the basic material.
FishMaterialKind ChooseFishMaterialKind(const FishAttributes* attributes);

// Whether the kind draws with a light map (and so takes the attributes' light parameters).
bool UsesLightmap(FishMaterialKind kind);
