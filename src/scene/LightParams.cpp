/*
 * Computes the values that animate a fish's lights and handles the textures they use.
 * FromAttributes fills the fields from which Pulse makes a brightness, while ShiftAt works only
 * from its arguments. Both depend on nothing but their inputs and the fields, so the same time and
 * phase give the same result.
 */
#include "scene/LightParams.h"

#include "models/FishAttributes.h"
#include "platform/base/Random.h"
#include "platform/fx/Effect.h"
#include "scene/LayeredMaterial.h"
#include "services/core/FrameClock.h"
#include "services/textures/TextureLoader.h"

#include <cmath>

LightParams LightParams::FromAttributes(const FishAttributes& attributes) {
    LightParams params;
    params.lightValue = attributes.GetFloat(kLightValueOffset);
    params.shiftRate = attributes.GetFloat(kShiftRateOffset);
    params.lowPulse = attributes.GetFloat(kLowPulseOffset);
    params.highPulse = attributes.GetFloat(kHighPulseOffset);
    params.pulseFrequency = attributes.GetFloat(kPulseFrequencyOffset);
    return params;
}

float LightParams::Pulse(double t, float phase) const {
    // The sine is taken in double, so that a large time keeps its fine steps.
    const double wave = std::sin(t * static_cast<double>(pulseFrequency) + phase);
    // Maps the sine from -1..1 to 0..1 and then to lowPulse..highPulse: with 0.2 and 1.0, a sine
    // of 0 gives 0.6.
    return lowPulse + static_cast<float>((wave + 1.0) * 0.5) * (highPulse - lowPulse);
}

float LightParams::ShiftAt(double t, float rate, float phase) {
    const double x = t * static_cast<double>(rate) + static_cast<double>(phase);
    // Keeps the fraction and its sign: 2.75 gives 0.75 and -2.75 gives -0.75.
    return static_cast<float>(x - std::trunc(x));
}

float DrawLightPhase() {
    // A phase in radians; a Rand result of 16384 gives about 3.14, half a turn.
    return 6.2831855f * static_cast<float>(platform::Rand()) * 0.00003051851f;
}

std::string LightMapName(const std::string& textureName, int i) {
    const size_t at = textureName.find("-d.");
    if (at == std::string::npos) {
        return std::string();
    }
    // Everything from "-d." on is replaced, the extension too: "Fish-d.tga" with i = 2 gives
    // "Fish-L2.tga".
    return textureName.substr(0, at) + "-L" + std::to_string(i) + ".tga";
}

void LoadDiffuseAndNormalMap(platform::gfx::Device* device, const std::string& textureName,
                             TextureLoader& loader, TextureHolder& diffuse,
                             TextureHolder& normalMap) {
    const std::string normalName = LayeredMaterial::NormalMapName(textureName);
    // Empty names replace the caller's holders with empty ones, so no earlier texture stays.
    diffuse = textureName.empty() ? TextureHolder() : loader.Load(textureName.c_str(), device);
    normalMap = normalName.empty() ? TextureHolder() : loader.Load(normalName.c_str(), device);
}

void ReleaseLightMapTextures(platform::fx::Effect& effect) {
    for (const char* name : {"lightMap0", "lightMap1", "lightMap2", "lightMap3"}) {
        effect.SetTexture(name, nullptr);
    }
}

double LightClockTime() {
    return FrameClock::Instance().Time();
}
