// The glowing fish. Light maps share the diffuse atlas's layout (v along the body): light map 1
// (sunlight dappled on the back) and light map 3 (bands) scroll along the body by "shiftY",
// light map 2 (light thrown back onto the belly) stays. "g_iFishTechType" holds a bit per light
// map that is bound (1, 2, 4). "lightParam" carries the pulse: the first vector's x, y, z, w as
// each technique reads them below, the second a colour the light is tinted with.
//   RenderFishLightmap   the fish lit, with its light maps added by pulse (z) x light value (y);
//   DispatchFishLightmap the light maps alone, into half-size targets: light maps 1 and 3 to
//                        colour 0 and light map 2 to colour 1 (to colour 0 when it is alone);
//   AddQuadLightmap2/4   adds those targets (lightMap0, lightMap1) and their blurred copies
//                        (lightMap2, lightMap3) over the fish's rectangle: the sharp light by
//                        x, the blur by z / 4, both by w / 2; the light's brightness is its
//                        coverage, so it also shows when it is drawn into a layer;
//   MultiTexture4        blends four layers of a fish (lightMap0 the nearest) into the screen.
// Every technique serves every level: the effect needs no more than the lowest level gives.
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
texture lightMap0;
texture lightMap1;
texture lightMap2;
texture lightMap3;
float4 lightParam[2] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
float shiftY = 0.0;
int g_iFishTechType = 0;
bool g_bUsingFalloff = false;
bool g_bUsingBump = false;

// Samplers take texture stages in this order (at most eight).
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
// Screen targets and the unshifted light map 2.
sampler lightSampler0 {
    Texture = lightMap0;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler lightSampler1 {
    Texture = lightMap1;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler lightSampler2 {
    Texture = lightMap2;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
sampler lightSampler3 {
    Texture = lightMap3;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}
// Light maps 1 and 3 on the skin, scrolling along v.
sampler shiftSampler1 {
    Texture = lightMap1;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}
sampler shiftSampler3 {
    Texture = lightMap3;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}

// The fish lit (bumped when "g_bUsingBump", darker at grazing angles when "g_bUsingFalloff"),
// fogged, with its light maps added.
technique RenderFishLightmap {
    pass P0 {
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
            out vec3 v_worldPos;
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
                v_texcoord0 = vec4(a_texcoord0.xy, distance(world.xyz, g_mViewInvert[3].xyz), 0.0);
                v_texcoord1 = vec4(n, 0.0);
                v_texcoord2 = vec4(t, 0.0);
                v_worldPos = world.xyz;
            }
        }
        fragment {
            uniform sampler2D diffuseSampler;
            uniform sampler2D normalSampler;
            uniform sampler2D lightSampler2;
            uniform sampler2D shiftSampler1;
            uniform sampler2D shiftSampler3;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            uniform mat4 g_mViewInvert;
            uniform vec4 lightParam[2];
            uniform float shiftY;
            uniform int g_iFishTechType;
            uniform bool g_bUsingFalloff;
            uniform bool g_bUsingBump;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec3 v_worldPos;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 uv = v_texcoord0.xy;
                vec4 texel = texture(diffuseSampler, uv);
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 n = nv;
                if (g_bUsingBump) {
                    vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                    vec3 bv = cross(nv, tv);
                    vec3 bump = texture(normalSampler, uv).rgb * 2.0 - 1.0;
                    n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                }
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                if (g_bUsingFalloff) {
                    vec3 toEye = normalize(g_mViewInvert[3].xyz - v_worldPos);
                    lit *= 0.4 + 0.6 * abs(dot(nv, toEye));
                }
                vec2 shifted = vec2(uv.x, uv.y + shiftY);
                vec3 glow = vec3(0.0);
                if ((g_iFishTechType & 1) != 0) {
                    glow += texture(shiftSampler1, shifted).rgb;
                }
                if ((g_iFishTechType & 2) != 0) {
                    glow += texture(lightSampler2, uv).rgb;
                }
                if ((g_iFishTechType & 4) != 0) {
                    glow += texture(shiftSampler3, shifted).rgb;
                }
                lit += glow * lightParam[0].z * lightParam[0].y * lightParam[1].rgb;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), texel.a);
            }
        }
    }
}

