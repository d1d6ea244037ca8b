/*
 * Supplies the plain numbers, and a few functions that pack numbers, through which drawing code
 * describes formats, states and colours. Nearly all enums are unscoped with a 32-bit base, so
 * enumerators can be combined with | and kept in uint32_t fields without casts. The functions
 * cover what an enumerator cannot express: texture coordinate sizes, shader version words, floats
 * carried in integer states and packed colours. Nothing here holds state, but the values are
 * shared with stored data, so renumbering one silently changes the meaning of what was saved.
 */
#pragma once

#include "platform/base/LittleEndian.h"
#include "platform/base/Result.h"

#include <cstdint>
#include <cstring>

// The numbers the drawing code speaks: formats, render states, stage and sampler states, vertex
// formats, declaration types, pools, usages, lock flags and result codes. They keep the values of
// the well-known Direct3D 9 constants, because files ("UserSet" stores a format number) and
// drawing code use those values.
namespace platform::gfx {

// Result codes of the device (negative is failure).
constexpr HResult kErrInvalidCall = static_cast<HResult>(0x8876086Cu);
// The literal is unsigned and the cast makes it negative: 0x8876086A becomes -2005530518.
// CoreDirect3D's Check methods return this code when a well-formed question has the answer no, and
// kErrInvalidCall when the adapter index itself is bad.
constexpr HResult kErrNotAvailable = static_cast<HResult>(0x8876086Au);
constexpr HResult kErrNotFound = static_cast<HResult>(0x88760866u);
constexpr HResult kErrDeviceLost = static_cast<HResult>(0x88760868u);
constexpr HResult kErrDeviceNotReset = static_cast<HResult>(0x88760869u);
constexpr HResult kErrOutOfVideoMemory = static_cast<HResult>(0x8876017Cu);
constexpr HResult kErrWrongTextureFormat = static_cast<HResult>(0x88760818u);
constexpr HResult kErrDriverInternal = static_cast<HResult>(0x88760827u);

// Channel names run from the most significant bit down, so FmtA8R8G8B8 has alpha in the top byte
// and blue first in little-endian memory. The values have gaps and jump from 117 to four-character
// codes above 0x31000000, so look formats up with a switch or a search, not in a table indexed by
// format.
enum Format : uint32_t {
    FmtUnknown = 0,
    FmtR8G8B8 = 20,
    FmtA8R8G8B8 = 21,
    FmtX8R8G8B8 = 22,
    FmtR5G6B5 = 23,
    FmtX1R5G5B5 = 24,
    FmtA1R5G5B5 = 25,
    FmtA4R4G4B4 = 26,
    FmtR3G3B2 = 27,
    FmtA8 = 28,
    FmtA8R3G3B2 = 29,
    FmtX4R4G4B4 = 30,
    FmtA2B10G10R10 = 31,
    FmtA8B8G8R8 = 32,
    FmtX8B8G8R8 = 33,
    FmtG16R16 = 34,
    FmtA2R10G10B10 = 35,
    FmtA16B16G16R16 = 36,
    FmtA8P8 = 40,
    FmtP8 = 41,
    FmtL8 = 50,
    FmtA8L8 = 51,
    FmtA4L4 = 52,
    FmtV8U8 = 60,
    FmtL6V5U5 = 61,
    FmtX8L8V8U8 = 62,
    FmtQ8W8V8U8 = 63,
    FmtV16U16 = 64,
    FmtA2W10V10U10 = 67,
    FmtD16Lockable = 70,
    FmtD32 = 71,
    FmtD15S1 = 73,
    FmtD24S8 = 75,
    FmtD24X8 = 77,
    FmtD24X4S4 = 79,
    FmtD16 = 80,
    FmtL16 = 81,
    FmtD32FLockable = 82,
    FmtD24FS8 = 83,
    FmtVertexData = 100,
    FmtIndex16 = 101,
    FmtIndex32 = 102,
    FmtQ16W16V16U16 = 110,
    FmtR16F = 111,
    FmtG16R16F = 112,
    FmtA16B16G16R16F = 113,
    FmtR32F = 114,
    FmtG32R32F = 115,
    FmtA32B32G32R32F = 116,
    FmtCxV8U8 = 117,
    // Four-character codes, first character in the low byte.
    FmtDxt1 = 0x31545844u,
    // The digit is the top byte, so neighbouring DXT codes differ by 0x01000000: 'D' 0x44, 'X'
    // 0x58, 'T' 0x54 and '2' 0x32 give 0x32545844.
    FmtDxt2 = 0x32545844u,
    FmtDxt3 = 0x33545844u,
    FmtDxt4 = 0x34545844u,
    FmtDxt5 = 0x35545844u,
    FmtYuy2 = 0x32595559u,
    FmtUyvy = 0x59565955u,
    FmtMulti2Argb8 = 0x3154454Du,
};

// CoreDirect3D::ValidType accepts DevTypeHal, and DevTypeRef where the adapter has a reference
// device; the other two are refused.
enum DeviceType : uint32_t { DevTypeHal = 1, DevTypeRef = 2, DevTypeSw = 3, DevTypeNullRef = 4 };

enum Pool : uint32_t { PoolDefault = 0, PoolManaged = 1, PoolSystemMem = 2, PoolScratch = 3 };

// Bits to combine. CheckDeviceFormat tests just the depth, render target and blending bits, so the
// others do not change its answer.
enum Usage : uint32_t {
    UsageRenderTarget = 0x1,
    UsageDepthStencil = 0x2,
    UsageWriteOnly = 0x8,
    UsageSoftwareProcessing = 0x10,
    UsageDoNotClip = 0x20,
    UsagePoints = 0x40,
    UsageDynamic = 0x200,
    UsageAutoGenMipMap = 0x400,
    UsageQueryPostPixelShaderBlending = 0x80000,
};

// LockDiscard gives up the old contents, while LockNoOverwrite promises not to touch data that
// pending draws still read. Either lets a dynamic buffer be filled without waiting for the device.
enum LockFlags : uint32_t {
    LockReadOnly = 0x10,
    LockNoSysLock = 0x800,
    LockNoOverwrite = 0x1000,
    LockDiscard = 0x2000,
    LockDoNotWait = 0x4000,
    LockNoDirtyUpdate = 0x8000,
};

enum ResourceType : uint32_t {
    RTypeSurface = 1,
    RTypeVolume = 2,
    RTypeTexture = 3,
    RTypeVolumeTexture = 4,
    RTypeCubeTexture = 5,
    RTypeVertexBuffer = 6,
    RTypeIndexBuffer = 7,
};

// The type decides how many vertices n primitives consume: n, 2n, n + 1, 3n, n + 2 and n + 2 in
// this order. Ten triangles take 30 vertices as a list but 12 as a strip or fan.
enum PrimitiveType : uint32_t {
    PtPointList = 1,
    PtLineList = 2,
    PtLineStrip = 3,
    PtTriangleList = 4,
    PtTriangleStrip = 5,
    PtTriangleFan = 6,
};

enum ClearFlags : uint32_t { ClearTarget = 1, ClearZBuffer = 2, ClearStencil = 4 };

// The three vertex processing bits exclude each other although they are separate bits; the
// remaining flags may be added to whichever one is chosen.
enum CreateFlags : uint32_t {
    CreateFpuPreserve = 0x2,
    CreateMultithreaded = 0x4,
    CreatePureDevice = 0x10,
    CreateSoftwareVertexProcessing = 0x20,
    CreateHardwareVertexProcessing = 0x40,
    CreateMixedVertexProcessing = 0x80,
};

enum SwapEffect : uint32_t { SwapDiscard = 1, SwapFlip = 2, SwapCopy = 3 };
enum PresentFlags : uint32_t {
    PresentFlagLockableBackBuffer = 0x1,
    PresentFlagDiscardDepthStencil = 0x2
};

// The non-zero values are single bits, so a capability word can hold several: Immediate and One
// together are 0x80000001. PresentIntervalDefault is 0 and cannot be tested for with &.
enum PresentInterval : uint32_t {
    PresentIntervalDefault = 0,
    PresentIntervalOne = 1,
    PresentIntervalTwo = 2,
    PresentIntervalThree = 4,
    PresentIntervalFour = 8,
    PresentIntervalImmediate = 0x80000000u,
};

enum MultisampleType : uint32_t { MultisampleNone = 0, MultisampleNonMaskable = 1 };

// These numbers serve as state indexes and have gaps. Each state carries a uint32_t, so float
// states such as RsFogStart or RsDepthBias must go through FloatBits; a numeric conversion would
// store the wrong bits.
enum RenderStateType : uint32_t {
    RsZEnable = 7,
    RsFillMode = 8,
    RsShadeMode = 9,
    RsZWriteEnable = 14,
    RsAlphaTestEnable = 15,
    RsLastPixel = 16,
    RsSrcBlend = 19,
    RsDestBlend = 20,
    RsCullMode = 22,
    RsZFunc = 23,
    RsAlphaRef = 24,
    RsAlphaFunc = 25,
    RsDitherEnable = 26,
    RsAlphaBlendEnable = 27,
    RsFogEnable = 28,
    RsSpecularEnable = 29,
    RsFogColor = 34,
    RsFogTableMode = 35,
    RsFogStart = 36,
    RsFogEnd = 37,
    RsFogDensity = 38,
    RsRangeFogEnable = 48,
    RsStencilEnable = 52,
    RsStencilFail = 53,
    RsStencilZFail = 54,
    RsStencilPass = 55,
    RsStencilFunc = 56,
    RsStencilRef = 57,
    RsStencilMask = 58,
    RsStencilWriteMask = 59,
    RsTextureFactor = 60,
    RsWrap0 = 128,
    RsClipping = 136,
    RsLighting = 137,
    RsAmbient = 139,
    RsFogVertexMode = 140,
    RsColorVertex = 141,
    RsLocalViewer = 142,
    RsNormalizeNormals = 143,
    RsDiffuseMaterialSource = 145,
    RsSpecularMaterialSource = 146,
    RsAmbientMaterialSource = 147,
    RsEmissiveMaterialSource = 148,
    RsVertexBlend = 151,
    RsClipPlaneEnable = 152,
    RsPointSize = 154,
    RsPointSizeMin = 155,
    RsPointSpriteEnable = 156,
    RsPointScaleEnable = 157,
    RsPointScaleA = 158,
    RsPointScaleB = 159,
    RsPointScaleC = 160,
    RsMultisampleAntialias = 161,
    RsMultisampleMask = 162,
    RsPointSizeMax = 166,
    RsIndexedVertexBlendEnable = 167,
    RsColorWriteEnable = 168,
    RsTweenFactor = 170,
    RsBlendOp = 171,
    RsScissorTestEnable = 174,
    RsSlopeScaleDepthBias = 175,
    RsAntialiasedLineEnable = 176,
    RsTwoSidedStencilMode = 185,
    RsCcwStencilFail = 186,
    RsCcwStencilZFail = 187,
    RsCcwStencilPass = 188,
    RsCcwStencilFunc = 189,
    // The masks of targets 1 to 3 do not follow that of target 0 at 168. For target n from 1 to 3
    // the state is 189 + n; adding n to RsColorWriteEnable would hit other states.
    RsColorWriteEnable1 = 190,
    RsColorWriteEnable2 = 191,
    RsColorWriteEnable3 = 192,
    RsBlendFactor = 193,
    RsSrgbWriteEnable = 194,
    RsDepthBias = 195,
    RsSeparateAlphaBlendEnable = 206,
    RsSrcBlendAlpha = 207,
    RsDestBlendAlpha = 208,
    RsBlendOpAlpha = 209,
};
// Exceeds the highest state above, 209, so an array of this size can be indexed by state number
// directly.
constexpr uint32_t kRenderStateCount = 256;

enum FillMode : uint32_t { FillPoint = 1, FillWireframe = 2, FillSolid = 3 };
enum ShadeMode : uint32_t { ShadeFlat = 1, ShadeGouraud = 2 };
// Names the winding that is thrown away, not the one that is kept. Counting starts at 1, so a
// zeroed field is not CullNone.
enum Cull : uint32_t { CullNone = 1, CullCw = 2, CullCcw = 3 };
// Less one, the value is a mask of accepted outcomes: 1 for less, 2 for equal, 4 for greater.
// CmpLessEqual is 4, and 4 - 1 = 3 accepts less and equal.
enum Cmp : uint32_t {
    CmpNever = 1,
    CmpLess = 2,
    CmpEqual = 3,
    CmpLessEqual = 4,
    CmpGreater = 5,
    CmpNotEqual = 6,
    CmpGreaterEqual = 7,
    CmpAlways = 8,
};
enum Blend : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
    BlendSrcAlphaSat = 11,
    BlendBothSrcAlpha = 12,
    BlendBothInvSrcAlpha = 13,
    BlendBlendFactor = 14,
    BlendInvBlendFactor = 15,
};
// Subtract is source minus destination and RevSubtract is destination minus source.
enum BlendOp : uint32_t {
    BlendOpAdd = 1,
    BlendOpSubtract = 2,
    BlendOpRevSubtract = 3,
    BlendOpMin = 4,
    BlendOpMax = 5,
};
// The Sat operations stop at the ends of the range and the plain ones wrap: in an 8-bit stencil,
// 255 stays 255 with IncrSat and becomes 0 with Incr.
enum StencilOp : uint32_t {
    StencilOpKeep = 1,
    StencilOpZero = 2,
    StencilOpReplace = 3,
    StencilOpIncrSat = 4,
    StencilOpDecrSat = 5,
    StencilOpInvert = 6,
    StencilOpIncr = 7,
    StencilOpDecr = 8,
};
enum FogMode : uint32_t { FogNone = 0, FogExp = 1, FogExp2 = 2, FogLinear = 3 };
enum ZBufferType : uint32_t { ZbFalse = 0, ZbTrue = 1, ZbUseW = 2 };
enum MaterialColorSource : uint32_t { McsMaterial = 0, McsColor1 = 1, McsColor2 = 2 };
// n weights blend n + 1 matrices, since the last weight is 1 minus the sum of the others.
// Vbf0Weights is 256, so the values do not sort by number of weights.
enum VertexBlendFlags : uint32_t {
    VbfDisable = 0,
    Vbf1Weights = 1,
    Vbf2Weights = 2,
    Vbf3Weights = 3,
    VbfTweening = 255,
    Vbf0Weights = 256,
};

