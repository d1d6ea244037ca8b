// A small effect the tests draw with: one technique per kind of pass the runtime supports.
levels 1, 2;

shared float4 g_cDiffuseColor1 = {1.0, 1.0, 1.0, 1.0};
shared float4x4 g_mViewProj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float4 tint < string UIName = "Tint"; float UIMin = 0.0; > = {1.0, 1.0, 1.0, 1.0};
// Filter offsets in pixels, and the parameter that receives them in texels.
float4 offsetsPixels[2] = {1, 2, 0, 0, 3, 4, 0, 0};
float4 offsetsTexels[2] < string ConvertPixelsToTexels = "offsetsPixels"; >;
float scale = 1.0;
int mode = 0;
bool useTint = false;
string label = "probe";
texture sourceTexture;

sampler sourceSampler {
    Texture = sourceTexture;
    MinFilter = POINT;
    MagFilter = POINT;
    AddressU = CLAMP;
    AddressV = CLAMP;
}

// Draws with the pool's diffuse colour, times the tint when useTint is set.
technique Solid {
    pass P0 < string Purpose = "colour"; > {
        CullMode = NONE;
        ZEnable = FALSE;
        AlphaBlendEnable = FALSE;
        vertex {
            uniform mat4 g_mViewProj;
            in vec4 a_position;
            void main() { gl_Position = g_mViewProj * a_position; }
        }
        fragment {
            uniform vec4 g_cDiffuseColor1;
            uniform vec4 tint;
            uniform bool useTint;
            layout(location = 0) out vec4 o_color0;
            void main() { o_color0 = useTint ? g_cDiffuseColor1 * tint : g_cDiffuseColor1; }
        }
    }
}

// Draws pre-transformed quads with the source texture scaled by "scale".
technique ScreenQuad levels 2 {
    pass Down < float fScaleX = 0.25; float fScaleY = 0.25; > {
        ZEnable = FALSE;
        CullMode = NONE;
        fragment {
            uniform sampler2D sourceSampler;
            uniform float scale;
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() { o_color0 = texture(sourceSampler, v_texcoord0.xy) * scale; }
        }
    }
}

// Sets states only; the device's fixed-function stages draw.
technique FixedFunction {
    pass P0 {
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        CullMode = CW;
        FogEnable = FALSE;
    }
}
