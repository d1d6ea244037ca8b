// Shrinks the image to a quarter of its width and height: each pixel written is the mean of
// the 4 x 4 source pixels it covers (the pass draws into the rectangle scaled by 0.25 and
// samples the rectangle before it). The taps sit on the source's texel centres when the source
// has the back buffer's size; on smaller targets the linear filter blends neighbours.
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
float4 g_vTapPixels[16] = {
    -1.5, -1.5, 0.0625, 0.0,
    -0.5, -1.5, 0.0625, 0.0,
    0.5, -1.5, 0.0625, 0.0,
    1.5, -1.5, 0.0625, 0.0,
    -1.5, -0.5, 0.0625, 0.0,
    -0.5, -0.5, 0.0625, 0.0,
    0.5, -0.5, 0.0625, 0.0,
    1.5, -0.5, 0.0625, 0.0,
    -1.5, 0.5, 0.0625, 0.0,
    -0.5, 0.5, 0.0625, 0.0,
    0.5, 0.5, 0.0625, 0.0,
    1.5, 0.5, 0.0625, 0.0,
    -1.5, 1.5, 0.0625, 0.0,
    -0.5, 1.5, 0.0625, 0.0,
    0.5, 1.5, 0.0625, 0.0,
    1.5, 1.5, 0.0625, 0.0};
float4 g_vTapTexels[16] < string ConvertPixelsToTexels = "g_vTapPixels"; >;

technique PostProcess {
    pass P0 < float fScaleX = 0.25; float fScaleY = 0.25; > {
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        FogEnable = FALSE;
        fragment {
            uniform sampler2D g_samSrcColor;
            uniform vec4 g_vTapTexels[16];
            in vec4 v_texcoord0;
            layout(location = 0) out vec4 o_color0;
            void main() {
                vec4 sum = vec4(0.0);
                for (int i = 0; i < 16; ++i) {
                    vec4 tap = g_vTapTexels[i];
                    sum += texture(g_samSrcColor, v_texcoord0.xy + tap.xy) * tap.z;
                }
                o_color0 = sum;
            }
        }
    }
}
