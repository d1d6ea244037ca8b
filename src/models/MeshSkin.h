#pragma once

#include "platform/xfile/IndexedSkin.h"
#include "platform/xfile/SkinInfo.h"

#include <cstdint>
#include <vector>

class FrameNodeBase;
struct Matrix4;

// The skinning data of a skinned mesh: per bone a pointer at the combined matrix of its frame,
// the bone combinations of the converted mesh, the palette size (at most 20) and the largest
// number of influences of a vertex. Copies share the skin information and the combination table.
class MeshSkin {
public:
    static constexpr uint32_t kPaletteSize = 20;

    MeshSkin() = default;
    ~MeshSkin();
    MeshSkin(const MeshSkin& other);
    MeshSkin& operator=(const MeshSkin&) = delete;

    // Keeps the skin information and the table (references taken), sizes the pointers to the
    // bones (all null) and the palette to min(bones, 20).
    void SetSkinInfo(platform::xfile::SkinInfo* skin, uint32_t maxVertexInfluences,
                     platform::xfile::DataBuffer* combinations, uint32_t combinationCount);
    // Pointer i = the combined matrix of the frame named exactly as bone i, searched from root.
    // A bone whose frame is missing points at the identity. The number of bones found.
    uint32_t BindBoneMatrices(FrameNodeBase& root);

    // Combination i of the table, null past the end.
    const platform::xfile::BoneCombination* Combination(uint32_t index) const;
    // The matrix of palette slot j of combination i: bone offset x the bone's combined matrix;
    // false for an unused slot.
    bool PaletteMatrix(uint32_t combination, uint32_t slot, Matrix4& out) const;

    platform::xfile::SkinInfo* GetSkinInfo() const { return skin_; }
    uint32_t PaletteSize() const { return paletteSize_; }
    uint32_t MaxVertexInfluences() const { return maxInfluences_; }
    uint32_t CombinationCount() const { return combinationCount_; }
    const std::vector<const Matrix4*>& BoneMatrices() const { return boneMatrices_; }

private:
    std::vector<const Matrix4*> boneMatrices_;
    uint32_t combinationCount_ = 0;
    uint32_t paletteSize_ = 0;
    uint32_t maxInfluences_ = 0;
    platform::xfile::SkinInfo* skin_ = nullptr;
    platform::xfile::DataBuffer* combinations_ = nullptr;
};
