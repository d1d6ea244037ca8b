#pragma once

#include "models/BoundingBox.h"
#include "models/Drawable.h"
#include "models/MaterialRecord.h"
#include "models/MeshSkin.h"
#include "models/MeshWrapper.h"
#include "services/core/Handles.h"
#include "services/device/DeviceListener.h"
#include "services/device/EffectManager.h"
#include "services/math/Matrix4.h"

#include <vector>

class Material;

// A mesh drawn through its material: the shared mesh wrapper, the .x materials by attribute
// id, and the Material whose technique draws every subset. Not registered with the listener
// registry: its owner forwards the device events, which the node passes on to its material.
class MeshNode : public DeviceListener, public DeviceResetListener, public Drawable {
public:
    // Identity world matrix, no mesh or material, the shared "GlobalParameter.fx" opened.
    MeshNode();
    // Runs OnDestroyDevice.
    ~MeshNode() override;
    MeshNode(const MeshNode&) = delete;
    MeshNode& operator=(const MeshNode&) = delete;

    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    // The material is lost and destroyed, then the wrapper and the material are dropped, so
    // the node draws nothing more. The material's result (0 without one).
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // Skinning level 0: the fixed-function path (a BasicMaterial only, else kFail and nothing
    // drawn). Otherwise, with a material: on the shared effect g_iNumBones = the skin's largest
    // influence count (0 and g_WorldMatrix = the world matrix without a skin), the world
    // transform, then every drawn subset in draw order inside each of the material's passes,
    // a skinned one with its combination's palette (offset x combined per slot) set as all 20
    // matrices of mWorldMatrixArray; a subset whose pass the material cannot begin is skipped.
    // A material whose Begin fails draws nothing and its error is answered. 0 without a
    // material or a wrapper.
    platform::HResult Draw(platform::gfx::Device* device) override;
    // The wrapper's box (null without a wrapper).
    const BoundingBox* GetBounds() override;

    void SetSkin(const SharedHandle<MeshSkin>& skin) { skin_ = skin; }
    const SharedHandle<MeshSkin>& Skin() const { return skin_; }

    // One record per .x material: colours copied, texture name (empty when none).
    void SetMaterials(const std::vector<MaterialRecord>& records);
    // Keeps the wrapper, lets the material prepare its mesh, and copies the wrapper's box into
    // the node's own box.
    void SetMesh(const SharedHandle<MeshWrapper>& wrapper);
    // Keeps the material and lets it prepare the mesh when there is one.
    void SetMaterial(const SharedHandle<Material>& material);
    // The node's box becomes the wrapper's box scaled per axis about its centre.
    void ScaleBoundingBox(const Vector3& scale);
    // Moves the mesh's vertices by the matrix and, with a skin, makes every bone offset
    // inverse(matrix) x offset; false without a wrapper.
    bool BakeFrameTransform(const Matrix4& matrix);
    // A new node with the world matrix, the records and the node's box. Flag bit 1 clones the
    // wrapper and copies the skin (else both shared; a copied skin points at this node's frames
    // until BindBoneMatrices); bit 2 clones the material (else shared; a material that cannot be
    // cloned is shared too).
    SharedHandle<MeshNode> Clone(uint32_t flags) const;

    void SetWorldMatrix(const Matrix4& world) { worldMatrix_ = world; }
    const Matrix4& WorldMatrix() const { return worldMatrix_; }
    const std::vector<MaterialRecord>& Materials() const { return materials_; }
    const SharedHandle<MeshWrapper>& Wrapper() const { return wrapper_; }
    const SharedHandle<Material>& GetMaterial() const { return material_; }
    // The box the material fits its screen bounds to.
    const SharedHandle<BoundingBox>& NodeBounds() const { return bounds_; }

    static constexpr uint32_t kCloneMesh = 1;
    static constexpr uint32_t kCloneMaterial = 2;

private:
    void PrepareMesh();
    platform::HResult DrawFixedFunction(platform::gfx::Device* device);
    // The 20 matrices of the combination's palette into mWorldMatrixArray (identity in unused
    // slots).
    void SetPalette(platform::fx::Effect& global, uint32_t combination) const;

    Matrix4 worldMatrix_;
    std::vector<MaterialRecord> materials_;
    SharedHandle<BoundingBox> bounds_;
    SharedHandle<MeshWrapper> wrapper_;
    SharedHandle<MeshSkin> skin_;
    SharedHandle<Material> material_;
    EffectHandle globalEffect_;
};
