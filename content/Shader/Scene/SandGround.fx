// The seabed: sand with rock blended in where the ground is steep and in wide patches, both
// textured far finer than a tile, lit from above, with the animated caustics moving over it
// and fog that is full by the end of the fog range. Tile texture coordinates run -0.5..0.5
// across a 2000-unit tile, so whole-number repeats meet at tile borders without seams.
// Level 2 draws all of it, level 1 leaves out the detail and the patches, level 0 draws the
// sand through the device's fixed-function stages (texture stage 0, the device's fog).
levels 0, 1, 2;

shared float4 g_vFogDist = {1200.0, 1900.0, 0.00083333335, 0.0014285714};
shared float3 g_vFogColor = {0.098039, 0.223529, 0.627451};
shared float g_fLightIntensity = 0.6;
shared float4 g_cAmbientColor1 = {0.25, 0.25, 0.25, 1.0};
shared float4 g_cDiffuseColor1 = {1.0, 1.0, 1.0, 1.0};
shared float3 g_vLightDir1 = {0.0, 1.0, 0.0};
shared float4x4 g_mViewInvert;
shared float4x4 g_mViewProj;

texture diffuseTexture;
texture g_RockTexture;
texture causticsTexture;

sampler sandSampler {
    Texture = diffuseTexture;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}
sampler rockSampler {
    Texture = g_RockTexture;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}
sampler causticsSampler {
    Texture = causticsTexture;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}

technique RenderDiffuse levels 2 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            in vec4 a_position;
            in vec3 a_normal;
            in vec4 a_texcoord0;
            // Tile coordinates in xy, world x and z in zw; the normal and the eye distance.
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            void main() {
                gl_Position = g_mViewProj * a_position;
                v_texcoord0 = vec4(a_texcoord0.xy, a_position.xz);
                v_texcoord1 = vec4(a_normal, distance(a_position.xyz, g_mViewInvert[3].xyz));
            }
        }
        fragment {
            uniform sampler2D sandSampler;
            uniform sampler2D rockSampler;
            uniform sampler2D causticsSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 tile = v_texcoord0.xy;
                vec2 world = v_texcoord0.zw;
                vec3 n = normalize(v_texcoord1.xyz);
                // Sand every 200 units, with a finer grain over it.
                vec3 sand = texture(sandSampler, tile * 10.0).rgb;
                float grain = texture(sandSampler, tile * 43.0 + vec2(0.37, 0.61)).g;
                sand *= 0.8 + 0.4 * grain;
                // Rock every 250 units, where the ground is steep or in wide patches.
                vec3 rock = texture(rockSampler, tile * 8.0).rgb;
                vec3 wide = texture(rockSampler, world / 7000.0 + vec2(0.21, 0.43)).rgb;
                float patches = (wide.r + wide.g + wide.b) / 3.0;
                float slope = 1.0 - n.y;
                float rockWeight = clamp((patches - 0.5) * 40.0 + slope * 18.0, 0.0, 1.0);
                vec3 ground = mix(sand, rock, rockWeight);
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 light = g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing;
                vec3 lit = ground * light * 0.9;
                // Caustics every 400 units, brighter under a brighter sky.
                float caustics = texture(causticsSampler, world / 400.0).r;
                lit += ground * caustics * (0.2 + 0.5 * g_fLightIntensity) * facing;
                // Even near, the water between tints the ground a little.
                lit = mix(lit, g_vFogColor, 0.1);
                float fog = clamp((v_texcoord1.w - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), 1.0);
            }
        }
    }
}

technique RenderDiffuse levels 1 {
    pass P0 {
        FogEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            uniform mat4 g_mViewInvert;
            in vec4 a_position;
            in vec3 a_normal;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            void main() {
                gl_Position = g_mViewProj * a_position;
                v_texcoord0 = vec4(a_texcoord0.xy, a_position.xz);
                v_texcoord1 = vec4(a_normal, distance(a_position.xyz, g_mViewInvert[3].xyz));
            }
        }
        fragment {
            uniform sampler2D sandSampler;
            uniform sampler2D rockSampler;
            uniform sampler2D causticsSampler;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec3 n = normalize(v_texcoord1.xyz);
                vec3 sand = texture(sandSampler, v_texcoord0.xy * 10.0).rgb;
                vec3 rock = texture(rockSampler, v_texcoord0.xy * 8.0).rgb;
                vec3 ground = mix(sand, rock, clamp((1.0 - n.y) * 18.0, 0.0, 1.0));
                float facing = max(dot(n, normalize(g_vLightDir1)), 0.0);
                vec3 lit = ground * (g_cAmbientColor1.rgb + g_cDiffuseColor1.rgb * facing) * 0.9;
                float caustics = texture(causticsSampler, v_texcoord0.zw / 400.0).r;
                lit += ground * caustics * (0.2 + 0.5 * g_fLightIntensity) * facing;
                lit = mix(lit, g_vFogColor, 0.1);
                float fog = clamp((v_texcoord1.w - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(lit, g_vFogColor, fog), 1.0);
            }
        }
    }
}

// The sand on texture stage 0, lit and fogged by the device.
technique RenderDiffuse levels 0 {
    pass P0 {
        Lighting = TRUE;
        FogEnable = TRUE;
    }
}