enum TransformStateType : uint32_t {
    TsView = 2,
    TsProjection = 3,
    TsTexture0 = 16,
    TsWorld = 256,
};
// WORLDMATRIX(n): the n-th world matrix of vertex blending (0 is TsWorld).
constexpr uint32_t TsWorldMatrix(uint32_t index) {
    // Index 3 gives 259. Indexes belong below kWorldMatrixCount, so the last state is 511.
    return 256 + index;
}
constexpr uint32_t kWorldMatrixCount = 256;

enum TextureStageStateType : uint32_t {
    TssColorOp = 1,
    TssColorArg1 = 2,
    TssColorArg2 = 3,
    TssAlphaOp = 4,
    TssAlphaArg1 = 5,
    TssAlphaArg2 = 6,
    TssBumpEnvMat00 = 7,
    TssBumpEnvMat01 = 8,
    TssBumpEnvMat10 = 9,
    TssBumpEnvMat11 = 10,
    TssTexCoordIndex = 11,
    TssBumpEnvLScale = 22,
    TssBumpEnvLOffset = 23,
    TssTextureTransformFlags = 24,
    TssColorArg0 = 26,
    TssAlphaArg0 = 27,
    TssResultArg = 28,
    TssConstant = 32,
};
// One past TssConstant, 32, so the state number is itself the array index; the gaps leave unused
// slots.
constexpr uint32_t kTextureStageStateCount = 33;
constexpr uint32_t kTextureStageCount = 8;

