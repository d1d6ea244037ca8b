#pragma once

#include "platform/fx/Effect.h"

#include <string>

// The shader folder and the two shader levels (2: full shaders, 1: the "_1" effect variants,
// 0: no shaders for effects / fixed-function skinning). One instance, made on first use.
class ShaderSettings {
public:
    static ShaderSettings& Instance();

    // The level number of a device's best shader profile ("ps_2_0" ... "ps_1_1", or
    // "vs_2_0" ... "vs_1_1" with prefix "vs"): compared without regard to case with the
    // profiles from the highest down, the first it equals or sorts after gives 20, 14, 13, 12
    // or 11; none of them, or no profile (null or empty), gives 0.
    static int ProfileNumber(const char* profile, const char* prefix);

    // Lowers the levels to what the device's best profiles allow: a level is kept when its
    // number is 20 or more, else becomes 1 above 10, else 0.
    void LowerLevels(const char* pixelShaderProfile, const char* vertexShaderProfile);

    // The file to load for an effect name: by the effect level "<name without extension>_0.fxo",
    // "_1.fxo", or the name with the extension "fxo"; that file when it exists, else the
    // folder + its file-name part when that exists, else empty.
    std::string CompiledEffectName(const std::string& name) const;

    // The compiled effect from the EffectCache, else loaded from its file into the cache.
    // Null (after the "Load Effect Error!" box) when it cannot be loaded. The caller owns one
    // reference of the result.
    platform::fx::Effect* LoadEffect(platform::gfx::Device* device, const std::string& name,
                                     platform::fx::EffectPool* pool);
    // LoadEffect with the EffectCache's pool.
    platform::fx::Effect* LoadSharedEffect(platform::gfx::Device* device, const std::string& name);

    std::string folder;
    int effectLevel = 2;
    int skinningLevel = 2;
};
