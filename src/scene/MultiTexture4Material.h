#pragma once

#include "platform/base/Geometry.h"
#include "scene/Material.h"
#include "scene/ScreenQuad.h"
#include "services/core/Handles.h"
#include "services/device/EffectManager.h"

#include <cstdint>

// A glowing fish drawn four times, once into each of the four shared LayerTargets, with the
// depth test and culling alternating by layer (nearer front faces, back faces, farther front
// faces, farther back faces), then blended into the picture with "Lightmap.fx"'s
// "MultiTexture4" through a quad over the fish's screen rectangle. It wraps a light-map or a
// quad light-map material, which draws each layer and gets every device event.
class MultiTexture4Material : public Material {
public:
    // Opens "Lightmap.fx"; the wrapped material is shared.
    explicit MultiTexture4Material(const SharedHandle<Material>& wrapped);
    ~MultiTexture4Material() override;

    // Creation stores the device and destruction forgets it, reset stores the back buffer's
    // size; each is forwarded, as are loss, textures, mesh preparation and EndPass. The wrapped
    // material's results.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // Not cloned: null.
    Material* Clone() const override { return nullptr; }
    platform::HResult LoadTextures(platform::gfx::Device* device, const MaterialRecord& record,
                                   TextureLoader& loader) override;
    platform::HResult PrepareMesh(platform::xfile::Mesh*& mesh) override;
    // Render target 0 saved, layer 0 begun (its target bound, the fish's rectangle of it
    // cleared, the wrapped material begun), the depth test LESSEQUAL and culling CCW; four
    // times the wrapped material's passes. The result of layer 0's begin; when it fails (or
    // layer 0 has no target) render target 0 is given back and there are 0 passes; without
    // "Lightmap.fx" (or a device) it fails with 0 passes and nothing begins.
    platform::HResult Begin(uint32_t* passes, uint32_t flags) override;
    // Pass p is pass p mod n of the wrapped material's n passes in layer p / n; the first pass
    // of a new layer ends the wrapped material and begins the layer with its states.
    platform::HResult BeginPass(uint32_t pass) override;
    platform::HResult EndPass() override;
    // Ends the wrapped material, gives render target 0 back, resets the depth test to
    // LESSEQUAL and culling to CCW and blends the four layers into it. The wrapped End's
    // result.
    platform::HResult End() override;
    bool NeedsScreenBounds() const override { return true; }
    // The wrapped material fitted first; then the composite quad and the cleared rectangle
    // over the box's screen bounds. True; false (nothing done here) without a device.
    bool FitToScreenBounds(const BoundingBox& box, const Matrix4& world) override;
    int Accept(MaterialVisitor& visitor) override { return visitor.VisitMultiTexture4(*this); }

    const SharedHandle<Material>& Wrapped() const { return wrapped_; }
    int CurrentLayer() const { return currentLayer_; }
    const ScreenQuad& Quad() const { return quad_; }
    const platform::Rect& ClearRect() const { return rect_; }
    platform::fx::Effect* Effect() const { return effect_.GetEffect(); }

private:
    platform::HResult BeginLayer(int layer);
    void RestoreTarget();
    void CompositeLayers();

    SharedHandle<Material> wrapped_;
    uint32_t wrappedPasses_ = 0;
    int currentLayer_ = 0;
    platform::gfx::Device* device_ = nullptr;
    EffectHandle effect_;
    platform::gfx::Surface* savedTarget_ = nullptr;
    uint32_t backBufferWidth_ = 0;
    uint32_t backBufferHeight_ = 0;
    ScreenQuad quad_;
    platform::Rect rect_;
};