enum TextureOp : uint32_t {
    TopDisable = 1,
    TopSelectArg1 = 2,
    TopSelectArg2 = 3,
    TopModulate = 4,
    TopModulate2x = 5,
    TopModulate4x = 6,
    TopAdd = 7,
    TopAddSigned = 8,
    TopAddSigned2x = 9,
    TopSubtract = 10,
    TopAddSmooth = 11,
    TopBlendDiffuseAlpha = 12,
    TopBlendTextureAlpha = 13,
    TopBlendFactorAlpha = 14,
    TopBlendTextureAlphaPm = 15,
    TopBlendCurrentAlpha = 16,
    TopPremodulate = 17,
    TopModulateAlphaAddColor = 18,
    TopModulateColorAddAlpha = 19,
    TopModulateInvAlphaAddColor = 20,
    TopModulateInvColorAddAlpha = 21,
    TopBumpEnvMap = 22,
    TopBumpEnvMapLuminance = 23,
    TopDotProduct3 = 24,
    TopMultiplyAdd = 25,
    TopLerp = 26,
};

// Texture arguments: a selector in the low four bits and two modifiers.
enum TextureArg : uint32_t {
    // A mask, not an argument: arg & 0xF yields the source. 0x32 reads the texture (2), replicates
    // its alpha (0x20) and complements it (0x10).
    TaSelectMask = 0xF,
    TaDiffuse = 0,
    TaCurrent = 1,
    TaTexture = 2,
    TaTFactor = 3,
    TaSpecular = 4,
    TaTemp = 5,
    TaConstant = 6,
    TaComplement = 0x10,
    TaAlphaReplicate = 0x20,
};

