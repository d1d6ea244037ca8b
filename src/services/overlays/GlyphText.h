#pragma once

#include "platform/gfx/Device.h"
#include "services/overlays/SpriteQuad.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class TextFont;
}

// One distinct character of a glyph text: its code (the byte, or a double-byte character's two
// bytes with the first one low), its atlas page and its place there as fractions of the page.
struct GlyphRecord {
    uint16_t code = 0;
    uint16_t page = 0;
    uint16_t useCount = 0;
    float leftU = 0.0f;
    float topV = 0.0f;
    float rightU = 0.0f;
    float bottomV = 0.0f;
};

// A string drawn on the screen as textured quads: each distinct character is rendered once with
// GDI into a shared 256 x 256 surface and converted into one A4R4G4B4 texture per atlas page;
// the text is laid out as two triangles per character. An optional drop shadow and an optional
// translucent box behind the text are drawn with it. The device is the one given to SetText.
class GlyphText {
public:
    static constexpr int32_t kPageSize = 256;
    static constexpr float kDepth = 0.9f;

    GlyphText();
    ~GlyphText();
    GlyphText(const GlyphText&) = delete;
    GlyphText& operator=(const GlyphText&) = delete;

    // BuildAtlas, then CreateBuffers. A second font turns on double-byte mode: a byte of 0x80
    // or more starts a two-byte character drawn with it. length -1 means up to the NUL.
    void SetText(platform::gfx::Device* device, const char* text, int32_t length,
                 std::shared_ptr<platform::TextFont> secondFont,
                 std::shared_ptr<platform::TextFont> font);
    void BuildAtlas(platform::gfx::Device* device, const char* text, int32_t length,
                    std::shared_ptr<platform::TextFont> secondFont,
                    std::shared_ptr<platform::TextFont> font);
    void CreateBuffers(const char* text, int32_t length);
    void LayoutVertices(const char* text, int32_t length);
    // Moves every vertex by (x, y) less the position, gives them the current colours, writes
    // the buffers and makes (x, y) the position (the text's origin, where layout starts); with
    // onlyWhenMoved nothing happens at the current position.
    void OffsetVertices(int32_t x, int32_t y, bool onlyWhenMoved);
    // The box (when on), then per page its shadow (when on) and its text, as triangle lists.
    // Blending and the other render states are the caller's.
    void Draw();
    void Release();

    void SetColor(uint32_t color) { color_ = color; }
    void SetShadow(bool on, uint32_t color = 0xFF000000u, int32_t offsetX = 1, int32_t offsetY = 1);
    void SetBackground(bool on, uint32_t color = 0x20000000u, int32_t marginX = 1,
                       int32_t marginY = 1);

    bool IsReady() const { return ready_; }
    bool IsDoubleByte() const { return doubleByte_; }
    int32_t GlyphCount() const { return static_cast<int32_t>(glyphs_.size()); }
    const GlyphRecord& Glyph(int32_t index) const { return glyphs_[index]; }
    int32_t PageCount() const { return static_cast<int32_t>(pageTextures_.size()); }
    int32_t PageVertexCount(int32_t page) const { return pageVertexCounts_[page]; }
    const std::vector<ScreenVertex>& PageVertices(int32_t page) const {
        return pageVertices_[page];
    }
    platform::gfx::Texture* PageTexture(int32_t page) const { return pageTextures_[page]; }
    platform::gfx::VertexBuffer* TextBuffer() const { return textBuffer_; }
    platform::gfx::VertexBuffer* ShadowBuffer() const { return shadowBuffer_; }
    platform::gfx::VertexBuffer* BackgroundBuffer() const { return backgroundBuffer_; }
    int32_t PositionX() const { return positionX_; }
    int32_t PositionY() const { return positionY_; }
    float ExtentWidth() const { return extentWidth_; }
    float ExtentHeight() const { return extentHeight_; }
    // Measured once in the shared surface with its stock font.
    static int32_t SpaceWidth();
    static int32_t DefaultLineHeight();

private:
    // The character at text[i]: its code and byte count (0 at a lone lead byte at the end).
    int32_t NextCharacter(const char* text, size_t length, size_t i, uint16_t& code) const;
    // Calls visit (code, first byte, byte count) for every character of 33 and up.
    template <typename Visit>
    void ForEachCharacter(const char* text, size_t length, Visit visit) const;
    int32_t FindGlyph(uint16_t code) const;
    void ReleaseBuffers();
    static void WriteBuffer(platform::gfx::VertexBuffer* buffer, const ScreenVertex* vertices,
                            size_t count);

    platform::gfx::Device* device_ = nullptr;
    bool doubleByte_ = false;
    uint32_t color_ = 0xFFFFFF00u;
    std::vector<GlyphRecord> glyphs_;
    std::vector<int32_t> pageGlyphCounts_;
    std::vector<int32_t> pageVertexCounts_;
    std::vector<std::vector<ScreenVertex>> pageVertices_;
    std::vector<platform::gfx::Texture*> pageTextures_;
    platform::gfx::VertexBuffer* textBuffer_ = nullptr;
    bool background_ = false;
    uint32_t backgroundColor_ = 0x20000000u;
    int32_t marginX_ = 1;
    int32_t marginY_ = 1;
    platform::gfx::VertexBuffer* backgroundBuffer_ = nullptr;
    bool shadow_ = false;
    uint32_t shadowColor_ = 0xFF000000u;
    int32_t shadowOffsetX_ = 1;
    int32_t shadowOffsetY_ = 1;
    platform::gfx::VertexBuffer* shadowBuffer_ = nullptr;
    int32_t positionX_ = 0;
    int32_t positionY_ = 0;
    float extentWidth_ = 0.0f;
    float extentHeight_ = 0.0f;
    bool ready_ = false;
};
