/*
 * Draws one fish in two passes with different effects, then composites its light over the screen.
 * A draw runs FitToScreenBounds, Begin, BeginPass and EndPass for each pass, then End; the
 * rectangle from the first call is what End blurs and lights. currentPass_ records which effect is
 * open: 0 means the basic effect, anything else the dispatch pass. EndPass and End choose by it,
 * so it must change together with the effect that is begun.
 */
#include "scene/QuadLightmapMaterial.h"

#include "models/RenderStateScope.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/LightmapTargets.h"
#include "scene/ScreenQuad.h"
#include "services/textures/TextureLoader.h"

#include <string>

namespace gfx = platform::gfx;

QuadLightmapMaterial::QuadLightmapMaterial()
    : basicEffect_("BasicHLSL1.fx"), lightmapEffect_("Lightmap.fx") {
    // Six steps make an even count, so the chain starts in the scratch target and, with one pass
    // per step, finishes in the output. The blur pair appears twice on purpose, each horizontal
    // blur followed by a vertical one.
    for (const char* name :
         {"PostProcess\\PP_ColorDownFilter4.fx", "PostProcess\\PP_ColorGBlurH.fx",
          "PostProcess\\PP_ColorGBlurV.fx", "PostProcess\\PP_ColorGBlurH.fx",
          "PostProcess\\PP_ColorGBlurV.fx", "PostProcess\\PP_ColorUpFilter4.fx"}) {
        chain_.Append(name);
    }
    // The first phase feeds PulseAt; the second is handed to the dispatch pass in Begin.
    phase1_ = DrawLightPhase();
    phase2_ = DrawLightPhase();
    // The shared targets exist from the first material on, registered for the device's life.
    DispatchTargets::Instance();
    BlurredTargets::Instance();
}

platform::HResult QuadLightmapMaterial::OnCreateDevice(gfx::Device* device) {
    device_ = device;
    dispatch_.SetDevice(device);
    return platform::kOk;
}

platform::HResult QuadLightmapMaterial::OnDestroyDevice() {
    dispatch_.OnLostDevice();
    return platform::kOk;
}

platform::HResult QuadLightmapMaterial::OnResetDevice(gfx::Device* device,
                                                      const gfx::SurfaceDesc* backBuffer) {
    dispatch_.OnResetDevice(backBuffer);
    // The steps are not in the listener registry. Without this loop they would have no technique
    // pointer and would keep texel offsets for the old back-buffer size.
    for (const auto& step : chain_.Steps()) {
        step->OnResetDevice(device, backBuffer);
    }
    backBufferWidth_ = backBuffer != nullptr ? backBuffer->width : 0;
    backBufferHeight_ = backBuffer != nullptr ? backBuffer->height : 0;
    return platform::kOk;
}

platform::HResult QuadLightmapMaterial::OnLostDevice() {
    dispatch_.OnLostDevice();
    return platform::kOk;
}

void QuadLightmapMaterial::SetLightParams(const FishAttributes& attributes) {
    SetLightParams(LightParams::FromAttributes(attributes));
}

void QuadLightmapMaterial::SetLightParams(const LightParams& params) {
    params_ = params;
    dispatch_.shiftRate = params.shiftRate;
}

void QuadLightmapMaterial::SetPhases(float pulsePhase, float shiftPhase) {
    phase1_ = pulsePhase;
    phase2_ = shiftPhase;
}

platform::HResult QuadLightmapMaterial::LoadTextures(gfx::Device* device,
                                                     const MaterialRecord& record,
                                                     TextureLoader& loader) {
    const std::string& name = record.textureFileName;
    LoadDiffuseAndNormalMap(device, name, loader, diffuseTexture_, normalMap_);
    // Map names are numbered from 1 while the bits are indexed from 0. A map with no name or no
    // texture is skipped, which leaves its slot in the dispatch pass as it was.
    for (int i = 0; i < 3; ++i) {
        const std::string mapName = LightMapName(name, i + 1);
        if (mapName.empty()) {
            continue;
        }
        const TextureHolder map = loader.Load(mapName.c_str(), device);
        if (map.GetResource() != nullptr) {
            dispatch_.SetLightMap(kLightMapBits[i], map);
        }
    }
    // Until this runs the count is 0, so Begin reports no passes.
    passCount_ = 2;
    return platform::kOk;
}

platform::HResult QuadLightmapMaterial::PrepareMesh(platform::xfile::Mesh*&) {
    return platform::kOk;
}

bool QuadLightmapMaterial::FitToScreenBounds(const BoundingBox& box, const Matrix4& world) {
    if (device_ == nullptr) {
        return false;
    }
    const NormalizedBounds bounds = ProjectBoxToScreen(device_, box, world);
    // Halving matches the half-size light targets: a 1280 x 720 back buffer gives a rectangle
    // within 640 x 360 coordinates. The dispatch pass fits the same box itself, so both calls are
    // needed to keep the two in step.
    rect_ = ScreenRect::FromNormalizedBounds(backBufferWidth_ >> 1, backBufferHeight_ >> 1, bounds);
    dispatch_.FitToScreenBounds(box, world);
    return true;
}