// The light maps alone, faded by the fog, into the half-size targets; no depth test (the
// targets are smaller than the depth buffer) and no blending.
technique DispatchFishLightmap {
    pass P0 {
        FogEnable = FALSE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            void main() {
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
                gl_Position = g_mViewProj * world;
                v_texcoord0 = vec4(a_texcoord0.xy, distance(world.xyz, g_mViewInvert[3].xyz), 0.0);
            }
        }
        fragment {
            uniform sampler2D lightSampler2;
            uniform sampler2D shiftSampler1;
            uniform sampler2D shiftSampler3;
            uniform vec4 g_vFogDist;
            uniform float shiftY;
            uniform int g_iFishTechType;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            layout(location = 1) out vec4 o_color1;
            void main() {
                vec2 uv = v_texcoord0.xy;
                vec2 shifted = vec2(uv.x, uv.y + shiftY);
                float clear = 1.0 - clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                vec3 moving = vec3(0.0);
                if ((g_iFishTechType & 1) != 0) {
                    moving += texture(shiftSampler1, shifted).rgb;
                }
                if ((g_iFishTechType & 4) != 0) {
                    moving += texture(shiftSampler3, shifted).rgb;
                }
                vec3 belly = vec3(0.0);
                if ((g_iFishTechType & 2) != 0) {
                    belly = texture(lightSampler2, uv).rgb;
                }
                if (g_iFishTechType == 2) {
                    o_color0 = vec4(belly * clear, 1.0);
                    o_color1 = vec4(0.0);
                } else {
                    o_color0 = vec4(moving * clear, 1.0);
                    o_color1 = vec4(belly * clear, 1.0);
                }
            }
        }
    }
}

// The sharp light maps added over the rectangle.
technique AddQuadLightmap2 {
    pass P0 {
        FogEnable = FALSE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        CullMode = NONE;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        fragment {
            uniform sampler2D lightSampler0;
            uniform sampler2D lightSampler1;
            uniform vec4 lightParam[2];
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 uv = v_texcoord0.xy;
                vec3 sharp = texture(lightSampler0, uv).rgb + texture(lightSampler1, uv).rgb;
                vec3 glow = sharp * (lightParam[0].x + lightParam[0].z * 0.25);
                glow *= lightParam[0].w * 0.5 * lightParam[1].rgb;
                o_color0 = vec4(glow, min(max(glow.r, max(glow.g, glow.b)), 1.0));
            }
        }
    }
}

// The sharp light maps and their blurred glow, which reaches beyond the fish, added over the
// rectangle.
technique AddQuadLightmap4 {
    pass P0 {
        FogEnable = FALSE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        CullMode = NONE;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = ONE;
        fragment {
            uniform sampler2D lightSampler0;
            uniform sampler2D lightSampler1;
            uniform sampler2D lightSampler2;
            uniform sampler2D lightSampler3;
            uniform vec4 lightParam[2];
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 uv = v_texcoord0.xy;
                vec3 sharp = texture(lightSampler0, uv).rgb + texture(lightSampler1, uv).rgb;
                vec3 blur = texture(lightSampler2, uv).rgb + texture(lightSampler3, uv).rgb;
                vec3 glow = sharp * lightParam[0].x + blur * lightParam[0].z * 0.25;
                glow *= lightParam[0].w * 0.5 * lightParam[1].rgb;
                o_color0 = vec4(glow, min(max(glow.r, max(glow.g, glow.b)), 1.0));
            }
        }
    }
}

// Four layers of a fish blended over the screen: the nearest layer's colour and coverage, with
// the surfaces the other layers caught behind it showing through a little. Layers are taken as
// premultiplied by their alpha (a fish is opaque; light added into a layer carries its own
// coverage), so the fish's glow comes through as well.
technique MultiTexture4 {
    pass P0 {
        FogEnable = FALSE;
        ZEnable = FALSE;
        CullMode = NONE;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = ONE;
        DestBlend = INVSRCALPHA;
        fragment {
            uniform sampler2D lightSampler0;
            uniform sampler2D lightSampler1;
            uniform sampler2D lightSampler2;
            uniform sampler2D lightSampler3;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 uv = v_texcoord0.xy;
                vec4 front = texture(lightSampler0, uv);
                vec4 l1 = texture(lightSampler1, uv);
                vec4 l2 = texture(lightSampler2, uv);
                vec4 l3 = texture(lightSampler3, uv);
                float inner = l1.a + l2.a + l3.a;
                vec3 deep = inner > 0.0 ? (l1.rgb * l1.a + l2.rgb * l2.a + l3.rgb * l3.a) / inner
                                        : front.rgb;
                vec3 rgb = mix(front.rgb, deep * front.a, 0.35 * min(inner, 1.0));
                o_color0 = vec4(rgb, front.a);
            }
        }
    }
}
