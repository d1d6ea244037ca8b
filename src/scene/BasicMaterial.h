#pragma once

#include "scene/Material.h"
#include "services/device/EffectManager.h"
#include "services/textures/Texture.h"

#include <string>

// The plain models' material over "BasicHLSL1.fx": a diffuse texture and, for "-d." textures,
// the "-b.dds" normal map beside it. The technique is chosen at the first Begin after the
// textures were loaded: "RenderShadow", "RenderNoLight", "RenderBumpWithFalloff" or "RenderBump"
// by the options and a normal map, "RenderDiffuse" with a diffuse texture, else
// "RenderNoTexture".
class BasicMaterial : public Material {
public:
    BasicMaterial();

    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

    // Shares the textures and copies falloff, alpha blending, no-light, the shadow depth and
    // the device; the shadow option and the chosen technique stay behind.
    Material* Clone() const override;
    // Diffuse texture = the record's texture file name, normal map = NormalMapName of it;
    // forgets the chosen technique. 0.
    platform::HResult LoadTextures(platform::gfx::Device* device, const MaterialRecord& record,
                                   TextureLoader& loader) override;
    // AddTangentFrame.
    platform::HResult PrepareMesh(platform::xfile::Mesh*& mesh) override;
    // Blending from source alpha (enabled by the alpha-blend option), the technique, the
    // shadow depth, the textures (the normal map only with a diffuse texture), then the
    // effect's Begin, whose result it answers; kFail without an effect.
    platform::HResult Begin(uint32_t* passes, uint32_t flags) override;
    platform::HResult End() override;
    platform::HResult BeginPass(uint32_t pass) override;
    platform::HResult EndPass() override;
    int Accept(MaterialVisitor& visitor) override { return visitor.VisitBasic(*this); }

    // Binds the diffuse texture to stage 0 (the fixed-function path).
    void BindDiffuseTexture(platform::gfx::Device* device);

    // The technique the options and textures lead to.
    const char* ChooseTechnique() const;
    // The normal map's name for a texture name: when it contains "-d." (case-sensitive), the
    // name with its first "-d.tga" (any case) replaced by "-b.dds"; else empty.
    static std::string NormalMapName(const std::string& textureName);

    // The chosen technique, null until the next Begin chooses one.
    const char* Technique() const { return technique_; }
    const TextureHolder& DiffuseTexture() const { return diffuseTexture_; }
    const TextureHolder& NormalMap() const { return normalMap_; }
    platform::fx::Effect* Effect() const { return effect_.GetEffect(); }

    bool falloff = false;
    bool alphaBlend = false;
    bool noLight = false;
    bool shadow = false;
    float shadowDepth = 0.0f;

private:
    EffectHandle effect_;
    const char* technique_ = nullptr;
    TextureHolder diffuseTexture_;
    TextureHolder normalMap_;
    platform::gfx::Device* device_ = nullptr;
};