enum SamplerStateType : uint32_t {
    SampAddressU = 1,
    SampAddressV = 2,
    SampAddressW = 3,
    SampBorderColor = 4,
    SampMagFilter = 5,
    SampMinFilter = 6,
    SampMipFilter = 7,
    SampMipMapLodBias = 8,
    SampMaxMipLevel = 9,
    SampMaxAnisotropy = 10,
    SampSrgbTexture = 11,
};
constexpr uint32_t kSamplerStateCount = 14;
// Twice kTextureStageCount, because pixel shaders can read more samplers than the fixed-function
// stages use.
constexpr uint32_t kSamplerCount = 16;

enum TextureAddress : uint32_t {
    TaddressWrap = 1,
    TaddressMirror = 2,
    TaddressClamp = 3,
    TaddressBorder = 4,
    TaddressMirrorOnce = 5,
};
enum TextureFilter : uint32_t {
    TexfNone = 0,
    TexfPoint = 1,
    TexfLinear = 2,
    TexfAnisotropic = 3,
};

// Flexible vertex format bits.
enum Fvf : uint32_t {
    // The position kinds are codes, not independent flags: FvfXyzB1 is 0x006, which contains the
    // bits of both FvfXyz and FvfXyzRhw. Mask first and compare for equality; testing a single bit
    // mistakes one kind for another.
    FvfPositionMask = 0x400E,
    FvfXyz = 0x002,
    FvfXyzRhw = 0x004,
    FvfXyzB1 = 0x006,
    FvfXyzB2 = 0x008,
    FvfXyzB3 = 0x00A,
    FvfXyzB4 = 0x00C,
    FvfXyzB5 = 0x00E,
    FvfXyzW = 0x4002,
    FvfNormal = 0x010,
    FvfPSize = 0x020,
    FvfDiffuse = 0x040,
    FvfSpecular = 0x080,
    FvfTexCountMask = 0xF00,
    // A shift, not a format bit: (0x200 & FvfTexCountMask) >> 8 gives two coordinate sets.
    FvfTexCountShift = 8,
    FvfTex1 = 0x100,
    FvfTex2 = 0x200,
    FvfLastBetaUByte4 = 0x1000,
    FvfLastBetaD3DColor = 0x8000,
};
// The two size bits of texture coordinate set i sit at bit 16 + 2i: 0 two floats, 1 three,
// 2 four, 3 one.
constexpr uint32_t FvfTexCoordSize1(uint32_t set) {
    // Set 1 gives 3 << 18 = 0xC0000. Set 7 uses bits 30 and 31, so no set above 7 fits in the
    // word.
    return 3u << (16 + set * 2);
}
constexpr uint32_t FvfTexCoordSize2(uint32_t set) {
    // Contributes no bits whatever the set, so a format that mentions no size has two floats per
    // set. This size is recognised by both bits being clear.
    return 0u;
}
constexpr uint32_t FvfTexCoordSize3(uint32_t set) {
    return 1u << (16 + set * 2);
}
constexpr uint32_t FvfTexCoordSize4(uint32_t set) {
    return 2u << (16 + set * 2);
}

