// Blurs the image along x with three taps weighted 1/4, 1/2, 1/4 (run twice, a Gaussian of
// about one pixel), over the same rectangle it reads. The taps reach one pixel beyond the pixels
// drawn, which every pass clears, so nothing an earlier run left in the targets bleeds in.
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
float4 g_vTapPixels[3] = {
    -1.0, 0.0, 0.25, 0.0,
    0.0, 0.0, 0.5, 0.0,
    1.0, 0.0, 0.25, 0.0};
float4 g_vTapTexels[3] < string ConvertPixelsToTexels = "g_vTapPixels"; >;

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
            uniform vec4 g_vTapTexels[3];
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 sum = vec4(0.0);
                for (int i = 0; i < 3; ++i) {
                    vec4 tap = g_vTapTexels[i];
                    sum += texture(g_samSrcColor, v_texcoord0.xy + tap.xy) * tap.z;
                }
                o_color0 = sum;
            }
        }
    }
}
