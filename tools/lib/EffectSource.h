#pragma once

#include "platform/fx/EffectDesc.h"

#include <string>
#include <vector>

// The source form of an effect (content/Shader/*.fx): parameters, samplers and techniques of
// passes around GLSL bodies that declare their uniforms explicitly.
//
//   levels 0, 1, 2;                                  // variants written (default: 2 only)
//   shared float4 g_vFogParam = {0.2, 0.6, 1.0, 0.0};
//   float4x4 mWorldMatrixArray[20] : WORLDMATRIXARRAY;
//   texture diffuseTexture < string UIName = "Diffuse"; >;
//   sampler diffuseSampler { Texture = diffuseTexture; MinFilter = LINEAR; AddressU = WRAP; }
//   technique RenderDiffuse levels 1, 2 {
//       pass P0 < float fScaleX = 0.25; > {
//           ZEnable = FALSE;
//           vertex { uniform mat4 g_mViewProj; in vec4 a_position; void main() { ... } }
//           fragment { uniform sampler2D diffuseSampler; ... }
//       }
//   }
//
// A technique without "levels" belongs to every variant of its file. Level 2 is written as
// "<name>.fxo", levels 1 and 0 as "<name>_1.fxo" and "<name>_0.fxo".

struct SourceError {
    int line = 0;
    std::string message;
};

// Where a pass's GLSL bodies start in the source (line of their first character).
struct SourcePass {
    int vertexLine = 0;
    int fragmentLine = 0;
};

struct SourceTechnique {
    std::vector<int> levels;
    std::vector<SourcePass> passes;
};

struct EffectSource {
    std::vector<int> levels;
    platform::fx::EffectDesc effect;
    std::vector<SourceTechnique> techniques; // parallel to effect.techniques
};

// Parses and checks a source: syntax, types, initialiser sizes, state names and values,
// sampler textures, names declared twice, and every "uniform" of a GLSL body against the
// parameters and samplers. False with the first error and its line.
bool ParseEffectSource(const std::string& text, EffectSource& source, SourceError& error);

// The effect of one variant level: every parameter and sampler, the techniques of that level.
platform::fx::EffectDesc EffectForLevel(const EffectSource& source, int level);

// "<stem>.fxo" for level 2, "<stem>_<level>.fxo" below it.
std::string CompiledFileName(const std::string& stem, int level);
