/*
 * Chooses the compiled effect file that fits the effect level and loads it through the cache.
 * Profile names become numbers, the numbers decide the levels, the effect level picks the file
 * suffix, and the resulting name is the cache key. Settle the levels before loading: a later
 * change selects other files but leaves effects already handed out as they are.
 */
#include "services/device/ShaderSettings.h"

#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/storage/PathText.h"

#include <strings.h>

ShaderSettings& ShaderSettings::Instance() {
    static ShaderSettings settings;
    return settings;
}

int ShaderSettings::ProfileNumber(const char* profile, const char* prefix) {
    if (profile == nullptr || profile[0] == '\0') {
        return 0;
    }
    struct Step {
        const char* version;
        int number;
    };
    // Ordered from highest to lowest, because the first step that the profile reaches wins.
    static const Step kSteps[] = {
        {"_2_0", 20}, {"_1_4", 14}, {"_1_3", 13}, {"_1_2", 12}, {"_1_1", 11}};
    for (const Step& step : kSteps) {
        const std::string name = std::string(prefix) + step.version;
        // This is text order without regard to case, so the profile must start with the prefix.
        // With "ps", ps_3_0 and ps_2_a sort after ps_2_0 and give 20, ps_1_4 gives 14, and ps_1_0
        // lies below every step and gives 0.
        if (strcasecmp(profile, name.c_str()) >= 0) {
            return step.number;
        }
    }
    return 0;
}

namespace {

int LoweredLevel(int level, int number) {
    if (number >= 20) {
        return level;
    }
    // The numbers 11 to 14 give level 1; a missing profile, numbered 0, gives level 0.
    return number > 10 ? 1 : 0;
}

} // namespace

void ShaderSettings::LowerLevels(const char* pixelShaderProfile, const char* vertexShaderProfile) {
    effectLevel = LoweredLevel(effectLevel, ProfileNumber(pixelShaderProfile, "ps"));
    skinningLevel = LoweredLevel(skinningLevel, ProfileNumber(vertexShaderProfile, "vs"));
}

std::string ShaderSettings::CompiledEffectName(const std::string& name) const {
    std::string candidate;
    if (effectLevel == 0 || effectLevel == 1) {
        candidate =
            std::string(PathWithoutExtensionRange(name)) + (effectLevel == 0 ? "_0.fxo" : "_1.fxo");
    } else {
        candidate = ChangeExtension(name, "fxo");
    }
    if (FileExists(candidate.c_str())) {
        return candidate;
    }
    // Joined without a separator, so the folder text must end with its own.
    const std::string inFolder = folder + std::string(PathFileNameRange(candidate));
    return FileExists(inFolder.c_str()) ? inFolder : std::string();
}

platform::fx::Effect* ShaderSettings::LoadEffect(platform::gfx::Device* device,
                                                 const std::string& name,
                                                 platform::fx::EffectPool* pool) {
    const std::string compiled = CompiledEffectName(name);
    EffectCache& cache = EffectCache::Instance();
    if (platform::fx::Effect* cached = cache.Find(compiled)) {
        return cached;
    }
    platform::fx::Effect* effect = nullptr;
    if (platform::Succeeded(
            platform::fx::CreateEffectFromFile(device, compiled, pool, &effect, nullptr))) {
        // Creation returned one reference, which goes to the caller; Insert takes a second for the
        // cache.
        cache.Insert(compiled, effect);
        return effect;
    }
    ShowEffectErrorBox("Load Effect Error! " + compiled + " not exist !\n");
    return nullptr;
}

platform::fx::Effect* ShaderSettings::LoadSharedEffect(platform::gfx::Device* device,
                                                       const std::string& name) {
    // The pool is read at each load. Device destruction sets it to null, so it must be set again
    // before the next device's effects can share one.
    return LoadEffect(device, name, EffectCache::Instance().GetPool());
}
