#pragma once

#include "platform/gfx/DeviceState.h"

#include <string>

// The fixed-function pipeline as generated GLSL: a key of the states that change the shader
// code, and the vertex and fragment sources for a key. Values that do not change the code
// (matrices, colours, fog distances, the alpha reference) travel as uniforms.
namespace platform::gfx {

constexpr uint32_t kMaxFixedLights = 8;

struct FixedStageKey {
    uint8_t colorOp = TopDisable;
    uint8_t colorArg1 = TaTexture;
    uint8_t colorArg2 = TaCurrent;
    uint8_t colorArg0 = TaCurrent;
    uint8_t alphaOp = TopDisable;
    uint8_t alphaArg1 = TaTexture;
    uint8_t alphaArg2 = TaCurrent;
    uint8_t alphaArg0 = TaCurrent;
    uint8_t resultTemp = 0;  // 1: the result goes to the temporary register.
    uint8_t texCoordSet = 0; // Texture coordinate set the stage samples with.
    uint8_t hasTexture = 0;  // A texture is bound (else the texture argument is white).
    uint8_t pad = 0;
};

struct FixedFunctionKey {
    // Vertex side.
    uint8_t pretransformed = 0;
    uint8_t hasNormal = 0;
    uint8_t hasColor0 = 0;
    uint8_t hasColor1 = 0;
    uint8_t lighting = 0;
    uint8_t specular = 0;
    uint8_t localViewer = 0;
    uint8_t normalize = 0;
    uint8_t diffuseSource = McsMaterial; // Effective sources: vertex colour only when present.
    uint8_t ambientSource = McsMaterial;
    uint8_t specularSource = McsMaterial;
    uint8_t emissiveSource = McsMaterial;
    uint8_t lightCount = 0;
    uint8_t lightTypes[kMaxFixedLights] = {};
    uint8_t vertexFog = FogNone; // Fog computed per vertex.
    uint8_t tableFog = FogNone;  // Fog computed per pixel.
    uint8_t rangeFog = 0;
    uint8_t fogEnable = 0;
    // Pixel side.
    FixedStageKey stages[kTextureStageCount];
    uint8_t alphaTest = 0;
    uint8_t alphaFunc = CmpAlways;
    uint8_t pad[2] = {};

    bool operator==(const FixedFunctionKey& other) const;
    bool operator<(const FixedFunctionKey& other) const;
};

// The key for a draw: the device state and the vertex elements the draw reads.
FixedFunctionKey MakeFixedFunctionKey(const DeviceState& state,
                                      const std::vector<VertexElement>& elements);

// GLSL sources (version 330) for the key. The vertex stage writes the varyings listed in
// ShaderInterface.h; the fragment stage reads them and writes o_color0.
std::string FixedVertexSource(const FixedFunctionKey& key);
std::string FixedFragmentSource(const FixedFunctionKey& key);

// Names of the uniforms the generated stages read.
namespace ff {
constexpr const char* kWorldView = "u_worldView";         // mat4
constexpr const char* kProjection = "u_projection";       // mat4
constexpr const char* kNormalMatrix = "u_normalMatrix";   // mat3, inverse transpose of worldView
constexpr const char* kViewport = "u_viewport";           // vec4 x, y, width, height in pixels
constexpr const char* kAmbient = "u_globalAmbient";       // vec4
constexpr const char* kMaterial = "u_material";           // vec4[5]: diffuse, ambient, specular,
                                                          // emissive, (power, 0, 0, 0)
constexpr const char* kLights = "u_lights";               // vec4[8 * 7], see LightUniforms
constexpr const char* kFog = "u_fog";                     // vec4 start, end, density, 0
constexpr const char* kFogColor = "u_fogColor";           // vec4
constexpr const char* kAlphaRef = "u_alphaRef";           // float 0..255
constexpr const char* kTextureFactor = "u_textureFactor"; // vec4
constexpr const char* kSamplerPrefix = "s_tex";           // sampler2D s_tex0 .. s_tex7
} // namespace ff

// The uniforms of the generated stages, in the order the stages declare them.
enum FixedUniform : uint32_t {
    FuWorldView,
    FuProjection,
    FuNormalMatrix,
    FuViewport,
    FuAmbient,
    FuMaterial,
    FuLights,
    FuTextureFactor,
    FuAlphaRef,
    FuFog,
    FuFogColor,
    FuCount
};
struct FixedUniformDecl {
    const char* name;   // One of ff::k*.
    const char* type;   // The GLSL type.
    uint32_t arraySize; // 0 for a uniform that is no array.
    bool vertex;        // Declared by the vertex stage.
    bool fragment;      // Declared by the fragment stage.
};
// By FixedUniform.
extern const FixedUniformDecl kFixedUniforms[FuCount];

// Seven vec4 per enabled light, in view space: diffuse, specular, ambient, position (w 1) or
// direction towards the light (w 0), (range, attenuation 0, 1, 2), (spot direction, falloff),
// (cosines of half the inner and outer cone angles, 0, 0).
constexpr uint32_t kLightVec4s = 7;
void LightUniforms(const DeviceState& state, const Matrix16& view, float* out, uint32_t* count);

// Matrix helpers on row-major Direct3D matrices.
Matrix16 Multiply(const Matrix16& a, const Matrix16& b);
// Inverse transpose of the upper 3x3 (for normals), row-major 3x3.
std::array<float, 9> NormalMatrix(const Matrix16& m);

} // namespace platform::gfx