// The base is one byte, as in the type field of a Direct3D 9 vertex element. An N in the name
// marks integers scaled to the range of 0 to 1 or -1 to 1.
enum DeclType : uint8_t {
    DeclFloat1 = 0,
    DeclFloat2 = 1,
    DeclFloat3 = 2,
    DeclFloat4 = 3,
    DeclD3DColor = 4,
    DeclUByte4 = 5,
    DeclShort2 = 6,
    DeclShort4 = 7,
    DeclUByte4N = 8,
    DeclShort2N = 9,
    DeclShort4N = 10,
    DeclUShort2N = 11,
    DeclUShort4N = 12,
    DeclUDec3 = 13,
    DeclDec3N = 14,
    DeclFloat16x2 = 15,
    DeclFloat16x4 = 16,
    DeclUnused = 17,
};
enum DeclMethod : uint8_t { DeclMethodDefault = 0 };
enum DeclUsage : uint8_t {
    DeclUsagePosition = 0,
    DeclUsageBlendWeight = 1,
    DeclUsageBlendIndices = 2,
    DeclUsageNormal = 3,
    DeclUsagePSize = 4,
    DeclUsageTexCoord = 5,
    DeclUsageTangent = 6,
    DeclUsageBinormal = 7,
    DeclUsageTessFactor = 8,
    DeclUsagePositionT = 9,
    DeclUsageColor = 10,
    DeclUsageFog = 11,
    DeclUsageDepth = 12,
    DeclUsageSample = 13,
};

