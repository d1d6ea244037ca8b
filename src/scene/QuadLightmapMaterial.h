#pragma once

#include "scene/LightParams.h"
#include "scene/LightmapDispatchPass.h"
#include "scene/Material.h"
#include "scene/PostProcessChain.h"
#include "scene/ScreenRect.h"
#include "services/device/EffectManager.h"
#include "services/textures/Texture.h"

#include <cstdint>

class FishAttributes;

// A glowing fish whose light spills beyond its outline. Pass 0 draws the fish as it looks with
// "BasicHLSL1.fx"; pass 1 draws its light maps into the half-size DispatchTargets through a
// LightmapDispatchPass. End blurs them into the BlurredTargets through a chain of image filters
// (down by four, two Gaussian blurs, up by four; with the four-map flag) and adds the sharp and
// the blurred light over the fish's rectangle with "Lightmap.fx"'s "AddQuadLightmap2" or
// "AddQuadLightmap4", pulsing in time.
class QuadLightmapMaterial : public Material {
public:
    // Opens both effects, builds the chain and draws the pulse and shift phases.
    QuadLightmapMaterial();

    // Creation stores the device here and in the dispatch pass; destruction and loss set the
    // dispatch pass's half sizes to 0; reset resets the dispatch pass and every step of the
    // chain and stores the back buffer's size. 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // Not cloned: null.
    Material* Clone() const override { return nullptr; }
    // The diffuse texture and its normal map; each light map beside them that was obtained is
    // handed to the dispatch pass with its bit. Two passes from now on. 0.
    platform::HResult LoadTextures(platform::gfx::Device* device, const MaterialRecord& record,
                                   TextureLoader& loader) override;
    // Nothing (no tangent frame is added); 0.
    platform::HResult PrepareMesh(platform::xfile::Mesh*& mesh) override;
    // The dispatch pass takes this material's shift phase; depth writes on; "RenderBump" (with
    // the normal map) or "RenderDiffuse" and the diffuse texture on the basic effect; blending
    // from source alpha by the alpha-blend option; the basic effect's Begin, whose result it
    // answers, with the pass count of this material. Without the basic effect: kFail, 0 passes.
    platform::HResult Begin(uint32_t* passes, uint32_t flags) override;
    // Pass 0: the basic effect's pass. A later pass ends the basic effect and begins the
    // dispatch pass the first time, then answers the dispatch pass's BeginPass (pass - 1).
    platform::HResult BeginPass(uint32_t pass) override;
    // The current pass's EndPass; 0.
    platform::HResult EndPass() override;
    // Ends the current effect, blurs the dispatch targets (with the four-map flag) and adds the
    // light over the rectangle. 0.
    platform::HResult End() override;
    bool NeedsScreenBounds() const override { return true; }
    // The rectangle of the half-size targets the box covers, for this material and its dispatch
    // pass. True; false (nothing done) without a device.
    bool FitToScreenBounds(const BoundingBox& box, const Matrix4& world) override;
    int Accept(MaterialVisitor& visitor) override { return visitor.VisitQuadLightmap(*this); }

    // Copies the light parameters from the attribute block, the shift rate also into the
    // dispatch pass.
    void SetLightParams(const FishAttributes& attributes);
    void SetLightParams(const LightParams& params);
    const LightParams& GetLightParams() const { return params_; }
    void SetPhases(float pulsePhase, float shiftPhase);
    float PulseAt(double t) const { return params_.Pulse(t, phase1_); }

    const LightmapDispatchPass& Dispatch() const { return dispatch_; }
    const PostProcessChain& Chain() const { return chain_; }
    const ScreenRect& Rect() const { return rect_; }
    uint32_t PassCount() const { return passCount_; }
    const TextureHolder& DiffuseTexture() const { return diffuseTexture_; }
    const TextureHolder& NormalMap() const { return normalMap_; }
    platform::fx::Effect* LightmapEffect() const { return lightmapEffect_.GetEffect(); }

    bool alphaBlend = false;
    bool fourMaps = true;

private:
    void AddLightmapPass();

    PostProcessChain chain_;
    uint32_t passCount_ = 0;
    TextureHolder diffuseTexture_;
    TextureHolder normalMap_;
    platform::gfx::Device* device_ = nullptr;
    uint32_t currentPass_ = 0;
    EffectHandle basicEffect_;
    LightmapDispatchPass dispatch_;
    EffectHandle lightmapEffect_;
    LightParams params_;
    float phase1_ = 0.0f;
    float phase2_ = 0.0f;
    ScreenRect rect_;
    uint32_t backBufferWidth_ = 0;
    uint32_t backBufferHeight_ = 0;
};
