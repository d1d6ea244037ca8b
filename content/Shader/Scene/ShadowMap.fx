// The layered fish's effect. Each pass of "Larers4Bump" (with a normal map) and "AllInOne"
// draws the whole mesh into one layer, skinned on the shared 20-matrix bone palette (or placed
// by g_WorldMatrix when g_iNumBones is 0): its lit colour goes to render target 0 and its
// reciprocal distance along the view to the R32F render target 1 (so the cleared 0 reads as
// infinitely far). Pass 0 keeps the nearest surface; every later pass peels: it drops what lies
// no deeper than the layer before wrote into g_ShadowMap, so the depth test keeps the next
// surface behind it, and where the layer before found nothing this one finds nothing either. The front layer lets a little of what
// lies behind show through where the skin turns away from the eye; deeper layers are dimmer.
// "RenderFinalBlend" lays the layers front to back over the picture. The same code serves every
// level: the passes need render-target depth and per-pixel peeling.
levels 0, 1, 2;

shared float4 g_vFogDist = {1200.0, 1900.0, 0.00083333335, 0.0014285714};
shared float3 g_vFogColor = {0.098039, 0.223529, 0.627451};
shared float g_fLightIntensity = 0.6;
shared float4 g_cAmbientColor1 = {0.25, 0.25, 0.25, 1.0};
shared float4 g_cDiffuseColor1 = {1.0, 1.0, 1.0, 1.0};
shared float3 g_vLightDir1 = {0.0, 1.0, 0.0};
shared float4x4 g_mViewInvert;
shared float4x4 g_mViewProj;
shared int g_iNumBones = 0;
shared float4x4 g_WorldMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
shared float4x4 mWorldMatrixArray[20];

texture diffuseTexture;
texture normalMap;
// The depth the layer before wrote: 1 / distance along the view, 0 where it drew nothing.
texture g_ShadowMap;
texture g_Layer1Texture;
texture g_Layer2Texture;
texture g_Layer3Texture;
texture g_Layer4Texture;
// How many layers the final blend lays over each other.
int g_iLayersCount = 4;

sampler diffuseSampler {
    Texture = diffuseTexture;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}
sampler normalSampler {
    Texture = normalMap;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}
