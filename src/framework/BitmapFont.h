#pragma once

#include "framework/BitmapFontLayout.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <string>

// A text font for the device: the printable glyphs of a face are drawn once into an A4R4G4B4
// texture of the managed pool and then drawn as screen quads. Device objects follow the
// framework's lifecycle: CreateDeviceObjects (texture), ResetDeviceObjects (vertex buffer and
// state blocks), LoseDeviceObjects, DestroyDeviceObjects.
class BitmapFont {
public:
    // Face name (at most 80 characters), height in points, flags kFontBold, kFontItalic and
    // kFontZEnable.
    BitmapFont(const char* faceName, int height, uint32_t flags);
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Keeps the device (not referenced) and makes the glyph texture. Failures of the texture or
    // the font are returned.
    platform::HResult CreateDeviceObjects(platform::gfx::Device* device);
    platform::HResult ResetDeviceObjects();
    platform::HResult LoseDeviceObjects();
    platform::HResult DestroyDeviceObjects();

    // Draws the text with its top-left at (x, y) in pixels in the colour (0xAARRGGBB); flags
    // kFontCentredX, kFontCentredY, kFontFilterLinear. The device's state is restored after.
    // kFail when the device objects are not made.
    platform::HResult DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags);

    const GlyphAtlas& Atlas() const { return atlas; }
    platform::gfx::Texture* GlyphTexture() const { return texture; }

private:
    platform::HResult RecordState(platform::gfx::StateBlock** block);

    std::string faceName;
    int height = 0;
    uint32_t flags = 0;
    platform::gfx::Device* device = nullptr;
    platform::gfx::Texture* texture = nullptr;
    platform::gfx::VertexBuffer* vertexBuffer = nullptr;
    platform::gfx::StateBlock* savedState = nullptr;
    platform::gfx::StateBlock* drawState = nullptr;
    GlyphAtlas atlas;
};
