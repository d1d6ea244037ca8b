/*
 * Draws a mesh through a wrapped material into four shared off-screen layers, then blends them
 * into the render target that was bound before. FitToScreenBounds prepares the rectangle that each
 * layer clears and the quad that the blend draws, so it has to run before Begin. Begin saves the
 * target and starts layer 0, BeginPass moves on to the later layers as the pass number grows, and
 * End puts the target back and composites. Passes have to come in ascending order, because a layer
 * is bound and cleared only at its first pass.
 */
#include "scene/MultiTexture4Material.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/LayerTargets.h"
#include "scene/LightParams.h"
#include "scene/ScreenRect.h"

namespace gfx = platform::gfx;

namespace {

constexpr int kLayers = 4;

// Null for a layer without a target, which BeginLayer turns into a failure.
gfx::Surface* LayerSurface(int layer) {
    const RenderTarget* target = LayerTargets::Instance().Target(layer);
    return target != nullptr ? target->GetSurface() : nullptr;
}

} // namespace

MultiTexture4Material::MultiTexture4Material(const SharedHandle<Material>& wrapped)
    : wrapped_(wrapped), effect_("Lightmap.fx") {
    // An empty quad until FitToScreenBounds replaces it.
    quad_.Init(0, 0);
    LayerTargets::Instance();
}

MultiTexture4Material::~MultiTexture4Material() {
    // Still set when a successful Begin was not followed by an End that restored the target; the
    // reference is then dropped here.
    if (savedTarget_ != nullptr) {
        savedTarget_->Release();
    }
}

platform::HResult MultiTexture4Material::OnCreateDevice(gfx::Device* device) {
    device_ = device;
    return wrapped_ ? wrapped_->OnCreateDevice(device) : platform::kOk;
}

platform::HResult MultiTexture4Material::OnDestroyDevice() {
    device_ = nullptr;
    return wrapped_ ? wrapped_->OnDestroyDevice() : platform::kOk;
}

platform::HResult MultiTexture4Material::OnResetDevice(gfx::Device* device,
                                                       const gfx::SurfaceDesc* backBuffer) {
    backBufferWidth_ = backBuffer != nullptr ? backBuffer->width : 0;
    backBufferHeight_ = backBuffer != nullptr ? backBuffer->height : 0;
    return wrapped_ ? wrapped_->OnResetDevice(device, backBuffer) : platform::kOk;
}

platform::HResult MultiTexture4Material::OnLostDevice() {
    return wrapped_ ? wrapped_->OnLostDevice() : platform::kOk;
}

platform::HResult MultiTexture4Material::LoadTextures(gfx::Device* device,
                                                      const MaterialRecord& record,
                                                      TextureLoader& loader) {
    return wrapped_ ? wrapped_->LoadTextures(device, record, loader) : platform::kOk;
}

platform::HResult MultiTexture4Material::PrepareMesh(platform::xfile::Mesh*& mesh) {
    return wrapped_ ? wrapped_->PrepareMesh(mesh) : platform::kOk;
}

platform::HResult MultiTexture4Material::EndPass() {
    // Fails without a wrapped material, as BeginPass does, while the device events above report
    // success.
    return wrapped_ ? wrapped_->EndPass() : platform::kFail;
}

bool MultiTexture4Material::FitToScreenBounds(const BoundingBox& box, const Matrix4& world) {
    if (wrapped_) {
        wrapped_->FitToScreenBounds(box, world);
    }
    if (device_ == nullptr) {
        return false;
    }
    const NormalizedBounds bounds = ProjectBoxToScreen(device_, box, world);
    const ScreenRect s =
        ScreenRect::FromNormalizedBounds(backBufferWidth_, backBufferHeight_, bounds);
    quad_ = ScreenQuad::FromRects(s, s);
    // Made from the same bounds as the quad: the layers are shared, so whatever the clear missed
    // under the quad would be blended into the picture.
    ClampRectToTarget(bounds, rect_, backBufferWidth_, backBufferHeight_);
    return true;
}

platform::HResult MultiTexture4Material::BeginLayer(int layer) {
    gfx::Surface* target = LayerSurface(layer);
    if (target == nullptr || !wrapped_) {
        return platform::kFail;
    }
    // Clear works on the bound target, so the binding comes first. Only colour is cleared, and
    // only inside the rectangle; the depth buffer keeps its contents for the layer's depth test.
    device_->SetRenderTarget(0, target);
    device_->Clear(1, &rect_, gfx::ClearTarget, 0, 1.0f, 0);
    const platform::HResult begun = wrapped_->Begin(&wrappedPasses_, 0);
    currentLayer_ = layer;
    return begun;
}

