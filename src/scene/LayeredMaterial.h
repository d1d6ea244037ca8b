#pragma once

#include "scene/Material.h"
#include "scene/ScreenQuad.h"
#include "scene/ScreenRect.h"
#include "services/device/EffectManager.h"
#include "services/textures/Texture.h"

#include <cstdint>
#include <string>

// A fish drawn in depth-peeled layers over "ShadowMap.fx": pass i of "Larers4Bump" (with a
// normal map) or "AllInOne" draws the whole mesh into layer target i, writing its depth into
// one of the two depth targets while reading the other, the depth of the layer before, as
// "g_ShadowMap"; End then blends the layers into render target 0 over the fish's screen
// rectangle with "RenderFinalBlend". The targets are the shared LayerTargets and DepthTargets.
// Cannot be cloned; answers no visitor.
class LayeredMaterial : public Material {
public:
    static constexpr int kLayerCount = 4;

    // Opens "ShadowMap.fx", sets "g_iLayersCount" when the effect is loaded, and makes the
    // shared target sets exist (so the registry keeps them up to date from now on).
    LayeredMaterial();
    ~LayeredMaterial() override;

    // The device is stored at creation and kept at destruction; reset stores the back buffer's
    // size; loss does nothing.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // Null: every node keeps sharing this one.
    Material* Clone() const override { return nullptr; }
    // Diffuse texture = the record's texture file name, normal map = NormalMapName of it. 0.
    platform::HResult LoadTextures(platform::gfx::Device* device, const MaterialRecord& record,
                                   TextureLoader& loader) override;
    // AddTangentFrame when a normal map is loaded; else the mesh stays. 0.
    platform::HResult PrepareMesh(platform::xfile::Mesh*& mesh) override;
    // Keeps render target 0, chooses the technique by the normal map, sets the textures and
    // begins the effect (the caller's flags are not passed on); every first BeginPass of a
    // layer then binds that layer's targets. 0. Fails with no passes, touching nothing, when
    // there is no effect or device or the shared targets are missing.
    platform::HResult Begin(uint32_t* passes, uint32_t flags) override;
    // Ends the effect, puts the saved render target 0 back, unbinds render target 1 and blends
    // the layers into it (CompositeLayers). 0.
    platform::HResult End() override;
    // On a layer's first call: flips the depth index k, reads depth target 1 - k as
    // "g_ShadowMap", binds layer target i and depth target k and clears both and the depth
    // buffer inside the fish's rectangle. Then the effect's pass. 0.
    platform::HResult BeginPass(uint32_t pass) override;
    platform::HResult EndPass() override;
    bool NeedsScreenBounds() const override { return true; }
    // Projects the box to the screen; the composite quad and the cleared rectangle follow it.
    bool FitToScreenBounds(const BoundingBox& box, const Matrix4& world) override;
    int Accept(MaterialVisitor&) override { return 0; }

    // The normal map's name for a texture name: when it contains "-d." (case-sensitive) at i,
    // the name with the character at i + 1 made 'b', cut before its first '.', then ".dds";
    // else empty.
    static std::string NormalMapName(const std::string& textureName);

    const TextureHolder& DiffuseTexture() const { return diffuseTexture_; }
    const TextureHolder& NormalMap() const { return normalMap_; }
    const platform::Rect& ClearRect() const { return rect_; }
    const ScreenQuad& CompositeQuad() const { return quad_; }
    platform::fx::Effect* Effect() const { return effect_.GetEffect(); }

private:
    // The final pass: the layer textures blended into render target 0 through the quad.
    void CompositeLayers();
    void ReleaseSavedTarget();

    platform::Rect rect_{0, 0, 0, 0};
    ScreenQuad quad_;
    EffectHandle effect_;
    TextureHolder diffuseTexture_;
    TextureHolder normalMap_;
    platform::gfx::Surface* savedTarget_ = nullptr;
    platform::gfx::Device* device_ = nullptr;
    int currentLayer_ = 0;
    uint32_t backBufferWidth_ = 0;
    uint32_t backBufferHeight_ = 0;
    int layerCount_ = kLayerCount;
};
