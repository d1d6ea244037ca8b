// Caustic light over the finished picture, as if the light the water surface focuses fell
// through the water onto everything seen: one quad given in clip space covers the screen, and
// two layers of the current caustics frame, drifting down the screen as l_fShiftY grows, brighten
// what lies beneath by up to about a third, in a light tinted by the water's colour and stronger
// toward the top of the screen (the surface) than toward the bottom (the deep). The distance fog
// itself is the scene's own. The pass blends by itself, multiplying the picture by 1 + its
// colour (so a missing frame, sampled black, leaves the picture as it is, and fog stays the fog
// colour's hue); it neither tests nor writes Z. The same pass serves every level (the program
// draws nothing at level 0, but the file loads).
levels 0, 1, 2;

shared float3 g_vFogColor = {0.098039, 0.223529, 0.627451};
shared float g_fLightIntensity = 0.6;

texture causticsTexture;
float l_fShiftY = 0.0;

sampler causticsSampler {
    Texture = causticsTexture;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
}

technique RenderDiffuse {
    pass P0 {
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = DESTCOLOR;
        DestBlend = ONE;
        vertex {
            in vec4 a_position;
            in vec4 a_texcoord0;
            out vec4 v_texcoord0;
            void main() {
                gl_Position = a_position;
                v_texcoord0 = a_texcoord0;
            }
        }
        fragment {
            uniform sampler2D causticsSampler;
            uniform float l_fShiftY;
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec2 uv = v_texcoord0.xy;
                // Screen-space caustics: a coarse layer falling with the shift and a finer one
                // crossing it, their product the bright spots where both meet.
                vec2 coarse = vec2(uv.x * 1.6, uv.y * 0.9 - l_fShiftY);
                vec2 fine = vec2(uv.x * 2.7 + l_fShiftY * 0.37, uv.y * 1.5 - l_fShiftY * 1.3);
                float a = texture(causticsSampler, coarse).r;
                float b = texture(causticsSampler, fine).r;
                // A soft glow from a far-reduced level of the frame, moving with it.
                float glow = textureLod(causticsSampler, coarse * 0.35, 5.0).r;
                float light = a * 0.6 + a * b * 0.9 + glow * 0.5;
                // Light reaches the upper part of the screen more than the lower.
                float fromTop = 1.0 - uv.y;
                float sky = 0.45 + 0.55 * g_fLightIntensity;
                vec3 tint = mix(vec3(1.0), g_vFogColor * 2.2, 0.3);
                vec3 added = tint * light * 0.4 * sky * (0.4 + 0.6 * fromTop);
                o_color0 = vec4(added, 1.0);
            }
        }
    }
}