void MultiTexture4Material::RestoreTarget() {
    if (savedTarget_ != nullptr) {
        // Bound again before the reference is released. Clearing the pointer afterwards makes a
        // second call do nothing.
        device_->SetRenderTarget(0, savedTarget_);
        savedTarget_->Release();
        savedTarget_ = nullptr;
    }
}

platform::HResult MultiTexture4Material::Begin(uint32_t* passes, uint32_t flags) {
    if (passes != nullptr) {
        *passes = 0;
    }
    // Without its effect the layers could never be blended into the picture: nothing draws.
    if (device_ == nullptr || effect_.GetEffect() == nullptr) {
        return platform::kFail;
    }
    // A target left from a Begin without its End is released first, or its reference would be lost
    // when the pointer is overwritten.
    if (savedTarget_ != nullptr) {
        savedTarget_->Release();
        savedTarget_ = nullptr;
    }
    // Has to come before BeginLayer, which replaces render target 0.
    device_->GetRenderTarget(0, &savedTarget_);
    const platform::HResult begun = BeginLayer(0);
    if (platform::Failed(begun)) {
        // Nothing draws: the picture's target comes back at once, as no End follows.
        RestoreTarget();
        return begun;
    }
    // Set after the wrapped material's Begin, so these values win over any it sets there.
    device_->SetRenderState(gfx::RsZFunc, gfx::CmpLessEqual);
    device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);
    // A wrapped material with 2 passes gives 8 here: passes 0 and 1 fill layer 0, passes 6 and 7
    // fill layer 3.
    if (passes != nullptr) {
        *passes = kLayers * wrappedPasses_;
    }
    return begun;
}

platform::HResult MultiTexture4Material::BeginPass(uint32_t pass) {
    // A pass count of 0 would divide by zero below.
    if (!wrapped_ || wrappedPasses_ == 0 || device_ == nullptr) {
        return platform::kFail;
    }
    // With 2 wrapped passes, pass 5 is inner pass 1 of layer 2.
    const uint32_t inner = pass % wrappedPasses_;
    const int layer = static_cast<int>(pass / wrappedPasses_);
    // Pass 0 normally skips this block, as Begin has already started layer 0. The wrapped material
    // is ended before the target changes, so its Begin and End stay paired.
    if (inner == 0 && layer != currentLayer_) {
        wrapped_->End();
        const platform::HResult begun = BeginLayer(layer);
        // Layer 1 sets no depth test and relies on the LESSEQUAL of layer 0; layer 3 likewise
        // relies on the GREATEREQUAL of layer 2. Reordering the layers means setting both states
        // in every case.
        switch (layer) {
        case 0:
            device_->SetRenderState(gfx::RsZFunc, gfx::CmpLessEqual);
            device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);
            break;
        case 1:
            device_->SetRenderState(gfx::RsCullMode, gfx::CullCw);
            break;
        case 2:
            device_->SetRenderState(gfx::RsZFunc, gfx::CmpGreaterEqual);
            device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);
            break;
        default:
            device_->SetRenderState(gfx::RsCullMode, gfx::CullCw);
            break;
        }
        // Checked after the states are set; End resets both of them in any case while there is a
        // device.
        if (platform::Failed(begun)) {
            return begun;
        }
    }
    return wrapped_->BeginPass(inner);
}

platform::HResult MultiTexture4Material::End() {
    const platform::HResult ended = wrapped_ ? wrapped_->End() : platform::kFail;
    if (device_ == nullptr) {
        return ended;
    }
    // The picture's target has to be back before the blend, which draws into it and samples the
    // layers; the last layer must not be bound as target while it is read.
    RestoreTarget();
    device_->SetRenderState(gfx::RsZFunc, gfx::CmpLessEqual);
    device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);
    CompositeLayers();
    return ended;
}

void MultiTexture4Material::CompositeLayers() {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr) {
        return;
    }
    static const char* const kNames[kLayers] = {"lightMap0", "lightMap1", "lightMap2", "lightMap3"};
    for (int i = 0; i < kLayers; ++i) {
        const RenderTarget* target = LayerTargets::Instance().Target(i);
        effect->SetTexture(kNames[i], target != nullptr ? target->GetTexture() : nullptr);
    }
    effect->SetTechnique("MultiTexture4");
    // The quad must not write depth, or it would overwrite the scene's values across its whole
    // rectangle. Writing is then switched on outright, whatever the state was before.
    device_->SetRenderState(gfx::RsZWriteEnable, 0);
    quad_.DrawPasses(device_, *effect);
    device_->SetRenderState(gfx::RsZWriteEnable, 1);
    ReleaseLightMapTextures(*effect);
}
