#pragma once

// Where the parts of a creature lie in its "-d." atlas (and in its normal and light maps, which
// share the layout): the trunk fills the left three quarters, u around it from the belly seam
// and v along it from the snout; the fins and the eyes have slots in the right-hand column.
namespace tools::creatures {

inline constexpr int kAtlasSize = 256;
inline constexpr float kBodyUEnd = 0.75f;
inline constexpr int kSlotCount = 8;
inline constexpr int kEyeSlot = 7;
// Texels kept free around every region so filtering does not bleed between them.
inline constexpr float kAtlasInset = 2.0f / kAtlasSize;

struct AtlasRect {
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};

inline AtlasRect BodyRect() {
    return {kAtlasInset, kAtlasInset, kBodyUEnd - kAtlasInset, 1.0f - kAtlasInset};
}

inline AtlasRect SlotRect(int slot) {
    const float height = 1.0f / kSlotCount;
    return {kBodyUEnd + kAtlasInset, height * static_cast<float>(slot) + kAtlasInset,
            1.0f - kAtlasInset, height * static_cast<float>(slot + 1) - kAtlasInset};
}

} // namespace tools::creatures
