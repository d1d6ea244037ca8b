/*
 * Renders a face's glyphs into a texture once and draws text from it as batches of textured
 * triangles. CreateDeviceObjects must come first, as it keeps the device and fills the atlas;
 * ResetDeviceObjects then adds the vertex buffer and two state blocks that DrawText needs. Around
 * a device reset only the latter three are released and made again, while the managed texture
 * stays. The layout functions compute positions, and this class supplies the measuring and drawing
 * callbacks.
 */
#include "framework/BitmapFont.h"

#include "platform/gdi/MemorySurface.h"
#include "platform/gdi/TextFont.h"

#include <cmath>
#include <cstring>

using namespace platform::gfx;
using platform::HResult;

namespace {

constexpr uint32_t kFontFvf = FvfXyzRhw | FvfDiffuse | FvfTex1; // 0x144
constexpr uint32_t kVertexStride = sizeof(FontVertex);
// Holds 342 vertices of 28 bytes, more than the 300 a batch can reach, so a full batch fits.
constexpr uint32_t kVertexBufferBytes = 9600;

// Clearing the pointer makes a second release do nothing, so the lose and destroy steps may run
// again from the destructor.
template <class T> void SafeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

BitmapFont::BitmapFont(const char* name, int fontHeight, uint32_t fontFlags)
    : faceName(name != nullptr ? std::string(name).substr(0, 80) : std::string()),
      height(fontHeight), flags(fontFlags) {}

// Both steps tolerate objects that were not made or are already released, so the destructor works
// at any stage of the lifecycle.
BitmapFont::~BitmapFont() {
    LoseDeviceObjects();
    DestroyDeviceObjects();
}

HResult BitmapFont::CreateDeviceObjects(Device* newDevice) {
    device = newDevice;
    if (device == nullptr) {
        return platform::kInvalidArg;
    }
    Caps caps;
    device->GetDeviceCaps(&caps);
    // A device with small textures gets a smaller edge and a scale below 1; the glyphs are drawn
    // smaller by that scale and enlarged again when text is built.
    const FontTextureFit fit = FitFontTexture(height, static_cast<int>(caps.maxTextureWidth));
    atlas.textureWidth = fit.size;
    atlas.textureHeight = fit.size;
    atlas.scale = fit.scale;

    HResult hr =
        device->CreateTexture(fit.size, fit.size, 1, 0, FmtA4R4G4B4, PoolManaged, &texture);
    if (platform::Failed(hr)) {
        return hr;
    }

    // The font's character height in pixels at the screen's dots per inch and the text scale.
    const int dpi = static_cast<int>(platform::kScreenDpi * fit.scale);
    // A point is 1/72 inch: at 96 dots per inch, 12 points become 16 pixels, and with a text scale
    // of 0.5 the dpi is 48 and the result 8.
    const int pixels = static_cast<int>(std::lround(height * dpi / 72.0));
    const auto font = platform::TextFont::Create(faceName.c_str(), -pixels,
                                                 (flags & kFontBold) != 0 ? platform::kFwBold
                                                                          : platform::kFwNormal,
                                                 (flags & kFontItalic) != 0);
    platform::MemorySurface surface;
    if (font == nullptr || !surface.Create(fit.size, fit.size)) {
        // Each later failure gives the texture back, so a failed call leaves none behind.
        SafeRelease(texture);
        return platform::kFail;
    }
    // The placements must be computed before the drawing loop below, which reads them.
    LayOutGlyphs(atlas, [&](char c) {
        const platform::TextExtent extent = font->Measure(&c, 1);
        return GlyphExtent{extent.width, extent.height};
    });
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        const char glyph = static_cast<char>(c);
        const GlyphPlacement& at = atlas.placements[c - kFirstGlyph];
        font->Draw(surface, at.x, at.y, &glyph, 1, platform::Rgb(255, 255, 255));
    }

    LockedRect locked;
    hr = texture->LockRect(0, &locked, nullptr, 0);
    if (platform::Failed(hr)) {
        SafeRelease(texture);
        return hr;
    }
    for (int y = 0; y < fit.size; ++y) {
        // The pitch is in bytes and may exceed the row's width, so the row address is computed on
        // a byte pointer before the cast to 16-bit texels.
        uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) +
                                                    static_cast<size_t>(y) * locked.pitch);
        const uint32_t* pixels = surface.Row(y);
        for (int x = 0; x < fit.size; ++x) {
            row[x] = GlyphTexelFromPixel(pixels[x]);
        }
    }
    texture->UnlockRect(0);
    return platform::kOk;
}