sampler shadowSampler {
    Texture = g_ShadowMap;
    MinFilter = POINT;
    MagFilter = POINT;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler layer1Sampler {
    Texture = g_Layer1Texture;
    MinFilter = POINT;
    MagFilter = POINT;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler layer2Sampler {
    Texture = g_Layer2Texture;
    MinFilter = POINT;
    MagFilter = POINT;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler layer3Sampler {
    Texture = g_Layer3Texture;
    MinFilter = POINT;
    MagFilter = POINT;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler layer4Sampler {
    Texture = g_Layer4Texture;
    MinFilter = POINT;
    MagFilter = POINT;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}

// The layers of a fish with a normal map: the diffuse texture bumped through the tangent frame.
technique Larers4Bump {
    pass Layer1 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D normalSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Thinner where the skin turns away from the eye.
                float toEye = abs(dot(nv, normalize(v_texcoord3.xyz)));
                float alpha = texel.a * mix(0.7, 1.0, toEye);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
    pass Layer2 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D normalSampler;
            uniform sampler2D shadowSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                // Peeled: only what lies behind the layer before.
                float before = texelFetch(shadowSampler, ivec2(gl_FragCoord.xy), 0).r;
                if (nearness >= before * 0.9998) {
                    discard;
                }
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Seen through the layers before it: dimmer.
                float alpha = texel.a;
                vec3 lit = texel.rgb * light * 0.75;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
    pass Layer3 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D normalSampler;
            uniform sampler2D shadowSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                // Peeled: only what lies behind the layer before.
                float before = texelFetch(shadowSampler, ivec2(gl_FragCoord.xy), 0).r;
                if (nearness >= before * 0.9998) {
                    discard;
                }
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Seen through the layers before it: dimmer.
                float alpha = texel.a;
                vec3 lit = texel.rgb * light * 0.6;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
    pass Layer4 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D normalSampler;
            uniform sampler2D shadowSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                // Peeled: only what lies behind the layer before.
                float before = texelFetch(shadowSampler, ivec2(gl_FragCoord.xy), 0).r;
                if (nearness >= before * 0.9998) {
                    discard;
                }
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Seen through the layers before it: dimmer.
                float alpha = texel.a;
                vec3 lit = texel.rgb * light * 0.5;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
}

// The layers of a fish without a normal map: the diffuse texture lit per pixel.
technique AllInOne {
    pass Layer1 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 n = nv;
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Thinner where the skin turns away from the eye.
                float toEye = abs(dot(nv, normalize(v_texcoord3.xyz)));
                float alpha = texel.a * mix(0.7, 1.0, toEye);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
    pass Layer2 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D shadowSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                // Peeled: only what lies behind the layer before.
                float before = texelFetch(shadowSampler, ivec2(gl_FragCoord.xy), 0).r;
                if (nearness >= before * 0.9998) {
                    discard;
                }
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 n = nv;
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Seen through the layers before it: dimmer.
                float alpha = texel.a;
                vec3 lit = texel.rgb * light * 0.75;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
    pass Layer3 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D shadowSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                // Peeled: only what lies behind the layer before.
                float before = texelFetch(shadowSampler, ivec2(gl_FragCoord.xy), 0).r;
                if (nearness >= before * 0.9998) {
                    discard;
                }
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 n = nv;
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Seen through the layers before it: dimmer.
                float alpha = texel.a;
                vec3 lit = texel.rgb * light * 0.6;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
    pass Layer4 {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
            out vec4 v_texcoord3;
            void main() {
                // The bone blend: g_iNumBones influences, the last weight making up the sum.
                mat4 blend = g_WorldMatrix;
                if (g_iNumBones > 0) {
                    int count = min(g_iNumBones, 4);
                    ivec4 bones = ivec4(a_blendIndices + 0.5);
                    float rest = 1.0;
                    blend = mat4(0.0);
                    for (int i = 0; i < count - 1; ++i) {
                        blend += mWorldMatrixArray[clamp(bones[i], 0, 19)] * a_blendWeight[i];
                        rest -= a_blendWeight[i];
                    }
                    blend += mWorldMatrixArray[clamp(bones[count - 1], 0, 19)] * rest;
                }
                vec4 world = blend * vec4(a_position.xyz, 1.0);
                vec3 n = normalize((blend * vec4(a_normal, 0.0)).xyz);
                vec3 t = (blend * vec4(a_tangent, 0.0)).xyz;
                t = dot(t, t) > 1e-12 ? normalize(t) : vec3(1.0, 0.0, 0.0);
                gl_Position = g_mViewProj * world;
                vec3 toEye = g_mViewInvert[3].xyz - world.xyz;
                v_texcoord0 = vec4(a_texcoord0.xy, length(toEye), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_texcoord3 = vec4(toEye, 0.0);
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D shadowSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec4 v_texcoord3;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                float nearness = gl_FragCoord.w;
                // Peeled: only what lies behind the layer before.
                float before = texelFetch(shadowSampler, ivec2(gl_FragCoord.xy), 0).r;
                if (nearness >= before * 0.9998) {
                    discard;
                }
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 n = nv;
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                // Seen through the layers before it: dimmer.
                float alpha = texel.a;
                vec3 lit = texel.rgb * light * 0.5;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
                o_color1 = vec4(nearness, 0.0, 0.0, 1.0);
            }
        }
    }
}

// The layers laid front to back over the picture (colour weighted by the cover left), drawn
// as a pre-transformed quad over the fish's rectangle that samples the same place of each layer.
technique RenderFinalBlend {
    pass P0 {
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = INVSRCALPHA;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        fragment {
            uniform sampler2D layer1Sampler;
            uniform sampler2D layer2Sampler;
            uniform sampler2D layer3Sampler;
            uniform sampler2D layer4Sampler;
            uniform int g_iLayersCount;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 layers[4];
                layers[0] = texture(layer1Sampler, v_texcoord0.xy);
                layers[1] = texture(layer2Sampler, v_texcoord0.xy);
                layers[2] = texture(layer3Sampler, v_texcoord0.xy);
                layers[3] = texture(layer4Sampler, v_texcoord0.xy);
                int count = clamp(g_iLayersCount, 0, 4);
                vec3 colour = vec3(0.0);
                float cover = 0.0;
                for (int i = 0; i < count; ++i) {
                    float weight = (1.0 - cover) * layers[i].a;
                    colour += layers[i].rgb * weight;
                    cover += weight;
                }
                o_color0 = vec4(colour, cover);
            }
        }
    }
}