platform::HResult QuadLightmapMaterial::Begin(uint32_t* passes, uint32_t flags) {
    if (passes != nullptr) {
        *passes = 0;
    }
    platform::fx::Effect* basic = basicEffect_.GetEffect();
    if (basic == nullptr) {
        return platform::kFail;
    }
    // SetPhases stores the phase here alone, so it is passed on at each Begin.
    dispatch_.phase = phase2_;
    if (device_ != nullptr) {
        device_->SetRenderState(gfx::RsZWriteEnable, 1);
    }
    if (gfx::Texture* normal = normalMap_.GetResource()) {
        basic->SetTechnique("RenderBump");
        basic->SetTexture("normalMap", normal);
    } else {
        basic->SetTechnique("RenderDiffuse");
    }
    basic->SetTexture("diffuseTexture", diffuseTexture_.GetResource());
    if (device_ != nullptr) {
        if (alphaBlend) {
            device_->SetRenderState(gfx::RsAlphaBlendEnable, 1);
            device_->SetRenderState(gfx::RsSrcBlend, gfx::BlendSrcAlpha);
            device_->SetRenderState(gfx::RsDestBlend, gfx::BlendInvSrcAlpha);
        } else {
            device_->SetRenderState(gfx::RsAlphaBlendEnable, 0);
        }
    }
    const platform::HResult begun = basic->Begin(passes, flags);
    currentPass_ = 0;
    // The basic effect wrote its own pass count; the caller must see this material's count
    // instead, or it would never ask for the light-map pass.
    if (platform::Succeeded(begun) && passes != nullptr) {
        *passes = passCount_;
    }
    return begun;
}

platform::HResult QuadLightmapMaterial::BeginPass(uint32_t pass) {
    platform::fx::Effect* basic = basicEffect_.GetEffect();
    if (pass == 0) {
        currentPass_ = 0;
        return basic != nullptr ? basic->BeginPass(0) : platform::kFail;
    }
    // Still 0 means the basic effect is open. It must be ended before the dispatch pass begins,
    // and just once. For passes 0 and 1 the switch happens at pass 1, which becomes the dispatch
    // pass's pass 0.
    if (currentPass_ == 0) {
        if (basic != nullptr) {
            basic->End();
        }
        uint32_t dispatchPasses = 0;
        dispatch_.Begin(&dispatchPasses, 0);
    }
    const platform::HResult result = dispatch_.BeginPass(pass - 1);
    // Set even when the pass failed to begin, so that End closes the dispatch pass and not the
    // basic effect, which has already ended.
    currentPass_ = pass;
    return result;
}

platform::HResult QuadLightmapMaterial::EndPass() {
    if (currentPass_ != 0) {
        dispatch_.EndPass();
    } else if (platform::fx::Effect* basic = basicEffect_.GetEffect()) {
        basic->EndPass();
    }
    return platform::kOk;
}

// If no later pass was begun, the basic effect is still open and is closed here; otherwise
// BeginPass has already closed it.
platform::HResult QuadLightmapMaterial::End() {
    if (currentPass_ != 0) {
        dispatch_.End();
    } else if (platform::fx::Effect* basic = basicEffect_.GetEffect()) {
        basic->End();
    }
    if (device_ == nullptr) {
        return platform::kOk;
    }
    if (fourMaps) {
        CullModeGuard cull(device_, gfx::CullCcw);
        // Each chain run leaves render target 0 on a blur target. The current surface is fetched
        // first, put back after both runs, and its reference released; a reference kept here would
        // block the next device reset.
        gfx::Surface* saved = nullptr;
        device_->GetRenderTarget(0, &saved);
        const BlurredTargets& blurred = BlurredTargets::Instance();
        // Output and blur slot keep the same order: the second goes to target 1, the first to
        // target 0. The two runs can share one scratch target because they follow each other.
        if (gfx::Texture* second = dispatch_.SecondOutput()) {
            chain_.SetOutput(rect_, blurred.Target(1));
            chain_.Run(device_, second);
        }
        if (gfx::Texture* first = dispatch_.FirstOutput()) {
            chain_.SetOutput(rect_, blurred.Target(0));
            chain_.Run(device_, first);
        }
        if (saved != nullptr) {
            device_->SetRenderTarget(0, saved);
            saved->Release();
        }
    }
    AddLightmapPass();
    return platform::kOk;
}

void QuadLightmapMaterial::AddLightmapPass() {
    platform::fx::Effect* effect = lightmapEffect_.GetEffect();
    if (effect == nullptr) {
        return;
    }
    ScreenQuad quad = ScreenQuad::FromRects(rect_, rect_);
    // The rectangle is in half-size pixels, so the quad is doubled to cover the fish at full size.
    quad.ScaleAboutPixelCentres(2.0f);
    const float pulse = PulseAt(LightClockTime());
    const float lightValue = params_.lightValue;
    // Two vectors of four. With a pulse of 0.5 and a light value of 1 the first is (0.15, 0.3, 1,
    // 2); the second is all ones.
    const float lightParam[8] = {
        0.3f * pulse, 0.3f * lightValue, 2.0f * pulse, 2.0f * lightValue, 1.0f, 1.0f, 1.0f, 1.0f};
    effect->SetVectorArray("lightParam", lightParam, 2);
    effect->SetTexture("lightMap0", dispatch_.FirstOutput());
    effect->SetTexture("lightMap1", dispatch_.SecondOutput());
    effect->SetTechnique("AddQuadLightmap2");
    // Replaces the two-map technique set just above; maps 2 and 3 are the blurred versions of maps
    // 0 and 1.
    if (fourMaps) {
        const BlurredTargets& blurred = BlurredTargets::Instance();
        effect->SetTexture("lightMap2", blurred.TargetTexture(0));
        effect->SetTexture("lightMap3", blurred.TargetTexture(1));
        effect->SetTechnique("AddQuadLightmap4");
    }
    quad.DrawPasses(device_, *effect);
    ReleaseLightMapTextures(*effect);
}
