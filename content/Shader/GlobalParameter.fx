// The scene's shared parameters. Every scene effect that reads one declares it "shared" with
// the same type, and so sees the values set here through the effect pool. This effect has no
// techniques; it is loaded at every shader level.
levels 0, 1, 2;

// Fog: (0.2, 0.6, 1.0, 0.0) weights, and start, end, 1 / start, 1 / (end - start).
shared float4 g_vFogParam = {0.2, 0.6, 1.0, 0.0};
shared float4 g_vFogDist = {1200.0, 1900.0, 0.00083333335, 0.0014285714};
// The world's water colour 0x001939A0 as red, green, blue.
shared float3 g_vFogColor = {0.098039, 0.223529, 0.627451};

// Light: intensity, colours and the direction towards the light.
shared float g_fLightIntensity = 0.6;
shared float4 g_cAmbientColor1 = {0.25, 0.25, 0.25, 1.0};
shared float4 g_cDiffuseColor1 = {1.0, 1.0, 1.0, 1.0};
shared float3 g_vLightDir1 = {0.0, 1.0, 0.0};

// Camera.
shared float4x4 g_mViewInvert;
shared float4x4 g_mViewProj;

// The current caustics frame.
shared texture g_WaterTexture;

// Skinning: bone influences per vertex (0 = not skinned, g_WorldMatrix used) and the palette.
shared int g_iNumBones = 0;
shared float4x4 g_WorldMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
shared float4x4 mWorldMatrixArray[20];
