/*
 * Draws text as textured quads from glyph pages made for the characters it contains. BuildAtlas
 * packs the distinct characters into pages, renders them on a surface shared by the GlyphText
 * objects and copies them into textures; CreateBuffers sizes the vertex buffers and LayoutVertices
 * places a quad per character. OffsetVertices moves the cached quads and fills the buffers, which
 * Draw then submits page by page. The atlas must be ready before buffers or layout can be made.
 */
#include "services/overlays/GlyphText.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/MemorySurface.h"
#include "platform/gdi/TextFont.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kVertexBytes = sizeof(ScreenVertex);
// Two triangles without an index buffer.
constexpr uint32_t kQuadVertices = 6;

// The surface every glyph text draws its characters into, with the measures of its stock font.
struct SharedSurface {
    // Declared before dc, which is given its address, so the surface is constructed first and
    // destroyed last.
    platform::MemorySurface surface{GlyphText::kPageSize, GlyphText::kPageSize};
    platform::Dc dc{&surface};
    int32_t spaceWidth = 0;
    int32_t lineHeight = 0;

    SharedSurface() {
        // White on black makes a colour channel usable as glyph coverage when the pages are copied
        // to textures.
        dc.SetTextColor(0xFFFFFF);
        dc.SetBkColor(0);
        dc.SetBkMode(platform::kTransparent);
        if (const std::shared_ptr<platform::TextFont> font = dc.Font()) {
            spaceWidth = font->Measure(" ", 1).width;
            lineHeight = font->Measure("Wg", 2).height;
        }
    }
};

// Number of living GlyphText objects: the first creates g_shared and the last deletes it. The
// count is a plain int, so objects must not be created or destroyed on several threads at once.
int g_glyphTextCount = 0;
SharedSurface* g_shared = nullptr;

} // namespace

GlyphText::GlyphText() {
    if (g_glyphTextCount++ == 0) {
        g_shared = new SharedSurface();
    }
}

GlyphText::~GlyphText() {
    Release();
    if (--g_glyphTextCount == 0) {
        delete g_shared;
        g_shared = nullptr;
    }
}

// A width of the stock font, not of the font passed to SetText; 0 while no GlyphText exists.
int32_t GlyphText::SpaceWidth() {
    return g_shared != nullptr ? g_shared->spaceWidth : 0;
}
int32_t GlyphText::DefaultLineHeight() {
    return g_shared != nullptr ? g_shared->lineHeight : 0;
}

// The flag is read by CreateBuffers, so it must be set before the buffers are made. Colour and
// offsets are read at the next OffsetVertices that writes the buffers.
void GlyphText::SetShadow(bool on, uint32_t color, int32_t offsetX, int32_t offsetY) {
    shadow_ = on;
    shadowColor_ = color;
    shadowOffsetX_ = offsetX;
    shadowOffsetY_ = offsetY;
}

// Follows the same timing as SetShadow: the flag counts when buffers are created, the colour and
// margins when they are filled.
void GlyphText::SetBackground(bool on, uint32_t color, int32_t marginX, int32_t marginY) {
    background_ = on;
    backgroundColor_ = color;
    marginX_ = marginX;
    marginY_ = marginY;
}

// Decodes the character at i and returns its length in bytes. In double-byte mode the lead byte
// becomes the low half of the code: 0x82 0xA0 gives 0xA082. A lead byte at the very end returns 0
// and leaves code untouched.
int32_t GlyphText::NextCharacter(const char* text, size_t length, size_t i, uint16_t& code) const {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (doubleByte_ && lead >= 0x80) {
        if (i + 1 >= length) {
            return 0;
        }
        code = static_cast<uint16_t>(lead | (static_cast<uint8_t>(text[i + 1]) << 8));
        return 2;
    }
    code = lead;
    return 1;
}

template <typename Visit>
void GlyphText::ForEachCharacter(const char* text, size_t length, Visit visit) const {
    for (size_t i = 0; i < length;) {
        // Space and control bytes have no glyph; LayoutVertices handles them on its own.
        if (static_cast<uint8_t>(text[i]) < 33) {
            ++i;
            continue;
        }
        uint16_t code = 0;
        const int32_t bytes = NextCharacter(text, length, i, code);
        if (bytes == 0) {
            return;
        }
        visit(code, text + i, bytes);
        i += static_cast<size_t>(bytes);
    }
}

