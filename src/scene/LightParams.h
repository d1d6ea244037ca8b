#pragma once

#include "platform/gfx/Device.h"
#include "services/textures/Texture.h"

#include <cstddef>
#include <string>

class FishAttributes;
class TextureLoader;
namespace platform::fx {
class Effect;
}

// What the light-map materials share: the light pulses of a glowing fish as its attributes
// give them, the random phases each material starts its pulse and shift at, and the names of
// the textures beside the fish's diffuse texture.

// The light parameters, floats copied as they stand from the attribute block.
struct LightParams {
    static constexpr size_t kLightValueOffset = 32;
    static constexpr size_t kHighPulseOffset = 36;
    static constexpr size_t kLowPulseOffset = 40;
    static constexpr size_t kPulseFrequencyOffset = 44;
    static constexpr size_t kShiftRateOffset = 52;

    float lightValue = 0.0f;
    float shiftRate = 0.0f;
    float lowPulse = 0.0f;
    float highPulse = 0.0f;
    float pulseFrequency = 0.0f;

    static LightParams FromAttributes(const FishAttributes& attributes);

    // lowPulse + (sin(t x pulseFrequency + phase) + 1) x 0.5 x (highPulse - lowPulse): runs
    // between the two levels, constant when they are equal.
    float Pulse(double t, float phase) const;
    // The fractional part (toward zero) of t x shiftRate + phase: in 0..1 for a rate and phase
    // of 0 or more, wrapping once every 1 / shiftRate seconds.
    float Shift(double t, float phase) const { return ShiftAt(t, shiftRate, phase); }
    static float ShiftAt(double t, float rate, float phase);
};

// A phase drawn from the program's generator: 2 pi x Rand() / 32767.
float DrawLightPhase();

// Bits of the light-map flags, one per light map that was loaded; the effects take the flags
// as "g_iFishTechType".
inline constexpr int kLightMapBits[3] = {1, 2, 4};

// Light map i (1 .. 3) beside a texture name: the name up to its "-d." (case-sensitive), then
// "-L", the digit and ".tga"; empty when the name has no "-d.".
std::string LightMapName(const std::string& textureName, int i);

// The diffuse texture (the record's name) and the normal map named as the layered material
// names it (LayeredMaterial::NormalMapName); an empty name or a texture the loader cannot give
// leaves its holder empty.
void LoadDiffuseAndNormalMap(platform::gfx::Device* device, const std::string& textureName,
                             TextureLoader& loader, TextureHolder& diffuse,
                             TextureHolder& normalMap);

// Sets "lightMap0" .. "lightMap3" of a "Lightmap.fx" effect to no texture: the effect lets the
// screen-space targets it drew from go, so none of them outlives a device loss.
void ReleaseLightMapTextures(platform::fx::Effect& effect);

// The current time of the light pulses: the frame clock's time.
double LightClockTime();