// Between begin and end the device records the states instead of applying them. A state that
// DrawText changes is put back only if it is listed here, because the saved block captures just
// the recorded ones.
HResult BitmapFont::RecordState(StateBlock** block) {
    device->BeginStateBlock();
    device->SetTexture(0, texture);
    device->SetRenderState(RsZEnable, (flags & kFontZEnable) != 0 ? 1u : 0u);
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    device->SetRenderState(RsAlphaTestEnable, 1);
    // Texel alpha 1 of 15 equals 17 of 255 and passes with an opaque colour, while alpha 0 fails,
    // so the empty part of a glyph cell leaves no pixels.
    device->SetRenderState(RsAlphaRef, 0x08);
    device->SetRenderState(RsAlphaFunc, CmpGreaterEqual);
    device->SetRenderState(RsFillMode, FillSolid);
    device->SetRenderState(RsCullMode, CullCcw);
    device->SetRenderState(RsStencilEnable, 0);
    device->SetRenderState(RsClipping, 1);
    device->SetRenderState(RsClipPlaneEnable, 0);
    device->SetRenderState(RsVertexBlend, 0);
    device->SetRenderState(RsIndexedVertexBlendEnable, 0);
    device->SetRenderState(RsFogEnable, 0);
    device->SetRenderState(RsColorWriteEnable, 0xF);
    device->SetTextureStageState(0, TssColorOp, TopModulate);
    device->SetTextureStageState(0, TssColorArg1, TaTexture);
    device->SetTextureStageState(0, TssColorArg2, TaDiffuse);
    device->SetTextureStageState(0, TssAlphaOp, TopModulate);
    device->SetTextureStageState(0, TssAlphaArg1, TaTexture);
    device->SetTextureStageState(0, TssAlphaArg2, TaDiffuse);
    device->SetTextureStageState(0, TssTexCoordIndex, 0);
    device->SetTextureStageState(0, TssTextureTransformFlags, 0);
    device->SetTextureStageState(1, TssColorOp, TopDisable);
    device->SetTextureStageState(1, TssAlphaOp, TopDisable);
    device->SetSamplerState(0, SampMinFilter, TexfPoint);
    device->SetSamplerState(0, SampMagFilter, TexfPoint);
    device->SetSamplerState(0, SampMipFilter, TexfNone);
    return device->EndStateBlock(block);
}

// Needs the device from CreateDeviceObjects. After a failure part of the objects may exist;
// LoseDeviceObjects releases them.
HResult BitmapFont::ResetDeviceObjects() {
    if (device == nullptr) {
        return platform::kFail;
    }
    HResult hr = device->CreateVertexBuffer(kVertexBufferBytes, UsageDynamic | UsageWriteOnly, 0,
                                            PoolDefault, &vertexBuffer);
    if (platform::Failed(hr)) {
        return hr;
    }
    // The same states twice: one block saves the device's, the other applies the font's.
    hr = RecordState(&savedState);
    if (platform::Succeeded(hr)) {
        hr = RecordState(&drawState);
    }
    return hr;
}

// A device reset fails while default-pool buffers or state blocks are alive, so this has to run
// before one.
HResult BitmapFont::LoseDeviceObjects() {
    SafeRelease(vertexBuffer);
    SafeRelease(savedState);
    SafeRelease(drawState);
    return platform::kOk;
}

HResult BitmapFont::DestroyDeviceObjects() {
    SafeRelease(texture);
    device = nullptr;
    return platform::kOk;
}

HResult BitmapFont::DrawText(float x, float y, uint32_t colour, const char* text,
                             uint32_t drawFlags) {
    if (device == nullptr || vertexBuffer == nullptr || savedState == nullptr ||
        drawState == nullptr || text == nullptr) {
        return platform::kFail;
    }
    // Refreshes the saved block with the device's present values; the Apply at the end writes them
    // back.
    savedState->Capture();
    drawState->Apply();
    device->SetFVF(kFontFvf);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, kVertexStride);
    // Comes after the draw block, whose point filters would otherwise replace the linear ones.
    // Both filters are in the saved block and are restored with it.
    if ((drawFlags & kFontFilterLinear) != 0) {
        device->SetSamplerState(0, SampMinFilter, TexfLinear);
        device->SetSamplerState(0, SampMagFilter, TexfLinear);
    }
    BuildTextQuads(atlas, x, y, colour, text, drawFlags,
                   [&](const FontVertex* vertices, int count) {
                       void* data = nullptr;
                       const uint32_t bytes = static_cast<uint32_t>(count) * kVertexStride;
                       // The discard flag hands out fresh memory, so a batch does not disturb an
                       // earlier one still being drawn. If the lock fails, only this batch is
                       // missing.
                       if (platform::Failed(vertexBuffer->Lock(0, bytes, &data, LockDiscard))) {
                           return;
                       }
                       std::memcpy(data, vertices, bytes);
                       vertexBuffer->Unlock();
                       device->DrawPrimitive(PtTriangleList, 0, static_cast<uint32_t>(count / 3));
                   });
    savedState->Apply();
    return platform::kOk;
}
