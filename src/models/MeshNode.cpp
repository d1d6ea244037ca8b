/*
 * Draws a mesh with its material and keeps mesh, material, skin and bounding box in step. Draw
 * takes either the effect path or the fixed-function path by the skinning level, and both walk the
 * wrapper's subsets in draw order, using a subset's index as its bone combination number. Setting
 * the mesh or the material runs PrepareMesh, which lets the material work on the mesh once both
 * are there. After OnDestroyDevice the node holds neither wrapper nor material until they are set
 * again.
 */
#include "models/MeshNode.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "scene/BasicMaterial.h"
#include "scene/Material.h"
#include "services/device/ShaderSettings.h"

#include <array>
#include <cstring>

namespace gfx = platform::gfx;

namespace {

// Finds out whether a material is a BasicMaterial.
class BasicFinder : public MaterialVisitor {
public:
    // The non-zero answer and the stored pointer together tell DrawFixedFunction that the material
    // is usable there. The pointer is borrowed and stays valid only while the material lives.
    int VisitBasic(BasicMaterial& material) override {
        basic = &material;
        return 1;
    }
    BasicMaterial* basic = nullptr;
};

} // namespace

MeshNode::MeshNode() : globalEffect_("GlobalParameter.fx") {}

MeshNode::~MeshNode() {
    OnDestroyDevice();
}

platform::HResult MeshNode::OnCreateDevice(gfx::Device*) {
    return platform::kOk;
}

platform::HResult MeshNode::OnDestroyDevice() {
    platform::HResult result = platform::kOk;
    if (material_) {
        // The material is told of the loss before it is destroyed, and both calls come before the
        // handle is dropped. Only the result of the destroy step is answered.
        material_->OnLostDevice();
        result = material_->OnDestroyDevice();
    }
    wrapper_ = SharedHandle<MeshWrapper>();
    material_ = SharedHandle<Material>();
    return result;
}

platform::HResult MeshNode::OnResetDevice(gfx::Device* device, const gfx::SurfaceDesc* backBuffer) {
    return material_ ? material_->OnResetDevice(device, backBuffer) : platform::kOk;
}

platform::HResult MeshNode::OnLostDevice() {
    return material_ ? material_->OnLostDevice() : platform::kOk;
}

void MeshNode::SetMaterials(const std::vector<MaterialRecord>& records) {
    materials_ = records;
}

// Called from both SetMesh and SetMaterial, so the two may come in either order: the first call
// finds a part absent and does nothing, the second does the work. The material gets a reference to
// the wrapper's mesh pointer and may put another mesh there.
void MeshNode::PrepareMesh() {
    if (material_ && wrapper_ && wrapper_->GetMesh() != nullptr) {
        material_->PrepareMesh(wrapper_->MeshForReplacement());
    }
}

void MeshNode::SetMesh(const SharedHandle<MeshWrapper>& wrapper) {
    wrapper_ = wrapper;
    // Runs before the box is read, so that a box not yet computed is taken from the mesh the
    // material has prepared.
    PrepareMesh();
    if (!bounds_) {
        bounds_ = MakeHandle<BoundingBox>();
    }
    if (wrapper_) {
        *bounds_ = wrapper_->GetBounds();
    }
}

void MeshNode::SetMaterial(const SharedHandle<Material>& material) {
    material_ = material;
    PrepareMesh();
}

void MeshNode::ScaleBoundingBox(const Vector3& scale) {
    if (!wrapper_) {
        return;
    }
    if (!bounds_) {
        bounds_ = MakeHandle<BoundingBox>();
    }
    const BoundingBox& box = wrapper_->GetBounds();
    // An empty box has no meaningful centre or extents to scale, so it is copied as it is.
    if (box.IsEmpty()) {
        *bounds_ = box;
        return;
    }
    // The scale starts from the wrapper's box each time, so repeated calls do not compound. For x
    // from 2 to 6 and a scale of 1.5, the centre is 4 and the half extent 2, which gives 1 to 7.
    const Vector3 c = box.Centre();
    const Vector3 h = box.HalfExtents();
    bounds_->min = Vector3{c.x - h.x * scale.x, c.y - h.y * scale.y, c.z - h.z * scale.z};
    bounds_->max = Vector3{c.x + h.x * scale.x, c.y + h.y * scale.y, c.z + h.z * scale.z};
}

