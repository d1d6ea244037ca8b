#pragma once

#include "scene/LightParams.h"
#include "scene/Material.h"
#include "services/device/EffectManager.h"
#include "services/textures/Texture.h"

class FishAttributes;

// A glowing fish drawn once with "Lightmap.fx"'s "RenderFishLightmap": its diffuse texture, the
// "-b.dds" normal map beside it and up to three light maps ("-L1.tga" .. "-L3.tga"), combined
// in the pixel shader, that pulse between the fish's low and high levels and shift along the
// body in time.
class LightmapMaterial : public Material {
public:
    // Opens "Lightmap.fx" and draws the pulse and shift phases.
    LightmapMaterial();

    // Creation stores the device, destruction forgets it; the reset side does nothing. 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // Not cloned: null.
    Material* Clone() const override { return nullptr; }
    // The diffuse texture, its normal map and the light maps beside it; each light map that
    // was obtained sets its bit in the flags (bits are never cleared). 0.
    platform::HResult LoadTextures(platform::gfx::Device* device, const MaterialRecord& record,
                                   TextureLoader& loader) override;
    // AddTangentFrame.
    platform::HResult PrepareMesh(platform::xfile::Mesh*& mesh) override;
    // The effect's switches, "shiftY", "g_iFishTechType" = the flags, the technique, blending
    // from source alpha (on by the alpha-blend option), the textures, "lightParam" =
    // (1, lightValue, pulse, lightValue, 1, 1, 1, 1) and the light maps of the set bits, then
    // the effect's Begin, whose result it answers. Without an effect: kFail and 0 passes.
    platform::HResult Begin(uint32_t* passes, uint32_t flags) override;
    platform::HResult End() override;
    platform::HResult BeginPass(uint32_t pass) override;
    platform::HResult EndPass() override;
    int Accept(MaterialVisitor& visitor) override { return visitor.VisitLightmap(*this); }

    // Copies the light parameters from the attribute block.
    void SetLightParams(const FishAttributes& attributes);
    void SetLightParams(const LightParams& params) { params_ = params; }
    const LightParams& GetLightParams() const { return params_; }
    // The phases of the pulse and the shift (drawn at construction).
    void SetPhases(float pulsePhase, float shiftPhase);
    float PulsePhase() const { return phase1_; }
    float ShiftPhase() const { return phase2_; }

    // The pulse and shift at time t.
    float PulseAt(double t) const { return params_.Pulse(t, phase1_); }
    float ShiftAt(double t) const { return params_.Shift(t, phase2_); }

    int Flags() const { return flags_; }
    const TextureHolder& DiffuseTexture() const { return diffuseTexture_; }
    const TextureHolder& NormalMap() const { return normalMap_; }
    const TextureHolder& LightMap(int i) const { return lightMaps_[i]; }
    platform::fx::Effect* Effect() const { return effect_.GetEffect(); }

    bool falloff = false;
    bool alphaBlend = false;

private:
    EffectHandle effect_;
    TextureHolder diffuseTexture_;
    TextureHolder normalMap_;
    TextureHolder lightMaps_[3];
    int flags_ = 0;
    platform::gfx::Device* device_ = nullptr;
    LightParams params_;
    float phase1_ = 0.0f;
    float phase2_ = 0.0f;
};
