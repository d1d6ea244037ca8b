/*
 * Holds the tables and routines behind the device's state record: its starting values, the masks
 * that say which of it a state block covers, the masked copy between two records, and the lookup
 * from a render state to the parts a back end must send again. SetDefaults fills a record. The
 * StateMask setters turn on bits, and CopyMasked then moves just the covered values, so both must
 * number the bits alike. Stamps are not touched here, so code that writes into a live record has
 * to stamp the changed parts itself, or a back end comparing stamps keeps using old values.
 */
#include "platform/gfx/DeviceState.h"

namespace platform::gfx {

namespace {

// Values are raw 32-bit words, so float states carry their bit pattern: 0x3F800000 is 1.0 and
// 0x42800000 is 64.0. Writing a plain 1 for such a state would give a tiny denormal instead.
struct RenderStateDefault {
    RenderStateType state;
    uint32_t value;
};

// Direct3D's defaults (depth test is set from the automatic depth buffer separately).
const RenderStateDefault kRenderStateDefaults[] = {
    {RsFillMode, FillSolid},
    {RsShadeMode, ShadeGouraud},
    {RsZWriteEnable, 1},
    {RsAlphaTestEnable, 0},
    {RsLastPixel, 1},
    {RsSrcBlend, BlendOne},
    {RsDestBlend, BlendZero},
    {RsCullMode, CullCcw},
    {RsZFunc, CmpLessEqual},
    {RsAlphaRef, 0},
    {RsAlphaFunc, CmpAlways},
    {RsFogColor, 0},
    {RsFogTableMode, FogNone},
    {RsFogStart, 0x00000000u},
    {RsFogEnd, 0x3F800000u},
    {RsFogDensity, 0x3F800000u},
    {RsStencilFail, StencilOpKeep},
    {RsStencilZFail, StencilOpKeep},
    {RsStencilPass, StencilOpKeep},
    {RsStencilFunc, CmpAlways},
    {RsStencilMask, 0xFFFFFFFFu},
    {RsStencilWriteMask, 0xFFFFFFFFu},
    {RsTextureFactor, 0xFFFFFFFFu},
    {RsClipping, 1},
    {RsLighting, 1},
    {RsFogVertexMode, FogNone},
    {RsColorVertex, 1},
    {RsLocalViewer, 1},
    {RsDiffuseMaterialSource, McsColor1},
    {RsSpecularMaterialSource, McsColor2},
    {RsAmbientMaterialSource, McsMaterial},
    {RsEmissiveMaterialSource, McsMaterial},
    {RsPointSize, 0x3F800000u},
    {RsPointSizeMin, 0x3F800000u},
    {RsPointScaleA, 0x3F800000u},
    {RsPointSizeMax, 0x42800000u},
    {RsMultisampleAntialias, 1},
    {RsMultisampleMask, 0xFFFFFFFFu},
    {RsColorWriteEnable, 0xF},
    {RsColorWriteEnable1, 0xF},
    {RsColorWriteEnable2, 0xF},
    {RsColorWriteEnable3, 0xF},
    {RsBlendOp, BlendOpAdd},
    {RsCcwStencilFail, StencilOpKeep},
    {RsCcwStencilZFail, StencilOpKeep},
    {RsCcwStencilPass, StencilOpKeep},
    {RsCcwStencilFunc, CmpAlways},
    {RsBlendFactor, 0xFFFFFFFFu},
    {RsSrcBlendAlpha, BlendOne},
    {RsDestBlendAlpha, BlendZero},
    {RsBlendOpAlpha, BlendOpAdd},
};

// Render states that belong to the pixel stage (the rest of the table above is vertex state,
// with fog and the shade mode in both).
const RenderStateType kPixelRenderStates[] = {
    RsZEnable,
    RsFillMode,
    RsShadeMode,
    RsZWriteEnable,
    RsAlphaTestEnable,
    RsLastPixel,
    RsSrcBlend,
    RsDestBlend,
    RsZFunc,
    RsAlphaRef,
    RsAlphaFunc,
    RsDitherEnable,
    RsAlphaBlendEnable,
    RsFogStart,
    RsFogEnd,
    RsFogDensity,
    RsFogTableMode,
    RsFogColor,
    RsSpecularEnable,
    RsStencilEnable,
    RsStencilFail,
    RsStencilZFail,
    RsStencilPass,
    RsStencilFunc,
    RsStencilRef,
    RsStencilMask,
    RsStencilWriteMask,
    RsTextureFactor,
    RsColorWriteEnable,
    RsBlendOp,
    RsScissorTestEnable,
    RsSlopeScaleDepthBias,
    RsDepthBias,
    RsSeparateAlphaBlendEnable,
    RsSrcBlendAlpha,
    RsDestBlendAlpha,
    RsBlendOpAlpha,
    RsBlendFactor,
};

// Fog and shade mode are repeated from the pixel list on purpose, so a block of either kind
// restores them. Setting a bit twice in one mask does no harm.
const RenderStateType kVertexRenderStates[] = {
    RsCullMode,
    RsFogEnable,
    RsFogColor,
    RsFogTableMode,
    RsFogStart,
    RsFogEnd,
    RsFogDensity,
    RsRangeFogEnable,
    RsAmbient,
    RsColorVertex,
    RsFogVertexMode,
    RsClipping,
    RsLighting,
    RsNormalizeNormals,
    RsLocalViewer,
    RsEmissiveMaterialSource,
    RsAmbientMaterialSource,
    RsDiffuseMaterialSource,
    RsSpecularMaterialSource,
    RsVertexBlend,
    RsClipPlaneEnable,
    RsPointSize,
    RsPointSizeMin,
    RsPointSpriteEnable,
    RsPointScaleEnable,
    RsPointScaleA,
    RsPointScaleB,
    RsPointScaleC,
    RsMultisampleAntialias,
    RsMultisampleMask,
    RsPointSizeMax,
    RsIndexedVertexBlendEnable,
    RsTweenFactor,
    RsShadeMode,
};

} // namespace

Matrix16 IdentityMatrix() {
    Matrix16 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Maps the sparse transform numbers onto a dense array: view is 0, projection 1, texture matrices
// 2 to 9, world matrices from 10 on. TsTexture0 + 3 gives slot 5 and TsWorld + 1 gives slot 11.
// These offsets have to agree with the sum in kTransformSlots, which sizes both the matrix array
// and its mask.
int TransformSlot(uint32_t state) {
    if (state == TsView) {
        return 0;
    }
    if (state == TsProjection) {
        return 1;
    }
    if (state >= TsTexture0 && state < TsTexture0 + 8) {
        return static_cast<int>(2 + state - TsTexture0);
    }
    if (state >= TsWorld && state < TsWorld + kWorldMatrixCount) {
        return static_cast<int>(10 + state - TsWorld);
    }
    // Callers must test for this before indexing, since the result is signed and would otherwise
    // turn into a huge array index.
    return -1;
}

namespace {

// The second field is a mask, not a single part, because one state can affect several.
// RsVertexBlend changes both the program and the vertex input, so its entry is 16 | 32 = 48.
struct RenderStatePart {
    RenderStateType state;
    uint32_t parts;
};

constexpr uint32_t kRaster = PartBit(StatePart::Raster);
constexpr uint32_t kBlend = PartBit(StatePart::Blend);
constexpr uint32_t kProgram = PartBit(StatePart::Program);
constexpr uint32_t kUniforms = PartBit(StatePart::FixedUniforms);
constexpr uint32_t kVertexInput = PartBit(StatePart::VertexInput);

// The render states the back ends tell apart, each with the parts it belongs to.
constexpr RenderStatePart kRenderStateParts[] = {
    {RsZEnable, kRaster},
    {RsFillMode, kRaster},
    {RsZWriteEnable, kRaster},
    {RsAlphaTestEnable, kProgram},
    {RsSrcBlend, kBlend},
    {RsDestBlend, kBlend},
    {RsCullMode, kRaster},
    {RsZFunc, kRaster},
    {RsAlphaRef, kUniforms},
    {RsAlphaFunc, kProgram},
    {RsAlphaBlendEnable, kBlend},
    {RsFogEnable, kProgram},
    {RsSpecularEnable, kProgram},
    {RsFogColor, kUniforms},
    {RsFogTableMode, kProgram},
    {RsFogStart, kUniforms},
    {RsFogEnd, kUniforms},
    {RsFogDensity, kUniforms},
    {RsRangeFogEnable, kProgram},
    {RsStencilEnable, kRaster},
    {RsStencilFail, kRaster},
    {RsStencilZFail, kRaster},
    {RsStencilPass, kRaster},
    {RsStencilFunc, kRaster},
    {RsStencilRef, kRaster},
    {RsStencilMask, kRaster},
    {RsStencilWriteMask, kRaster},
    {RsTextureFactor, kUniforms},
    {RsLighting, kProgram},
    {RsAmbient, kUniforms},
    {RsFogVertexMode, kProgram},
    {RsColorVertex, kProgram},
    {RsLocalViewer, kProgram},
    {RsNormalizeNormals, kProgram},
    {RsDiffuseMaterialSource, kProgram},
    {RsSpecularMaterialSource, kProgram},
    {RsAmbientMaterialSource, kProgram},
    {RsEmissiveMaterialSource, kProgram},
    {RsVertexBlend, kProgram | kVertexInput},
    {RsIndexedVertexBlendEnable, kProgram | kVertexInput},
    {RsColorWriteEnable, kRaster},
    {RsBlendOp, kBlend},
    {RsScissorTestEnable, kRaster},
    {RsSlopeScaleDepthBias, kRaster},
    {RsTwoSidedStencilMode, kRaster},
    {RsCcwStencilFail, kRaster},
    {RsCcwStencilZFail, kRaster},
    {RsCcwStencilPass, kRaster},
    {RsCcwStencilFunc, kRaster},
    {RsColorWriteEnable1, kRaster},
    {RsColorWriteEnable2, kRaster},
    {RsColorWriteEnable3, kRaster},
    {RsBlendFactor, kBlend},
    {RsDepthBias, kRaster},
    {RsSeparateAlphaBlendEnable, kBlend},
    {RsSrcBlendAlpha, kBlend},
    {RsDestBlendAlpha, kBlend},
    {RsBlendOpAlpha, kBlend},
};

// kRenderStateParts by state; states it does not name belong to every part.
struct RenderStatePartTable {
    uint32_t parts[kRenderStateCount];
    // The order matters: every entry first gets the full mask, then the listed states narrow
    // theirs. A state missing from the list, such as RsLastPixel, therefore keeps all 13 bits
    // (0x1FFF), which costs needless resending but cannot leave a back end with stale state.
    constexpr RenderStatePartTable() : parts() {
        for (uint32_t& p : parts) {
            p = kAllStateParts;
        }
        for (const RenderStatePart& entry : kRenderStateParts) {
            parts[entry.state] = entry.parts;
        }
    }
};
// Built during compilation, so an entry whose state lies outside the table is a compile error
// rather than a stray write.
constexpr RenderStatePartTable kPartsByState;

} // namespace

// An out-of-range number gets the full mask instead of a read past the table, so callers may pass
// a state they have not checked.
uint32_t RenderStateParts(uint32_t state) {
    return state < kRenderStateCount ? kPartsByState.parts[state] : kAllStateParts;
}

void DeviceState::SetDefaults(bool depthEnabled, uint32_t width, uint32_t height) {
    // Zero comes first because the table lists just the states with other or explicit defaults;
    // RsAlphaBlendEnable and RsStencilRef, for example, have no row and rely on this.
    renderStates.fill(0);
    for (const RenderStateDefault& d : kRenderStateDefaults) {
        renderStates[d.state] = d.value;
    }
    renderStates[RsZEnable] = depthEnabled ? ZbTrue : ZbFalse;
    for (Matrix16& m : transforms) {
        m = IdentityMatrix();
    }
    material = Material();
    // Removes the slots themselves, not just their enable flags, so a mask built from this record
    // afterwards covers no lights.
    lights.clear();
    for (uint32_t s = 0; s < kTextureStageCount; ++s) {
        auto& st = stages[s];
        st.fill(0);
        // Stage 0 multiplies the texture colour by the current colour and takes alpha from the
        // texture alone. The later stages are off, and a disabled colour operation ends the chain,
        // so their arguments matter once a caller turns them on.
        st[TssColorOp] = s == 0 ? TopModulate : TopDisable;
        st[TssColorArg1] = TaTexture;
        st[TssColorArg2] = TaCurrent;
        st[TssAlphaOp] = s == 0 ? TopSelectArg1 : TopDisable;
        st[TssAlphaArg1] = TaTexture;
        st[TssAlphaArg2] = TaCurrent;
        // Each stage starts on the coordinate set of its own number: stage 3 reads set 3.
        st[TssTexCoordIndex] = s;
        st[TssColorArg0] = TaCurrent;
        st[TssAlphaArg0] = TaCurrent;
        st[TssResultArg] = TaCurrent;
    }
    for (auto& sampler : samplers) {
        sampler.fill(0);
        sampler[SampAddressU] = TaddressWrap;
        sampler[SampAddressV] = TaddressWrap;
        sampler[SampAddressW] = TaddressWrap;
        sampler[SampMagFilter] = TexfPoint;
        sampler[SampMinFilter] = TexfPoint;
        sampler[SampMipFilter] = TexfNone;
        sampler[SampMaxAnisotropy] = 1;
    }
    for (auto& t : textures) {
        t.Reset(nullptr);
    }
    for (auto& s : streams) {
        s.buffer.Reset(nullptr);
        s.offset = 0;
        s.stride = 0;
    }
    indices.Reset(nullptr);
    declaration.Reset(nullptr);
    // The format code is cleared together with the declaration because the two describe one vertex
    // layout and are masked and copied as a pair.
    fvf = 0;
    vertexShader.Reset(nullptr);
    pixelShader.Reset(nullptr);
    // Both rectangles cover the whole target. The viewport stores a size and the scissor stores
    // edges, which coincide here because the origin is 0: a 640 by 480 target gives 640 and 480 in
    // both.
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    scissor = Rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Lights are sparse, so coverage is fixed by what exists at this moment: with lights 0 and 5 in
// the record, the mask gains those two entries, and a light added later stays outside it.
void StateMask::SetAll(const DeviceState& state) {
    renderStates.set();
    transforms.set();
    material = true;
    for (const auto& entry : state.lights) {
        lights[entry.first] = true;
    }
    stages.set();
    samplers.set();
    textures.set();
    streams.set();
    indices = true;
    declaration = true;
    vertexShader = true;
    pixelShader = true;
    viewport = true;
    scissor = true;
}

// Adds bits without clearing others. Bound textures are not included, although all their sampler
// states are.
void StateMask::SetPixelStates() {
    for (RenderStateType rs : kPixelRenderStates) {
        renderStates.set(rs);
    }
    // Every stage state but the coordinate index and transform flags, which are vertex state.
    for (uint32_t s = 0; s < kTextureStageCount; ++s) {
        for (uint32_t t = 0; t < kTextureStageStateCount; ++t) {
            if (t != TssTexCoordIndex && t != TssTextureTransformFlags) {
                // Stage and type share one flat bit number: with N states per stage, type 5 of
                // stage 2 is bit 2N + 5. CopyMasked tests the same formula, so a change here must
                // be made there too.
                stages.set(s * kTextureStageStateCount + t);
            }
        }
    }
    samplers.set();
    pixelShader = true;
}

// Takes the record for the same reason as SetAll: it needs to know which lights exist. Transforms,
// material, streams and indices stay uncovered.
void StateMask::SetVertexStates(const DeviceState& state) {
    for (RenderStateType rs : kVertexRenderStates) {
        renderStates.set(rs);
    }
    for (uint32_t s = 0; s < kTextureStageCount; ++s) {
        stages.set(s * kTextureStageStateCount + TssTexCoordIndex);
        stages.set(s * kTextureStageStateCount + TssTextureTransformFlags);
    }
    for (const auto& entry : state.lights) {
        lights[entry.first] = true;
    }
    declaration = true;
    vertexShader = true;
}

// Both records have the same type, so this works for capturing and for applying alike. Whatever
// the mask leaves out keeps its value in the destination. A covered binding that is null in the
// source becomes null in the destination as well.
void CopyMasked(const DeviceState& from, DeviceState& to, const StateMask& mask) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        if (mask.renderStates.test(i)) {
            to.renderStates[i] = from.renderStates[i];
        }
    }
    for (uint32_t i = 0; i < kTransformSlots; ++i) {
        if (mask.transforms.test(i)) {
            to.transforms[i] = from.transforms[i];
        }
    }
    if (mask.material) {
        to.material = from.material;
    }
    for (const auto& entry : mask.lights) {
        auto it = from.lights.find(entry.first);
        // A covered light that the source does not have is skipped, leaving the destination's
        // light as it was rather than switching it off.
        if (it == from.lights.end()) {
            continue;
        }
        // Creates the slot when the destination has none, so an entry covering just the enable
        // flag can produce an enabled light with default data.
        LightSlot& slot = to.lights[entry.first];
        // A false entry means that only the enable flag is covered. With {3: false}, light 3 takes
        // the source's on or off setting but keeps its own colour and position.
        if (entry.second) {
            slot.light = it->second.light;
        }
        slot.enabled = it->second.enabled;
    }
    for (uint32_t s = 0; s < kTextureStageCount; ++s) {
        for (uint32_t t = 0; t < kTextureStageStateCount; ++t) {
            if (mask.stages.test(s * kTextureStageStateCount + t)) {
                to.stages[s][t] = from.stages[s][t];
            }
        }
    }
    for (uint32_t s = 0; s < kSamplerCount; ++s) {
        for (uint32_t t = 0; t < kSamplerStateCount; ++t) {
            if (mask.samplers.test(s * kSamplerStateCount + t)) {
                to.samplers[s][t] = from.samplers[s][t];
            }
        }
        if (mask.textures.test(s)) {
            to.textures[s] = from.textures[s];
        }
    }
    for (uint32_t i = 0; i < 16; ++i) {
        if (mask.streams.test(i)) {
            // One bit covers buffer, offset and stride together, so a stream cannot end up with
            // one buffer's stride and another's data.
            to.streams[i] = from.streams[i];
        }
    }
    if (mask.indices) {
        to.indices = from.indices;
    }
    if (mask.declaration) {
        to.declaration = from.declaration;
        // There is no separate mask bit for the format code; copying the declaration alone would
        // leave the destination reporting a format that does not match it.
        to.fvf = from.fvf;
    }
    if (mask.vertexShader) {
        to.vertexShader = from.vertexShader;
    }
    if (mask.pixelShader) {
        to.pixelShader = from.pixelShader;
    }
    if (mask.viewport) {
        to.viewport = from.viewport;
    }
    if (mask.scissor) {
        to.scissor = from.scissor;
    }
}

} // namespace platform::gfx