bool MeshNode::BakeFrameTransform(const Matrix4& matrix) {
    if (!wrapper_) {
        return false;
    }
    wrapper_->TransformVertices(matrix);
    platform::xfile::SkinInfo* info = skin_ ? skin_->GetSkinInfo() : nullptr;
    if (info != nullptr) {
        // Vertices are row vectors, so a baked vertex is v x matrix. Multiplying by
        // inverse(matrix) x offset cancels the matrix and leaves v x offset, which keeps the
        // skinned pose unchanged. This needs an invertible matrix.
        const Matrix4 inverse = matrix.Inverse();
        for (uint32_t bone = 0; bone < info->GetNumBones(); ++bone) {
            Matrix4 offset;
            std::memcpy(offset.m, info->GetBoneOffsetMatrix(bone), sizeof(offset.m));
            const Matrix4 baked = inverse * offset;
            info->SetBoneOffsetMatrix(bone, baked.m);
        }
    }
    return true;
}

const BoundingBox* MeshNode::GetBounds() {
    return wrapper_ ? &wrapper_->GetBounds() : nullptr;
}

SharedHandle<MeshNode> MeshNode::Clone(uint32_t flags) const {
    SharedHandle<MeshNode> node = MakeHandle<MeshNode>();
    node->worldMatrix_ = worldMatrix_;
    node->materials_ = materials_;
    // The handle is copied, not the box, so a later SetMesh or ScaleBoundingBox on either node
    // writes to the box both hold.
    node->bounds_ = bounds_;
    if ((flags & kCloneMesh) != 0 && wrapper_) {
        std::unique_ptr<MeshWrapper> clone = wrapper_->Clone();
        // A wrapper that cannot be cloned is shared instead, so the new node still has a mesh.
        node->wrapper_ = clone ? SharedHandle<MeshWrapper>(clone.release()) : wrapper_;
        // The skin gets its own object so that binding the new node's bones leaves this node's
        // bone pointers alone.
        node->skin_ = skin_ ? MakeHandle<MeshSkin>(*skin_) : skin_;
    } else {
        node->wrapper_ = wrapper_;
        node->skin_ = skin_;
    }
    node->material_ = material_;
    if ((flags & kCloneMaterial) != 0 && material_) {
        Material* clone = material_->Clone();
        if (clone != nullptr) {
            node->material_ = SharedHandle<Material>(clone);
        }
    }
    return node;
}

platform::HResult MeshNode::Draw(gfx::Device* device) {
    if (ShaderSettings::Instance().skinningLevel == 0) {
        return DrawFixedFunction(device);
    }
    if (!material_ || !wrapper_) {
        return platform::kOk;
    }
    // Without the shared effect the node still draws; only the shared parameters and the palettes
    // are left out.
    platform::fx::Effect* global = globalEffect_.GetEffect();
    if (global != nullptr) {
        // A skinned mesh gets its placement from the palette matrices, so g_WorldMatrix is set
        // only for a mesh without a skin.
        if (skin_) {
            global->SetInt("g_iNumBones", static_cast<int32_t>(skin_->MaxVertexInfluences()));
        } else {
            global->SetInt("g_iNumBones", 0);
            global->SetMatrix("g_WorldMatrix", worldMatrix_.data());
        }
    }
    // Uses the node's own box, which ScaleBoundingBox may have enlarged, and not the wrapper's.
    if (material_->NeedsScreenBounds() && bounds_) {
        material_->FitToScreenBounds(*bounds_, worldMatrix_);
    }
    device->SetTransform(gfx::TsWorld, worldMatrix_.data());
    uint32_t passes = 0;
    const platform::HResult begun = material_->Begin(&passes, 0);
    if (platform::Failed(begun)) {
        return begun;
    }
    const std::vector<MeshSubset>& subsets = wrapper_->Subsets();
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (const MeshSubset& position : subsets) {
            // The loop element only supplies a draw position; the subset drawn is the one its
            // drawOrder names. With drawOrder values 2, 0, 1 the subsets are drawn as 2, then 0,
            // then 1. A negative value becomes a huge size_t and fails the range test.
            const size_t index = static_cast<size_t>(position.drawOrder);
            if (index >= subsets.size() || !subsets[index].draw) {
                continue;
            }
            // The palette differs from subset to subset, so it is set before BeginPass and the
            // pass starts with the matrices of this subset.
            if (skin_ && global != nullptr) {
                SetPalette(*global, static_cast<uint32_t>(index));
            }
            // A pass the material cannot begin skips the subset; the others still draw.
            if (platform::Failed(material_->BeginPass(pass))) {
                continue;
            }
            wrapper_->DrawSubset(index, device);
            material_->EndPass();
        }
    }
    return material_->End();
}