enum LightType : uint32_t { LightPoint = 1, LightSpot = 2, LightDirectional = 3 };

enum StateBlockType : uint32_t { SbtAll = 1, SbtPixelState = 2, SbtVertexState = 3 };

enum BackBufferType : uint32_t { BackBufferMono = 0 };

// Capability bits the system reads.
enum DevCaps : uint32_t {
    // CreateDevice refuses hardware and mixed vertex processing when the adapter lacks this bit.
    DevCapsHwTransformAndLight = 0x10000,
    DevCapsPureDevice = 0x100000,
};
enum PrimitiveMiscCaps : uint32_t {
    PmiscCapsMaskZ = 0x2,
    PmiscCapsCullNone = 0x10,
    PmiscCapsCullCw = 0x20,
    PmiscCapsCullCcw = 0x40,
    PmiscCapsColorWriteEnable = 0x80,
    PmiscCapsBlendOp = 0x800,
    PmiscCapsNullReference = 0x1000,
    PmiscCapsIndependentWriteMasks = 0x4000,
    PmiscCapsSeparateAlphaBlend = 0x20000,
    PmiscCapsMrtPostPixelShaderBlending = 0x80000,
};
// PtexCapsPow2 alone limits sizes to powers of two; with PtexCapsNonPow2Conditional, other sizes
// work under restrictions; with neither bit, there is no such limit.
enum TextureCaps : uint32_t {
    PtexCapsPerspective = 0x1,
    PtexCapsPow2 = 0x2,
    PtexCapsAlpha = 0x4,
    PtexCapsSquareOnly = 0x20,
    PtexCapsNonPow2Conditional = 0x100,
    PtexCapsMipMap = 0x4000,
};

// Ties the hand-written hex codes to the byte order of MakeFourCc, so a mismatch stops the build
// instead of making texture lookups fail.
static_assert(FmtDxt1 == MakeFourCc('D', 'X', 'T', '1') &&
              FmtDxt5 == MakeFourCc('D', 'X', 'T', '5'));

// Shader version words: 0xFFFE (vertex) or 0xFFFF (pixel) above major and minor bytes.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
    // Version 3.0 becomes 0xFFFE0300. The major byte lies above the minor one, so words of one
    // kind compare in version order; a minor above 255 would spill into the major.
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
    // Version 2.0 becomes 0xFFFF0200. This is larger than any vertex version word, so compare
    // versions only within one kind.
    return 0xFFFF0000u | (major << 8) | minor;
}

// A render state of float type travels as the float's bits.
inline uint32_t FloatBits(float value) {
    // Copies the bytes because reading a float through an integer pointer breaks the aliasing
    // rules. 1.0f gives 0x3F800000, not 1.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
inline float BitsFloat(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Colours are 32-bit A8R8G8B8 values: in memory the bytes are blue, green, red, alpha.
constexpr uint32_t ColorArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    // Each channel is cut to its low byte, not clamped: 256 becomes 0. ColorArgb(255, 16, 32, 48)
    // gives 0xFF102030.
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

} // namespace platform::gfx
