// Blurs the image along y with a five-tap Gaussian (sigma one pixel) over the same rectangle
// it reads.
levels 0, 1, 2;

texture g_txSrcColor;

sampler g_samSrcColor {
    Texture = g_txSrcColor;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = NONE;
    AddressU = CLAMP;
    AddressV = CLAMP;
}

// The taps around each pixel's sampling point: x and y in pixels, z the tap's weight, w unused.
// The pass reads them converted to texels of the back buffer.
float4 g_vTapPixels[5] = {
    0.0, -2.0, 0.054489, 0.0,
    0.0, -1.0, 0.244201, 0.0,
    0.0, 0.0, 0.40262, 0.0,
    0.0, 1.0, 0.244201, 0.0,
    0.0, 2.0, 0.054489, 0.0};
float4 g_vTapTexels[5] < string ConvertPixelsToTexels = "g_vTapPixels"; >;

technique PostProcess {
    pass P0 {
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        fragment {
            uniform sampler2D g_samSrcColor;
            uniform vec4 g_vTapTexels[5];
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 sum = vec4(0.0);
                for (int i = 0; i < 5; ++i) {
                    vec4 tap = g_vTapTexels[i];
                    sum += texture(g_samSrcColor, v_texcoord0.xy + tap.xy) * tap.z;
                }
                o_color0 = sum;
            }
        }
    }
}
