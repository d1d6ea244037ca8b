#pragma once

#include <cstdint>

// The names by which GLSL shaders given to Device::CreateVertexShader / CreatePixelShader meet
// the device. A shader carries its own "#version" line (330 or later is safe on every driver
// we run on). Before linking, the device binds the attribute and output names below to fixed
// locations, so shaders need no layout qualifiers.
//
// Vertex inputs, by vertex-declaration usage (index 0 unless said otherwise):
//   POSITION / POSITIONT    vec4 a_position      (missing components are 0, w is 1)
//   BLENDWEIGHT             vec4 a_blendWeight
//   BLENDINDICES            vec4 a_blendIndices  (UBYTE4: the byte values 0..255; D3DCOLOR: 0..1)
//   NORMAL                  vec3 a_normal
//   COLOR 0 / COLOR 1       vec4 a_color0 / a_color1 (D3DCOLOR as 0..1 in r, g, b, a order;
//                           absent: a_color0 is white, a_color1 black)
//   TANGENT / BINORMAL      vec3 a_tangent / a_binormal
//   TEXCOORD 0..7           vec4 a_texcoord0 .. a_texcoord7
//
// A pixel shader drawn without a vertex shader gets the device's own vertex stage (the
// fixed-function transform and lighting, or the pixel mapping of pre-transformed vertices,
// where a reciprocal w of 0 counts as 1). That stage writes:
//   vec4 v_color0, v_color1           diffuse and specular colour
//   vec4 v_texcoord0 .. v_texcoord7   texture coordinates
//   float v_fog                       fog factor, 1 = no fog
// and a vertex shader written for a pixel shader of ours writes the same names.
//
// Fragment outputs: vec4 o_color0 (render target 0) and vec4 o_color1 (render target 1).
//
// Clip space is Direct3D's: depth 0..1 and y up, with the device mapping it to its upper-left
// origin render targets; a vertex shader writes gl_Position as HLSL would. gl_FragCoord.x is the
// pixel's column plus one half; gl_FragCoord.y counts rows from the bottom when the frame goes
// straight into the window and from the top otherwise, so a pixel shader that needs its row
// takes it from a varying.
//
// Matrices set with Shader::SetFloats are 16 floats per matrix, row-major Direct3D layout,
// uploaded untransposed: in GLSL write M * v for HLSL's mul(v, M).
namespace platform::gfx {

enum AttributeLocation : uint32_t {
    AttribPosition = 0,
    AttribBlendWeight = 1,
    AttribBlendIndices = 2,
    AttribNormal = 3,
    AttribColor0 = 4,
    AttribColor1 = 5,
    AttribTangent = 6,
    AttribBinormal = 7,
    AttribTexCoord0 = 8, // Through AttribTexCoord0 + 7.
    AttribCount = 16,
};

} // namespace platform::gfx
