/*
 * Draws a mesh in several passes into shared layer targets, then blends the layers into the render
 * target that was bound before. A draw goes through FitToScreenBounds, Begin, BeginPass and
 * EndPass for each pass, and End, which restores the target and calls CompositeLayers.
 * FitToScreenBounds supplies both the rectangle to clear and the quad to blend, so they follow the
 * same bounds. The layer and depth targets are shared between materials, so a layer's contents are
 * to be used before another material draws.
 */
#include "scene/LayeredMaterial.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "scene/LayerTargets.h"
#include "services/textures/TextureLoader.h"

namespace gfx = platform::gfx;

namespace {

// Entry i is the effect's name for layer target i, so this list, kLayerCount and the size of
// LayerTargets must change together.
const char* const kLayerTextures[LayeredMaterial::kLayerCount] = {
    "g_Layer1Texture", "g_Layer2Texture", "g_Layer3Texture", "g_Layer4Texture"};
const char* const kShadowMap = "g_ShadowMap";

// Whether every shared target a draw binds exists.
bool TargetsReady() {
    for (int i = 0; i < LayerTargets::kCount; ++i) {
        const RenderTarget* target = LayerTargets::Instance().Target(i);
        // Both tests are needed: a slot is null outside a reset, while a target the device refused
        // exists without a surface.
        if (target == nullptr || target->GetSurface() == nullptr) {
            return false;
        }
    }
    for (int i = 0; i < DepthTargets::kCount; ++i) {
        const RenderTarget* target = DepthTargets::Instance().Target(i);
        if (target == nullptr || target->GetSurface() == nullptr) {
            return false;
        }
    }
    return true;
}

// Passes null through, so that a missing target reaches the device as no surface.
gfx::Surface* SurfaceOf(const RenderTarget* target) {
    return target != nullptr ? target->GetSurface() : nullptr;
}

gfx::Texture* TextureOf(const RenderTarget* target) {
    return target != nullptr ? target->GetTexture() : nullptr;
}

} // namespace

LayeredMaterial::LayeredMaterial() : effect_("ShadowMap.fx") {
    quad_.Init(0, 0);
    LayerTargets::Instance();
    DepthTargets::Instance();
    if (platform::fx::Effect* effect = effect_.GetEffect()) {
        effect->SetInt("g_iLayersCount", layerCount_);
    }
}

LayeredMaterial::~LayeredMaterial() {
    ReleaseSavedTarget();
}

platform::HResult LayeredMaterial::OnCreateDevice(gfx::Device* device) {
    device_ = device;
    return platform::kOk;
}

platform::HResult LayeredMaterial::OnDestroyDevice() {
    return platform::kOk;
}

platform::HResult LayeredMaterial::OnResetDevice(gfx::Device*, const gfx::SurfaceDesc* backBuffer) {
    if (backBuffer != nullptr) {
        backBufferWidth_ = backBuffer->width;
        backBufferHeight_ = backBuffer->height;
    }
    return platform::kOk;
}

platform::HResult LayeredMaterial::OnLostDevice() {
    return platform::kOk;
}

std::string LayeredMaterial::NormalMapName(const std::string& textureName) {
    const size_t at = textureName.find("-d.");
    if (at == std::string::npos) {
        return std::string();
    }
    std::string name = textureName;
    // "Fish-d.tga" has "-d." at 4, so the character at 5 becomes 'b' and the result is
    // "Fish-b.dds".
    name[at + 1] = 'b';
    return name.substr(0, name.find('.')) + ".dds";
}

platform::HResult LayeredMaterial::LoadTextures(gfx::Device* device, const MaterialRecord& record,
                                                TextureLoader& loader) {
    const std::string& name = record.textureFileName;
    const std::string normalName = NormalMapName(name);
    // An empty name puts an empty holder in place, so a texture from an earlier record does not
    // stay.
    diffuseTexture_ = name.empty() ? TextureHolder() : loader.Load(name.c_str(), device);
    normalMap_ = normalName.empty() ? TextureHolder() : loader.Load(normalName.c_str(), device);
    return platform::kOk;
}

platform::HResult LayeredMaterial::PrepareMesh(platform::xfile::Mesh*& mesh) {
    // Looks at the map that LoadTextures stored, so the textures must be loaded first. The mesh is
    // passed by reference because adding the tangent frame may put another in its place.
    if (normalMap_.GetResource() != nullptr) {
        return AddTangentFrame(mesh);
    }
    return platform::kOk;
}

bool LayeredMaterial::FitToScreenBounds(const BoundingBox& box, const Matrix4& world) {
    // Without a device the quad and rectangle keep their last values. Otherwise both come from one
    // projection and the back buffer size stored at the last reset.
    if (device_ == nullptr) {
        return false;
    }
    const NormalizedBounds bounds = ProjectBoxToScreen(device_, box, world);
    quad_ = ScreenQuad::FromNormalizedBounds(backBufferWidth_, backBufferHeight_, bounds);
    ClampRectToTarget(bounds, rect_, backBufferWidth_, backBufferHeight_);
    return true;
}