// Linear search for the index in glyphs_, or -1. BuildAtlas relies on it to keep the codes unique.
int32_t GlyphText::FindGlyph(uint16_t code) const {
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        if (glyphs_[i].code == code) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A negative length means text ends at its zero byte. If the atlas could not be built, ready_
// stays false and CreateBuffers merely drops the old buffers.
void GlyphText::SetText(platform::gfx::Device* device, const char* text, int32_t length,
                        std::shared_ptr<platform::TextFont> secondFont,
                        std::shared_ptr<platform::TextFont> font) {
    BuildAtlas(device, text, length, std::move(secondFont), std::move(font));
    CreateBuffers(text, length);
}

// Works in two passes: the first gives each distinct character a page and a pen position, the
// second draws the pages and fills their textures. Null or empty text leaves the object released.
void GlyphText::BuildAtlas(platform::gfx::Device* device, const char* text, int32_t length,
                           std::shared_ptr<platform::TextFont> secondFont,
                           std::shared_ptr<platform::TextFont> font) {
    Release();
    device_ = device;
    if (text == nullptr || length == 0) {
        return;
    }
    const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // Must be set before the text is walked, because NextCharacter depends on it.
    doubleByte_ = secondFont != nullptr;
    platform::Dc& dc = g_shared->dc;
    // The dc is shared with other GlyphText objects, so the previous font is put back on both
    // later exits.
    const std::shared_ptr<platform::TextFont> oldFont = dc.SelectFont(font);
    const std::shared_ptr<platform::TextFont> firstFont = dc.Font();
    if (!firstFont) {
        dc.SelectFont(oldFont);
        return;
    }
    // Codes from 0x80 up use the second font in double-byte mode; otherwise the first font serves
    // them too.
    auto fontOf = [&](uint16_t code) {
        return code >= 0x80 && doubleByte_ ? secondFont : firstFont;
    };

    // Pen positions of the records, in pixels.
    std::vector<platform::Point> places;
    int32_t penX = 0;
    int32_t rowY = 0;
    int32_t rowHeight = 0;
    int32_t page = 0;
    ForEachCharacter(text, count, [&](uint16_t code, const char* character, int32_t bytes) {
        // Leaves one more free column before a 'j'.
        if (code == 'j') {
            ++penX;
        }
        if (FindGlyph(code) >= 0) {
            return;
        }
        const platform::TextExtent size =
            fontOf(code)->Measure(character, static_cast<size_t>(bytes));
        rowHeight = std::max(rowHeight, size.height);
        // A glyph that would reach the right edge starts a new row one pixel further down; if that
        // row would reach the bottom edge, it starts at the top of the next page instead.
        if (penX + size.width >= kPageSize) {
            penX = 0;
            rowY += rowHeight + 1;
            if (rowY + rowHeight >= kPageSize) {
                ++page;
                rowY = 0;
            }
            rowHeight = 0;
        }
        // Right and bottom texture coordinates are set here, left and top in the drawing pass. A
        // glyph 6 wide at pen 10 gets rightU = 16 / kPageSize.
        GlyphRecord record;
        record.code = code;
        record.page = static_cast<uint16_t>(page);
        record.rightU = static_cast<float>(penX + size.width) / kPageSize;
        record.bottomV = static_cast<float>(rowY + size.height) / kPageSize;
        glyphs_.push_back(record);
        // Kept parallel to glyphs_: the same index serves both in the drawing pass.
        places.push_back(platform::Point{penX, rowY});
        penX += size.width + 1;
    });

    // Text made of spaces and line breaks has no glyphs and therefore no pages, yet the object
    // still becomes ready.
    const int32_t pages = glyphs_.empty() ? 0 : page + 1;
    pageTextures_.assign(static_cast<size_t>(pages), nullptr);
    pageGlyphCounts_.assign(static_cast<size_t>(pages), 0);
    platform::MemorySurface& surface = g_shared->surface;
    for (int32_t p = 0; p < pages; ++p) {
        // One surface serves the pages in turn, so the previous page must be erased first.
        surface.Fill(surface.Bounds(), 0);
        for (size_t g = 0; g < glyphs_.size(); ++g) {
            GlyphRecord& record = glyphs_[g];
            if (record.page != p) {
                continue;
            }
            ++pageGlyphCounts_[static_cast<size_t>(p)];
            // Splits the code back into text order, lead byte first. Codes up to 0xFF are drawn as
            // one byte.
            const char bytes[2] = {static_cast<char>(record.code & 0xFF),
                                   static_cast<char>(record.code >> 8)};
            fontOf(record.code)
                ->Draw(surface, places[g].x, places[g].y, bytes, record.code > 0xFF ? 2 : 1,
                       dc.TextColor());
            record.leftU = static_cast<float>(places[g].x) / kPageSize;
            record.topV = static_cast<float>(places[g].y) / kPageSize;
        }
        platform::gfx::Texture* texture = nullptr;
        // Without a texture the page entry stays null, but its glyph records are complete, so
        // layout still works.
        if (device == nullptr || platform::Failed(device->CreateTexture(
                                     kPageSize, kPageSize, 1, 0, platform::gfx::FmtA4R4G4B4,
                                     platform::gfx::PoolManaged, &texture))) {
            continue;
        }
        // Stored before locking, so Release frees the texture even when the lock fails.
        pageTextures_[static_cast<size_t>(p)] = texture;
        platform::gfx::LockedRect locked;
        if (platform::Failed(texture->LockRect(0, &locked, nullptr, 0))) {
            continue;
        }
        // Rows are stepped by the locked pitch, which may be larger than the texels of a row.
        for (int32_t y = 0; y < kPageSize; ++y) {
            const uint32_t* in = surface.Row(y);
            uint8_t* out =
                static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(locked.pitch) * y;
            for (int32_t x = 0; x < kPageSize; ++x) {
                // Blue serves as coverage and becomes the 4-bit alpha, with colour kept white so
                // the vertex colour can tint it: 0x80 gives 0x8FFF. Values below 16 would have
                // alpha 0 and become fully zero.
                const uint32_t blue = in[x] & 0xFFu;
                const uint16_t texel =
                    blue < 16 ? 0 : static_cast<uint16_t>(((blue >> 4) << 12) | 0x0FFFu);
                std::memcpy(out + 2 * x, &texel, sizeof(texel));
            }
        }
        texture->UnlockRect(0);
    }
    pageVertexCounts_.assign(static_cast<size_t>(pages), 0);
    pageVertices_.assign(static_cast<size_t>(pages), {});
    ready_ = true;
    dc.SelectFont(oldFont);
}

// Drops the vertex buffers and cached quads but keeps the atlas and the number of pages, so the
// buffers can be rebuilt without drawing glyphs again.
void GlyphText::ReleaseBuffers() {
    for (platform::gfx::VertexBuffer** buffer :
         {&textBuffer_, &shadowBuffer_, &backgroundBuffer_}) {
        if (*buffer != nullptr) {
            (*buffer)->Release();
            *buffer = nullptr;
        }
    }
    for (std::vector<ScreenVertex>& vertices : pageVertices_) {
        vertices.clear();
    }
}

// Counts the glyphs first so that the buffers fit exactly: "aba" needs 3 x 6 = 18 vertices.
// LayoutVertices called alone reuses these buffers, so its text must not hold more glyphs than
// were counted here.
void GlyphText::CreateBuffers(const char* text, int32_t length) {
    ReleaseBuffers();
    if (!ready_ || text == nullptr) {
        return;
    }
    const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    for (GlyphRecord& record : glyphs_) {
        // The records outlive a set of buffers, so counts from an earlier text must be cleared.
        record.useCount = 0;
    }
    ForEachCharacter(text, count, [&](uint16_t code, const char*, int32_t) {
        const int32_t glyph = FindGlyph(code);
        if (glyph >= 0) {
            ++glyphs_[static_cast<size_t>(glyph)].useCount;
        }
    });
    std::vector<uint32_t> occurrences(pageVertices_.size(), 0);
    uint32_t total = 0;
    for (const GlyphRecord& record : glyphs_) {
        occurrences[record.page] += record.useCount;
        total += record.useCount;
    }
    // Leaves a null pointer on failure or for zero vertices; WriteBuffer and Draw skip null
    // buffers.
    auto create = [&](uint32_t vertices, platform::gfx::VertexBuffer** buffer) {
        if (device_ == nullptr || vertices == 0 ||
            platform::Failed(device_->CreateVertexBuffer(
                vertices * kVertexBytes, platform::gfx::UsageWriteOnly, kScreenVertexFvf,
                platform::gfx::PoolManaged, buffer))) {
            *buffer = nullptr;
        }
    };
    create(total * kQuadVertices, &textBuffer_);
    if (shadow_) {
        create(total * kQuadVertices, &shadowBuffer_);
    }
    if (background_) {
        create(kQuadVertices, &backgroundBuffer_);
    }
    for (size_t p = 0; p < pageVertices_.size(); ++p) {
        pageVertices_[p].reserve(occurrences[p] * kQuadVertices);
    }
    LayoutVertices(text, length);
}

// Walks the text with a pen starting at the stored position and appends six vertices per glyph to
// the list of its page. It also measures the extent that the background box uses.
void GlyphText::LayoutVertices(const char* text, int32_t length) {
    if (!ready_ || text == nullptr) {
        return;
    }
    const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    for (size_t p = 0; p < pageVertices_.size(); ++p) {
        pageVertexCounts_[p] = 0;
        pageVertices_[p].clear();
    }
    const float originX = static_cast<float>(positionX_);
    const float originY = static_cast<float>(positionY_);
    float penX = originX;
    float penY = originY;
    float lineHeight = 0.0f;
    float widest = originX;
    float lowest = originY;
    for (size_t i = 0; i < count;) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte == ' ') {
            penX += static_cast<float>(SpaceWidth());
            ++i;
            continue;
        }
        // A zero byte inside the length breaks the line as well. A line without glyphs takes the
        // stock font's height: in "a\n\nb" the first break moves by the height of a, the second by
        // the default.
        if (byte == '\n' || byte == 0) {
            penX = originX;
            penY += lineHeight > 0.0f ? lineHeight : static_cast<float>(DefaultLineHeight());
            lineHeight = 0.0f;
            ++i;
            continue;
        }
        if (byte < 32) {
            ++i;
            continue;
        }
        uint16_t code = 0;
        const int32_t bytes = NextCharacter(text, count, i, code);
        if (bytes == 0) {
            break;
        }
        i += static_cast<size_t>(bytes);
        const int32_t glyph = FindGlyph(code);
        // Characters that are not in the atlas take up no room.
        if (glyph < 0) {
            continue;
        }
        const GlyphRecord& record = glyphs_[static_cast<size_t>(glyph)];
        // Turns texture coordinates back into the pixel size measured in BuildAtlas.
        const float w = (record.rightU - record.leftU) * kPageSize;
        const float h = (record.bottomV - record.topV) * kPageSize;
        // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift maps texels
        // one to one: pen 10 and width 6 span 9.5 to 15.5, pixels 10 to 15.
        const float left = penX - 0.5f;
        const float top = penY - 0.5f;
        const float right = penX + w - 0.5f;
        const float bottom = penY + h - 0.5f;
        const ScreenVertex leftBottom{left,   bottom,       kDepth,        1.0f,
                                      color_, record.leftU, record.bottomV};
        const ScreenVertex leftTop{left, top, kDepth, 1.0f, color_, record.leftU, record.topV};
        const ScreenVertex rightBottom{right,  bottom,        kDepth,        1.0f,
                                       color_, record.rightU, record.bottomV};
        const ScreenVertex rightTop{right, top, kDepth, 1.0f, color_, record.rightU, record.topV};
        std::vector<ScreenVertex>& vertices = pageVertices_[record.page];
        // Both triangles run clockwise on the screen and share the diagonal from left top to right
        // bottom.
        vertices.insert(vertices.end(),
                        {leftBottom, leftTop, rightBottom, rightTop, rightBottom, leftTop});
        pageVertexCounts_[record.page] += static_cast<int32_t>(kQuadVertices);
        lineHeight = std::max(lineHeight, h);
        penX += w;
        widest = std::max(widest, penX);
        lowest = std::max(lowest, penY + h);
    }
    // Measured up to the last glyph edge, so trailing spaces do not widen the text.
    extentWidth_ = widest - originX;
    extentHeight_ = lowest - originY;
    // With the current position the shift is 0; passing false makes the call fill the buffers
    // anyway.
    OffsetVertices(positionX_, positionY_, false);
}

