/*
 * Binds a model's textures, blending and technique to an effect before its passes are drawn.
 * LoadTextures fills the texture holders and clears the cached technique; the next Begin picks one
 * from the options and textures and reuses it until textures are loaded again. Begin sets device
 * states and effect values first and then opens the effect, after which BeginPass, EndPass and End
 * go to that same effect. The device pointer is only borrowed: it arrives with OnCreateDevice or
 * LoadTextures and is dropped in OnDestroyDevice.
 */
#include "scene/BasicMaterial.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "services/textures/TextureLoader.h"

#include <algorithm>
#include <cctype>

namespace gfx = platform::gfx;

namespace {

// Position of the first occurrence of needle in text compared without regard to case, or npos.
size_t FindNoCase(const std::string& text, const std::string& needle) {
    // std::tolower is undefined for negative values other than EOF, so a char must pass through
    // unsigned char first.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [&](char a, char b) { return lower(a) == lower(b); });
    return found == text.end() ? std::string::npos : static_cast<size_t>(found - text.begin());
}

} // namespace

BasicMaterial::BasicMaterial() : effect_("BasicHLSL1.fx") {}

platform::HResult BasicMaterial::OnCreateDevice(gfx::Device* device) {
    device_ = device;
    return platform::kOk;
}

platform::HResult BasicMaterial::OnDestroyDevice() {
    device_ = nullptr;
    return platform::kOk;
}

platform::HResult BasicMaterial::OnResetDevice(gfx::Device*, const gfx::SurfaceDesc*) {
    return platform::kOk;
}

platform::HResult BasicMaterial::OnLostDevice() {
    return platform::kOk;
}

// The copy's technique_ stays null, so its own first Begin chooses one from the copied options.
// The caller receives a raw pointer from new.
Material* BasicMaterial::Clone() const {
    BasicMaterial* clone = new BasicMaterial();
    clone->diffuseTexture_ = diffuseTexture_;
    clone->normalMap_ = normalMap_;
    clone->falloff = falloff;
    clone->alphaBlend = alphaBlend;
    clone->noLight = noLight;
    clone->shadowDepth = shadowDepth;
    clone->device_ = device_;
    return clone;
}

std::string BasicMaterial::NormalMapName(const std::string& textureName) {
    if (textureName.find("-d.") == std::string::npos) {
        return std::string();
    }
    std::string name = textureName;
    const size_t at = FindNoCase(name, "-d.tga");
    if (at != std::string::npos) {
        // Both suffixes have six characters, so the length stays the same: "fin-d.tga" becomes
        // "fin-b.dds".
        name.replace(at, 6, "-b.dds");
    }
    return name;
}

platform::HResult BasicMaterial::LoadTextures(gfx::Device* device, const MaterialRecord& record,
                                              TextureLoader& loader) {
    device_ = device;
    const std::string normalName = NormalMapName(record.textureFileName);
    diffuseTexture_ = record.textureFileName.empty()
                          ? TextureHolder()
                          : loader.Load(record.textureFileName.c_str(), device);
    normalMap_ = normalName.empty() ? TextureHolder() : loader.Load(normalName.c_str(), device);
    // The old choice may name a technique that needs a normal map the new textures lack, so it is
    // cleared.
    technique_ = nullptr;
    return platform::kOk;
}

platform::HResult BasicMaterial::PrepareMesh(platform::xfile::Mesh*& mesh) {
    return AddTangentFrame(mesh);
}

// The tests run in order of precedence: shadow wins over noLight, and the normal map is looked at
// only when neither is set. falloff matters only with a normal map.
const char* BasicMaterial::ChooseTechnique() const {
    if (shadow) {
        return "RenderShadow";
    }
    if (noLight) {
        return "RenderNoLight";
    }
    if (normalMap_.GetResource() != nullptr) {
        return falloff ? "RenderBumpWithFalloff" : "RenderBump";
    }
    if (diffuseTexture_.GetResource() != nullptr) {
        return "RenderDiffuse";
    }
    return "RenderNoTexture";
}

platform::HResult BasicMaterial::Begin(uint32_t* passes, uint32_t flags) {
    if (device_ != nullptr) {
        device_->SetRenderState(gfx::RsSrcBlend, gfx::BlendSrcAlpha);
        device_->SetRenderState(gfx::RsDestBlend, gfx::BlendInvSrcAlpha);
        device_->SetRenderState(gfx::RsAlphaBlendEnable, alphaBlend ? 1u : 0u);
    }
    // Changing shadow, noLight or falloff after this choice does not change the technique until
    // LoadTextures runs again.
    if (technique_ == nullptr) {
        technique_ = ChooseTechnique();
    }
    platform::fx::Effect* effect = effect_.GetEffect();
    // With a device, the blend states are already set by now, so a kFail return leaves them
    // changed.
    if (effect == nullptr) {
        return platform::kFail;
    }
    effect->SetTechnique(technique_);
    if (shadow) {
        effect->SetValue("g_f_vs_ShadowDepth", &shadowDepth, sizeof(shadowDepth));
    }
    platform::gfx::Texture* diffuse = diffuseTexture_.GetResource();
    if (diffuse != nullptr) {
        effect->SetTexture("diffuseTexture", diffuse);
        if (device_ != nullptr) {
            device_->SetTexture(0, diffuse);
        }
        platform::gfx::Texture* normal = normalMap_.GetResource();
        if (normal != nullptr) {
            effect->SetTexture("normalMap", normal);
        }
    }
    return effect->Begin(passes, flags);
}

platform::HResult BasicMaterial::End() {
    return EndEffect(effect_.GetEffect());
}

platform::HResult BasicMaterial::BeginPass(uint32_t pass) {
    return BeginEffectPass(effect_.GetEffect(), pass);
}

platform::HResult BasicMaterial::EndPass() {
    return EndEffectPass(effect_.GetEffect());
}

void BasicMaterial::BindDiffuseTexture(gfx::Device* device) {
    if (device != nullptr) {
        device->SetTexture(0, diffuseTexture_.GetResource());
    }
}
