/*
 * Supplies the matrices that skin a mesh, one per palette slot of a bone combination. SetSkinInfo
 * must come first, because it sizes the bone pointers; BindBoneMatrices then aims them at the
 * frames, and PaletteMatrix multiplies through them at draw time. The skin information and the
 * combination table are reference counted and held by each MeshSkin.
 */
#include "models/MeshSkin.h"

#include "models/FrameNode.h"
#include "services/math/Matrix4.h"

#include <algorithm>
#include <cstring>

namespace xf = platform::xfile;

MeshSkin::~MeshSkin() {
    if (skin_ != nullptr) {
        skin_->Release();
    }
    if (combinations_ != nullptr) {
        combinations_->Release();
    }
}

// The copy takes its own references, matching the releases in the destructor. Its bone pointers
// still aim at the same frames.
MeshSkin::MeshSkin(const MeshSkin& other)
    : boneMatrices_(other.boneMatrices_), combinationCount_(other.combinationCount_),
      paletteSize_(other.paletteSize_), maxInfluences_(other.maxInfluences_), skin_(other.skin_),
      combinations_(other.combinations_) {
    if (skin_ != nullptr) {
        skin_->AddRef();
    }
    if (combinations_ != nullptr) {
        combinations_->AddRef();
    }
}

void MeshSkin::SetSkinInfo(xf::SkinInfo* skin, uint32_t maxVertexInfluences,
                           xf::DataBuffer* combinations, uint32_t combinationCount) {
    // The new references are taken before the old ones are released, so passing the objects
    // already held does not destroy them.
    if (skin != nullptr) {
        skin->AddRef();
    }
    if (combinations != nullptr) {
        combinations->AddRef();
    }
    if (skin_ != nullptr) {
        skin_->Release();
    }
    if (combinations_ != nullptr) {
        combinations_->Release();
    }
    skin_ = skin;
    combinations_ = combinations;
    maxInfluences_ = maxVertexInfluences;
    combinationCount_ = combinationCount;
    const uint32_t bones = skin_ != nullptr ? skin_->GetNumBones() : 0;
    // Until BindBoneMatrices runs the pointers are null and PaletteMatrix answers false.
    boneMatrices_.assign(bones, nullptr);
    paletteSize_ = std::min(bones, kPaletteSize);
}

uint32_t MeshSkin::BindBoneMatrices(FrameNodeBase& root) {
    uint32_t found = 0;
    for (uint32_t i = 0; i < boneMatrices_.size(); ++i) {
        const char* name = skin_->GetBoneName(i);
        FrameNode* frame = name != nullptr ? root.FindByName(name, true) : nullptr;
        // Stores a pointer and not a copy, so later changes of the frame's matrix show without
        // binding again. The frames must outlive this use, or be bound anew.
        boneMatrices_[i] = frame != nullptr ? frame->CombinedMatrixPointer() : IdentityMatrix();
        found += frame != nullptr ? 1 : 0;
    }
    return found;
}

const xf::BoneCombination* MeshSkin::Combination(uint32_t index) const {
    // The buffer must hold index + 1 whole entries: index 2 needs room for 3.
    if (combinations_ == nullptr || index >= combinationCount_ ||
        combinations_->GetBufferSize() < (index + 1) * sizeof(xf::BoneCombination)) {
        return nullptr;
    }
    return static_cast<const xf::BoneCombination*>(combinations_->GetBufferPointer()) + index;
}

bool MeshSkin::PaletteMatrix(uint32_t combination, uint32_t slot, Matrix4& out) const {
    const xf::BoneCombination* c = Combination(combination);
    if (c == nullptr || c->boneId == nullptr || slot >= paletteSize_) {
        return false;
    }
    // Slots are local to a combination; boneId translates a slot into the bone's number in the
    // whole skin.
    const uint32_t bone = c->boneId[slot];
    if (bone == xf::kUnusedBone || bone >= boneMatrices_.size() || boneMatrices_[bone] == nullptr) {
        return false;
    }
    Matrix4 offset;
    std::memcpy(offset.m, skin_->GetBoneOffsetMatrix(bone), sizeof(offset.m));
    // With row vectors the offset acts first, taking the vertex into the bone's space, and the
    // combined matrix then places it.
    out = offset * *boneMatrices_[bone];
    return true;
}