void GlyphText::WriteBuffer(platform::gfx::VertexBuffer* buffer, const ScreenVertex* vertices,
                            size_t count) {
    if (buffer == nullptr || count == 0) {
        return;
    }
    platform::gfx::VertexBufferDesc desc;
    buffer->GetDesc(&desc);
    // Limits the copy to the buffer's own size, so a longer vertex list cannot write past its end.
    const size_t bytes = std::min<size_t>(count * kVertexBytes, desc.size);
    void* data = nullptr;
    if (platform::Succeeded(buffer->Lock(0, static_cast<uint32_t>(bytes), &data, 0)) &&
        data != nullptr) {
        std::memcpy(data, vertices, bytes);
        buffer->Unlock();
    }
}

// Shifts the cached quads by the difference from the stored position, without a new layout, and
// rewrites the buffers. A changed color_ alone reaches the vertices when onlyWhenMoved is false.
void GlyphText::OffsetVertices(int32_t x, int32_t y, bool onlyWhenMoved) {
    if (onlyWhenMoved && x == positionX_ && y == positionY_) {
        return;
    }
    const float dx = static_cast<float>(x - positionX_);
    const float dy = static_cast<float>(y - positionY_);
    std::vector<ScreenVertex> all;
    for (std::vector<ScreenVertex>& vertices : pageVertices_) {
        for (ScreenVertex& vertex : vertices) {
            vertex.x += dx;
            vertex.y += dy;
            vertex.color = color_;
        }
        // Pages are joined in index order; Draw finds each page's first vertex by adding up the
        // counts in that same order.
        all.insert(all.end(), vertices.begin(), vertices.end());
    }
    WriteBuffer(textBuffer_, all.data(), all.size());
    if (shadowBuffer_ != nullptr) {
        // Reuses the joined copy once the text buffer is written, so the shadow's shift and colour
        // do not reach the cached quads.
        for (ScreenVertex& vertex : all) {
            vertex.x += static_cast<float>(shadowOffsetX_);
            vertex.y += static_cast<float>(shadowOffsetY_);
            vertex.color = shadowColor_;
        }
        WriteBuffer(shadowBuffer_, all.data(), all.size());
    }
    if (backgroundBuffer_ != nullptr) {
        // The margin is added on both sides: x = 100, width 50 and margin 4 give a box from 96 to
        // 154.
        const float left = static_cast<float>(x - marginX_);
        const float top = static_cast<float>(y - marginY_);
        const float right = static_cast<float>(x) + extentWidth_ + static_cast<float>(marginX_);
        const float bottom = static_cast<float>(y) + extentHeight_ + static_cast<float>(marginY_);
        const ScreenVertex box[kQuadVertices] = {
            {left, bottom, kDepth, 1.0f, backgroundColor_, 0.0f, 0.0f},
            {left, top, kDepth, 1.0f, backgroundColor_, 0.0f, 0.0f},
            {right, bottom, kDepth, 1.0f, backgroundColor_, 0.0f, 0.0f},
            {right, top, kDepth, 1.0f, backgroundColor_, 0.0f, 0.0f},
            {right, bottom, kDepth, 1.0f, backgroundColor_, 0.0f, 0.0f},
            {left, top, kDepth, 1.0f, backgroundColor_, 0.0f, 0.0f},
        };
        WriteBuffer(backgroundBuffer_, box, kQuadVertices);
    }
    // Stored after the shift, as the base from which the next call measures its distance.
    positionX_ = x;
    positionY_ = y;
}

