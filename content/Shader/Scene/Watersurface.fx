// The water surface seen from below: the sky's light comes through a rippling surface whose
// texture is bent by the moving distortion texture, brightest toward the fake light (tilted
// toward where the camera looks), fogged with the distance like everything under water.
// Tile texture coordinates run on across tiles and repeat every 7 tiles; the shader repeats
// the surface texture 4 times a tile. l_vWaveParams.w is the time in seconds.
// Level 2 bends the surface by two layers of distortion, level 1 scrolls it plainly, level 0
// draws the lit surface through the device's fixed-function stages and fog.
levels 0, 1, 2;

shared float4 g_vFogDist = {1200.0, 1900.0, 0.00083333335, 0.0014285714};
shared float3 g_vFogColor = {0.098039, 0.223529, 0.627451};
shared float g_fLightIntensity = 0.6;
shared float4x4 g_mViewInvert;
shared float4x4 g_mViewProj;

texture diffuseTexture;
texture dudvTexture;
float4 l_vWaveParams = {0.0, 0.0, 0.0, 0.0};
float3 g_fakeLightDir = {0.0, 1.0, 0.0};

sampler surfaceSampler {
    Texture = diffuseTexture;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}
sampler dudvSampler {
    Texture = dudvTexture;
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
            in vec4 a_texcoord0;
            // Surface coordinates in xy; the direction from the eye in texcoord1.xyz and the
            // eye distance in its w.
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            void main() {
                gl_Position = g_mViewProj * a_position;
                vec3 fromEye = a_position.xyz - g_mViewInvert[3].xyz;
                v_texcoord0 = vec4(a_texcoord0.xy * 28.0, 0.0, 0.0);
                v_texcoord1 = vec4(fromEye, length(fromEye));
            }
        }
        fragment {
            uniform sampler2D surfaceSampler;
            uniform sampler2D dudvSampler;
            uniform vec4 l_vWaveParams;
            uniform vec3 g_fakeLightDir;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            layout(location = 0) out vec4 o_color0;
            void main() {
                float t = l_vWaveParams.w;
                vec2 uv = v_texcoord0.xy;
                vec2 bend = texture(dudvSampler, uv * 0.7 + vec2(0.06, 0.035) * t).rg * 2.0 - 1.0;
                bend += texture(dudvSampler, uv * 1.3 + vec2(-0.045, 0.05) * t).rg * 2.0 - 1.0;
                vec3 surface = texture(surfaceSampler, uv + bend * 0.06 + vec2(0.02, 0.01) * t).rgb;
                // The light that comes through: the surface's normal bent by the distortion,
                // and the view toward the fake light.
                vec3 normal = normalize(vec3(bend.x * 0.35, 1.0, bend.y * 0.35));
                vec3 view = normalize(v_texcoord1.xyz);
                vec3 light = normalize(g_fakeLightDir);
                float through = pow(max(dot(refract(view, -normal, 1.33), light), 0.0), 6.0);
                float sky = 0.45 + 0.55 * g_fLightIntensity;
                vec3 colour = g_vFogColor * 1.25 + surface * 0.55 * sky + vec3(through * 0.4 * sky);
                float fog = clamp((v_texcoord1.w - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(colour, g_vFogColor, fog), 1.0);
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
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            out vec4 v_texcoord1;
            void main() {
                gl_Position = g_mViewProj * a_position;
                v_texcoord0 = vec4(a_texcoord0.xy * 28.0, 0.0, 0.0);
                v_texcoord1 = vec4(0.0, 0.0, 0.0, distance(a_position.xyz, g_mViewInvert[3].xyz));
            }
        }
        fragment {
            uniform sampler2D surfaceSampler;
            uniform vec4 l_vWaveParams;
            uniform vec4 g_vFogDist;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            in vec4 v_texcoord0;
            in vec4 v_texcoord1;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 uv = v_texcoord0.xy + vec2(0.03, 0.02) * l_vWaveParams.w;
                vec3 surface = texture(surfaceSampler, uv).rgb;
                float sky = 0.45 + 0.55 * g_fLightIntensity;
                vec3 colour = g_vFogColor * 1.25 + surface * 0.55 * sky;
                float fog = clamp((v_texcoord1.w - g_vFogDist.x) * g_vFogDist.w, 0.0, 1.0);
                o_color0 = vec4(mix(colour, g_vFogColor, fog), 1.0);
            }
        }
    }
}

// The lit surface (no texture), fogged by the device.
technique RenderDiffuse levels 0 {
    pass P0 {
        Lighting = TRUE;
        FogEnable = TRUE;
    }
}
