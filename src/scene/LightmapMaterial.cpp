/*
 * Draws a glowing fish in one go, with the diffuse texture, the normal map and the light maps all
 * bound to a single effect. LoadTextures decides through the flags which light maps take part, and
 * SetLightParams supplies the levels and rates. Begin turns these and the clock into effect
 * values, after which BeginPass, EndPass and End only forward to the effect. Parameters and
 * textures therefore have to be in place before Begin.
 */
#include "scene/LightmapMaterial.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "services/textures/TextureLoader.h"

#include <string>

namespace gfx = platform::gfx;

LightmapMaterial::LightmapMaterial() : effect_("Lightmap.fx") {
    // Two separate draws, so the pulse and the shift of one fish do not run in step, nor do two
    // fish with the same attributes.
    phase1_ = DrawLightPhase();
    phase2_ = DrawLightPhase();
}

platform::HResult LightmapMaterial::OnCreateDevice(gfx::Device* device) {
    device_ = device;
    return platform::kOk;
}

platform::HResult LightmapMaterial::OnDestroyDevice() {
    device_ = nullptr;
    return platform::kOk;
}

platform::HResult LightmapMaterial::OnResetDevice(gfx::Device*, const gfx::SurfaceDesc*) {
    return platform::kOk;
}

platform::HResult LightmapMaterial::OnLostDevice() {
    return platform::kOk;
}

void LightmapMaterial::SetLightParams(const FishAttributes& attributes) {
    params_ = LightParams::FromAttributes(attributes);
}

void LightmapMaterial::SetPhases(float pulsePhase, float shiftPhase) {
    phase1_ = pulsePhase;
    phase2_ = shiftPhase;
}

platform::HResult LightmapMaterial::LoadTextures(gfx::Device* device, const MaterialRecord& record,
                                                 TextureLoader& loader) {
    const std::string& name = record.textureFileName;
    LoadDiffuseAndNormalMap(device, name, loader, diffuseTexture_, normalMap_);
    for (int i = 0; i < 3; ++i) {
        // The names count from 1 while the array and the bits count from 0: "fish-d.dds" with i =
        // 0 gives "fish-L1.tga", slot 0 and bit 1. A name without "-d." leaves the slot empty.
        const std::string mapName = LightMapName(name, i + 1);
        lightMaps_[i] = mapName.empty() ? TextureHolder() : loader.Load(mapName.c_str(), device);
        if (lightMaps_[i].GetResource() != nullptr) {
            // With maps 1 and 3 found the flags become 1 | 4 = 5, and Begin binds only those two.
            flags_ |= kLightMapBits[i];
        }
    }
    return platform::kOk;
}

platform::HResult LightmapMaterial::PrepareMesh(platform::xfile::Mesh*& mesh) {
    return AddTangentFrame(mesh);
}

platform::HResult LightmapMaterial::Begin(uint32_t* passes, uint32_t flags) {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr) {
        if (passes != nullptr) {
            *passes = 0;
        }
        return platform::kFail;
    }
    // One reading of the clock serves both the shift and the pulse, so they belong to the same
    // moment.
    const double t = LightClockTime();
    effect->SetBool("g_bUsingFalloff", falloff);
    effect->SetBool("g_bUsingBump", normalMap_.GetResource() != nullptr);
    const float shift = ShiftAt(t);
    effect->SetValue("shiftY", &shift, sizeof(shift));
    effect->SetValue("g_iFishTechType", &flags_, sizeof(flags_));
    effect->SetTechnique("RenderFishLightmap");
    if (device_ != nullptr) {
        // The blend factors are set even when blending is off; the alphaBlend option only switches
        // their use. End does not put these states back.
        device_->SetRenderState(gfx::RsSrcBlend, gfx::BlendSrcAlpha);
        device_->SetRenderState(gfx::RsDestBlend, gfx::BlendInvSrcAlpha);
        device_->SetRenderState(gfx::RsAlphaBlendEnable, alphaBlend ? 1u : 0u);
    }
    if (gfx::Texture* diffuse = diffuseTexture_.GetResource()) {
        effect->SetTexture("diffuseTexture", diffuse);
        if (gfx::Texture* normal = normalMap_.GetResource()) {
            effect->SetTexture("normalMap", normal);
        }
    }
    // With levels 0.2 and 0.8 and a sine of 0 the pulse is 0.2 + 0.5 x 0.6 = 0.5; it reaches 0.2
    // at a sine of -1 and 0.8 at 1.
    const float pulse = PulseAt(t);
    const float lightValue = params_.lightValue;
    const float lightParam[8] = {1.0f, lightValue, pulse, lightValue, 1.0f, 1.0f, 1.0f, 1.0f};
    // The eight floats go over as two four-component vectors: the light levels first, then all
    // ones.
    effect->SetVectorArray("lightParam", lightParam, 2);
    static const char* const kNames[3] = {"lightMap1", "lightMap2", "lightMap3"};
    for (int i = 0; i < 3; ++i) {
        if ((flags_ & kLightMapBits[i]) != 0) {
            effect->SetTexture(kNames[i], lightMaps_[i].GetResource());
        }
    }
    return effect->Begin(passes, flags);
}

platform::HResult LightmapMaterial::End() {
    return EndEffect(effect_.GetEffect());
}

platform::HResult LightmapMaterial::BeginPass(uint32_t pass) {
    return BeginEffectPass(effect_.GetEffect(), pass);
}

platform::HResult LightmapMaterial::EndPass() {
    return EndEffectPass(effect_.GetEffect());
}