// Submits the box first, then the glyph pages. No blend state is set here, and modulation is set
// just after a box; otherwise the caller's stage state applies.
void GlyphText::Draw() {
    if (pageVertices_.empty() || device_ == nullptr) {
        return;
    }
    device_->SetFVF(kScreenVertexFvf);
    if (backgroundBuffer_ != nullptr) {
        // Turning stage 0 off leaves the plain vertex colour, so the box needs no texture.
        device_->SetTextureStageState(0, platform::gfx::TssColorOp, platform::gfx::TopDisable);
        device_->SetTextureStageState(0, platform::gfx::TssAlphaOp, platform::gfx::TopDisable);
        device_->SetStreamSource(0, backgroundBuffer_, 0, kVertexBytes);
        device_->DrawPrimitive(platform::gfx::PtTriangleList, 0, 2);
        device_->SetTextureStageState(0, platform::gfx::TssColorOp, platform::gfx::TopModulate);
        device_->SetTextureStageState(0, platform::gfx::TssAlphaOp, platform::gfx::TopModulate);
    }
    uint32_t start = 0;
    for (size_t p = 0; p < pageVertices_.size(); ++p) {
        const uint32_t vertices = static_cast<uint32_t>(pageVertexCounts_[p]);
        if (vertices == 0) {
            continue;
        }
        device_->SetTexture(0, pageTextures_[p]);
        // Within a page the shadow comes first, so the text covers it. Both buffers have the same
        // vertex order and share start.
        for (platform::gfx::VertexBuffer* buffer : {shadowBuffer_, textBuffer_}) {
            if (buffer != nullptr) {
                device_->SetStreamSource(0, buffer, 0, kVertexBytes);
                device_->DrawPrimitive(platform::gfx::PtTriangleList, start, vertices / 3);
            }
        }
        // Counted in vertices: after 12 on page 0, page 1 starts at 12.
        start += vertices;
    }
}

// Frees buffers, textures and glyph records, and clears ready_ so that layout is refused until
// BuildAtlas runs again. Position, colours and the shadow and background settings survive.
void GlyphText::Release() {
    ReleaseBuffers();
    for (platform::gfx::Texture* texture : pageTextures_) {
        if (texture != nullptr) {
            texture->Release();
        }
    }
    pageTextures_.clear();
    pageGlyphCounts_.clear();
    pageVertexCounts_.clear();
    pageVertices_.clear();
    glyphs_.clear();
    ready_ = false;
}