platform::HResult MeshNode::DrawFixedFunction(gfx::Device* device) {
    BasicFinder finder;
    // The material is checked before the wrapper, so a node with an unsuitable material fails even
    // when it has no mesh.
    if (!material_ || material_->Accept(finder) == 0 || finder.basic == nullptr) {
        return platform::kFail;
    }
    if (!wrapper_) {
        return platform::kOk;
    }
    finder.basic->BindDiffuseTexture(device);
    device->SetSoftwareVertexProcessing(true);
    if (skin_) {
        // The blend state counts the weights stored in the vertex, and the last weight is implied
        // as 1 minus the others: 4 influences need 3 weights. One influence needs none, hence the
        // separate case.
        const uint32_t influences = skin_->MaxVertexInfluences();
        device->SetRenderState(gfx::RsVertexBlend,
                               influences <= 1 ? gfx::Vbf0Weights : influences - 1);
        device->SetRenderState(gfx::RsIndexedVertexBlendEnable, 1);
    } else {
        device->SetTransform(gfx::TsWorld, worldMatrix_.data());
    }
    const std::vector<MeshSubset>& subsets = wrapper_->Subsets();
    platform::HResult result = platform::kOk;
    for (const MeshSubset& position : subsets) {
        const size_t index = static_cast<size_t>(position.drawOrder);
        if (index >= subsets.size() || !subsets[index].draw) {
            continue;
        }
        if (skin_) {
            for (uint32_t slot = 0; slot < skin_->PaletteSize(); ++slot) {
                Matrix4 matrix;
                // A slot the combination does not use leaves that world matrix of the device as it
                // was.
                if (skin_->PaletteMatrix(static_cast<uint32_t>(index), slot, matrix)) {
                    device->SetTransform(gfx::TsWorldMatrix(slot), matrix.data());
                }
            }
        }
        const platform::HResult drawn = wrapper_->DrawSubset(index, device);
        // Keeps the first failure and goes on with the remaining subsets.
        if (platform::Failed(drawn) && platform::Succeeded(result)) {
            result = drawn;
        }
    }
    // Blending is switched off again so that meshes without a skin drawn later are not blended.
    if (skin_) {
        device->SetRenderState(gfx::RsIndexedVertexBlendEnable, 0);
        device->SetRenderState(gfx::RsVertexBlend, gfx::VbfDisable);
    }
    return result;
}

void MeshNode::SetPalette(platform::fx::Effect& global, uint32_t combination) const {
    std::array<Matrix4, MeshSkin::kPaletteSize> palette;
    // PaletteSize() is capped at kPaletteSize by SetSkinInfo, which keeps the index inside the
    // array. PaletteMatrix leaves an unused slot untouched, so it keeps its initial value, and the
    // whole array is sent whatever the palette size.
    for (uint32_t slot = 0; slot < skin_->PaletteSize(); ++slot) {
        skin_->PaletteMatrix(combination, slot, palette[slot]);
    }
    global.SetMatrixArray("mWorldMatrixArray", palette[0].m, MeshSkin::kPaletteSize);
}
