// The plain models' effect: meshes skinned on the shared 20-matrix bone palette (or placed by
// g_WorldMatrix when g_iNumBones is 0), lit by the scene's light from above, with the water's
// fog computed here. Every level carries the skinning vertex stage; level 2 lights per pixel
// and bumps through the mesh's tangent frame, level 1 lights per vertex and bumps at half
// strength, level 0 lights per vertex and leaves the normal map out.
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
// The height of the plane the shadow technique flattens the mesh onto.
float g_f_vs_ShadowDepth = 0.0;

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

// The mesh flattened onto its shadow plane, dark and see-through.
technique RenderShadow levels 2 {
    pass P0 {
        FogEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        ZWriteEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_f_vs_ShadowDepth;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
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
                world.y = g_f_vs_ShadowDepth;
                gl_Position = g_mViewProj * world;
                v_texcoord0 = vec4(0.0, 0.0, distance(world.xyz, g_mViewInvert[3].xyz), 0.0);
            }
        }
        fragment {
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec3 lit = vec3(0.0);
                float alpha = 0.35;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture unlit.
technique RenderNoLight levels 2 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 lit = texel.rgb;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The bumped diffuse texture, darker where the surface turns away from the eye.
technique RenderBumpWithFalloff levels 2 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
                v_worldPos = world.xyz;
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
            uniform mat4 g_mViewInvert;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec3 v_worldPos;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                bump.xy *= 1.0;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                vec3 toEye = normalize(g_mViewInvert[3].xyz - v_worldPos);
                lit *= 0.4 + 0.6 * abs(dot(normalize(v_texcoord1.xyz), toEye));
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture bumped by the normal map.
technique RenderBump levels 2 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                bump.xy *= 1.0;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture lit.
technique RenderDiffuse levels 2 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 n = normalize(v_texcoord1.xyz);
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// A light grey surface lit, for meshes without a texture.
technique RenderNoTexture levels 2 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
            }
        }
        fragment {
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            layout(location = 0) out vec4 o_color0;
            void main() {
                float alpha = 1.0;
                vec3 n = normalize(v_texcoord1.xyz);
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = vec3(0.8) * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The mesh flattened onto its shadow plane, dark and see-through.
technique RenderShadow levels 1 {
    pass P0 {
        FogEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        ZWriteEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_f_vs_ShadowDepth;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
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
                world.y = g_f_vs_ShadowDepth;
                gl_Position = g_mViewProj * world;
                v_texcoord0 = vec4(0.0, 0.0, distance(world.xyz, g_mViewInvert[3].xyz), 0.0);
            }
        }
        fragment {
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec3 lit = vec3(0.0);
                float alpha = 0.35;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture unlit.
technique RenderNoLight levels 1 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 lit = texel.rgb;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The bumped diffuse texture, darker where the surface turns away from the eye.
technique RenderBumpWithFalloff levels 1 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
                v_worldPos = world.xyz;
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
            uniform mat4 g_mViewInvert;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec3 v_worldPos;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                bump.xy *= 0.5;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                vec3 toEye = normalize(g_mViewInvert[3].xyz - v_worldPos);
                lit *= 0.4 + 0.6 * abs(dot(normalize(v_texcoord1.xyz), toEye));
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture bumped by the normal map.
technique RenderBump levels 1 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 nv = normalize(v_texcoord1.xyz);
                vec3 tv = normalize(v_texcoord2.xyz - nv * dot(v_texcoord2.xyz, nv));
                vec3 bv = cross(nv, tv);
                vec3 bump = texture(normalSampler, v_texcoord0.xy).rgb * 2.0 - 1.0;
                bump.xy *= 0.5;
                vec3 n = normalize(tv * bump.x + bv * bump.y + nv * max(bump.z, 0.05));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture lit.
technique RenderDiffuse levels 1 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * v_texcoord1.w *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// A light grey surface lit, for meshes without a texture.
technique RenderNoTexture levels 1 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
            }
        }
        fragment {
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            layout(location = 0) out vec4 o_color0;
            void main() {
                float alpha = 1.0;
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * v_texcoord1.w *
                             (0.5 + g_fLightIntensity);
                vec3 lit = vec3(0.8) * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The mesh flattened onto its shadow plane, dark and see-through.
technique RenderShadow levels 0 {
    pass P0 {
        FogEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        ZWriteEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_f_vs_ShadowDepth;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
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
                world.y = g_f_vs_ShadowDepth;
                gl_Position = g_mViewProj * world;
                v_texcoord0 = vec4(0.0, 0.0, distance(world.xyz, g_mViewInvert[3].xyz), 0.0);
            }
        }
        fragment {
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec3 lit = vec3(0.0);
                float alpha = 0.35;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture unlit.
technique RenderNoLight levels 0 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 lit = texel.rgb;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The bumped diffuse texture, darker where the surface turns away from the eye.
technique RenderBumpWithFalloff levels 0 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
                v_worldPos = world.xyz;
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
            uniform mat4 g_mViewInvert;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            in vec3 v_worldPos;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * v_texcoord1.w *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                vec3 toEye = normalize(g_mViewInvert[3].xyz - v_worldPos);
                lit *= 0.4 + 0.6 * abs(dot(normalize(v_texcoord1.xyz), toEye));
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture bumped by the normal map.
technique RenderBump levels 0 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * v_texcoord1.w *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// The diffuse texture lit.
technique RenderDiffuse levels 0 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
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
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 texel = texture(diffuseSampler, v_texcoord0.xy);
                float alpha = texel.a;
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * v_texcoord1.w *
                             (0.5 + g_fLightIntensity);
                vec3 lit = texel.rgb * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}

// A light grey surface lit, for meshes without a texture.
technique RenderNoTexture levels 0 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            uniform int g_iNumBones;
            uniform mat4 g_WorldMatrix;
            uniform mat4 mWorldMatrixArray[20];

            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 a_position;
            in vec4 a_blendWeight;
            in vec4 a_blendIndices;
            in vec3 a_normal;
            in vec3 a_tangent;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            out vec4 v_texcoord2;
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
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                float eye = distance(world.xyz, g_mViewInvert[3].xyz);
                v_texcoord0 = vec4(a_texcoord0.xy, eye, 0.0);
                v_texcoord1 = vec4(n, facing);
                v_texcoord2 = vec4(t, 0.0);
            }
        }
        fragment {
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            in vec4 v_texcoord2;
            layout(location = 0) out vec4 o_color0;
            void main() {
                float alpha = 1.0;
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * v_texcoord1.w *
                             (0.5 + g_fLightIntensity);
                vec3 lit = vec3(0.8) * light;
                float fog = clamp((v_texcoord0.z - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), alpha);
            }
        }
    }
}
