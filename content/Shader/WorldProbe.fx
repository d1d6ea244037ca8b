// A test effect that shows the scene's pooled parameters as colours: each pre-transformed quad
// drawn with "mode" 0 to 4 shows the fog colour, the light intensity, the diffuse and ambient
// light colours, and the direction towards the light (mapped from -1..1 to 0..1).
levels 2;

shared float3 g_vFogColor = {0.098039, 0.223529, 0.627451};
shared float g_fLightIntensity = 0.6;
shared float4 g_cAmbientColor1 = {0.25, 0.25, 0.25, 1.0};
shared float4 g_cDiffuseColor1 = {1.0, 1.0, 1.0, 1.0};
shared float3 g_vLightDir1 = {0.0, 1.0, 0.0};

int mode = 0;

technique PoolValues {
    pass P0 {
        ZEnable = FALSE;
        CullMode = NONE;
        AlphaBlendEnable = FALSE;
        FogEnable = FALSE;
        fragment {
            uniform vec3 g_vFogColor;
            uniform float g_fLightIntensity;
            uniform vec4 g_cAmbientColor1;
            uniform vec4 g_cDiffuseColor1;
            uniform vec3 g_vLightDir1;
            uniform int mode;
            layout(location = 0) out vec4 o_color0;
            void main() {
                if (mode == 0) {
                    o_color0 = vec4(g_vFogColor, 1.0);
                } else if (mode == 1) {
                    o_color0 = vec4(vec3(g_fLightIntensity), 1.0);
                } else if (mode == 2) {
                    o_color0 = g_cDiffuseColor1;
                } else if (mode == 3) {
                    o_color0 = g_cAmbientColor1;
                } else {
                    o_color0 = vec4(g_vLightDir1 * 0.5 + 0.5, 1.0);
                }
            }
        }
    }
}