void LayeredMaterial::ReleaseSavedTarget() {
    if (savedTarget_ != nullptr) {
        savedTarget_->Release();
        savedTarget_ = nullptr;
    }
}

platform::HResult LayeredMaterial::Begin(uint32_t* passes, uint32_t) {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr || device_ == nullptr || !TargetsReady()) {
        if (passes != nullptr) {
            *passes = 0;
        }
        return platform::kFail;
    }
    // Drops a target still held from a Begin that had no End, before the pointer is overwritten.
    ReleaseSavedTarget();
    // The query gives a reference that is held until End puts the target back; after a failure End
    // has nothing to restore.
    if (platform::Failed(device_->GetRenderTarget(0, &savedTarget_))) {
        savedTarget_ = nullptr;
    }
    platform::gfx::Texture* normal = normalMap_.GetResource();
    effect->SetTechnique(normal != nullptr ? "Larers4Bump" : "AllInOne");
    if (platform::gfx::Texture* diffuse = diffuseTexture_.GetResource()) {
        effect->SetTexture("diffuseTexture", diffuse);
    }
    if (normal != nullptr) {
        effect->SetTexture("normalMap", normal);
    }
    uint32_t count = 0;
    effect->Begin(&count, 0);
    if (passes != nullptr) {
        *passes = count;
    }
    // Set to a number that no pass has: with 4 passes, 0 to 3, it is 4. Pass 0 therefore counts as
    // a new layer in every draw, whatever layer the previous draw ended on.
    currentLayer_ = static_cast<int>(count);
    return platform::kOk;
}

platform::HResult LayeredMaterial::BeginPass(uint32_t pass) {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr) {
        return platform::kFail;
    }
    const int layer = static_cast<int>(pass);
    // Beginning the same pass again must neither flip the depth targets nor clear, or what the
    // layer already holds would be lost.
    if (layer != currentLayer_ && device_ != nullptr) {
        DepthTargets& depths = DepthTargets::Instance();
        // With the index at 0, the first layer writes depth target 1 and reads 0, and the next
        // writes 0 and reads 1. A target is thus never read and written in the same pass.
        const int written = depths.Flip();
        effect->SetTexture(kShadowMap, TextureOf(depths.Target(1 - written)));
        device_->SetRenderTarget(0, SurfaceOf(LayerTargets::Instance().Target(layer)));
        device_->SetRenderTarget(1, SurfaceOf(depths.Target(written)));
        // Comes after the new targets are bound, since it acts on whatever is bound. It also sets
        // the depth buffer to 1.0 inside the rectangle, so earlier scene depth there is gone;
        // pixels outside keep their contents.
        device_->Clear(1, &rect_, gfx::ClearTarget | gfx::ClearZBuffer, 0, 1.0f, 0);
    }
    currentLayer_ = layer;
    return effect->BeginPass(pass);
}

platform::HResult LayeredMaterial::EndPass() {
    platform::fx::Effect* effect = effect_.GetEffect();
    return effect != nullptr ? effect->EndPass() : platform::kFail;
}

platform::HResult LayeredMaterial::End() {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect != nullptr) {
        effect->End();
        // The depth target is read no more; the effect holds no default-pool texture.
        effect->SetTexture(kShadowMap, nullptr);
    }
    if (device_ == nullptr) {
        return platform::kOk;
    }
    // The target must be back before the composite, which draws into it and reads the last layer's
    // target as a texture.
    if (savedTarget_ != nullptr) {
        device_->SetRenderTarget(0, savedTarget_);
        ReleaseSavedTarget();
    }
    device_->SetRenderTarget(1, nullptr);
    CompositeLayers();
    return platform::kOk;
}

// Needs a device, which End checks before the call, and the wanted render target already bound at
// 0.
void LayeredMaterial::CompositeLayers() {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr) {
        return;
    }
    for (int i = 0; i < layerCount_; ++i) {
        effect->SetTexture(kLayerTextures[i], TextureOf(LayerTargets::Instance().Target(i)));
    }
    effect->SetTechnique("RenderFinalBlend");
    device_->SetFVF(kScreenQuadFvf);
    uint32_t passes = 0;
    if (platform::Succeeded(effect->Begin(&passes, 0))) {
        if (platform::Succeeded(effect->BeginPass(0))) {
            quad_.Draw(device_);
            effect->EndPass();
        }
        // Pairs with the successful Begin even when the pass could not start.
        effect->End();
    }
    // The layers are the shared targets: the effect lets them go until the next composite.
    for (int i = 0; i < layerCount_; ++i) {
        effect->SetTexture(kLayerTextures[i], nullptr);
    }
}
