/*
 * Finds a font file through fontconfig, opens it with FreeType at one pixel size, and measures and
 * draws code page 1252 text with it. Create picks the face, derives the em size from the requested
 * height and fills in the metrics. CharWidth, Measure and Draw all fetch glyphs through
 * FontFace::GlyphOf, so measured and drawn advances agree. Glyphs are rendered on first use and
 * cached, which means that even the const methods can change the face's state.
 */
#include "platform/gdi/TextFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/gdi/Cp1252.h"

namespace platform {
namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr int32_t kDefaultCellHeight = 16;

FT_Library Library() {
    // Initialised once, on the first call. A failure is remembered as null and not tried again.
    static FT_Library library = [] {
        FT_Library created = nullptr;
        return FT_Init_FreeType(&created) == 0 ? created : nullptr;
    }();
    return library;
}

struct FontMatch {
    std::string file;
    int index = 0;
    std::string family;
    bool familyMatches = false;
};

// What fontconfig offers for the family, weight and slant.
bool MatchFont(const std::string& family, int32_t weight, bool italic, FontMatch& found) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitution calls must precede FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (ok) {
        // The string belongs to the match pattern, so it is copied before that pattern is
        // destroyed.
        found.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        FcChar8* name = nullptr;
        // A face can list several family names. The first is kept by default, and one equal to the
        // request, ignoring case, replaces it. Fontconfig may offer an unrelated substitute, so
        // familyMatches is what tells the caller whether the request was met.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (i == 0) {
                found.family = reinterpret_cast<const char*>(name);
            }
            if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) {
                found.familyMatches = true;
                found.family = reinterpret_cast<const char*>(name);
            }
        }
    }
    FcPatternDestroy(match);
    return ok;
}

// Converts font units to pixels, rounding to nearest: 1854 units at 13 pixels with 2048 units per
// em is 11.77, giving 12.
int32_t Scale(int64_t units, int32_t pixels, int32_t unitsPerEm) {
    return static_cast<int32_t>(std::lround(static_cast<double>(units) * pixels / unitsPerEm));
}

} // namespace

// One FreeType face at one pixel size with its rendered glyphs of the 256 code page bytes.
class FontFace {
public:
    struct Glyph {
        bool loaded = false;
        int32_t advance = 0;
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t rows = 0;
        std::vector<uint8_t> coverage;
    };

    // Takes ownership of the face, which the destructor releases.
    explicit FontFace(FT_Face face) : face_(face) {}
    ~FontFace() { FT_Done_Face(face_); }

    FT_Face Face() const { return face_; }

    // Returns the cached glyph, rendering it on first use. The cache key is the character alone,
    // so the two style flags must stay the same for the life of the face.
    const Glyph& GlyphOf(uint8_t character, bool embolden, bool slant) {
        Glyph& glyph = glyphs_[character];
        if (glyph.loaded) {
            return glyph;
        }
        // Set before loading, so a glyph that fails is not retried and stays blank, with advance 0
        // if the load itself failed.
        glyph.loaded = true;
        FT_UInt index = FT_Get_Char_Index(face_, Cp1252ToUnicode(character));
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
            return glyph;
        }
        FT_GlyphSlot slot = face_->glyph;
        // Both effects work on the outline, so they come before rendering. Emboldening can also
        // widen the advance, which is therefore read afterwards.
        if (slant) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (embolden) {
            FT_GlyphSlot_Embolden(slot);
        }
        // The advance is in 1/64 pixel and is rounded to nearest: 600 gives 9 and 608 gives 10.
        glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            return glyph;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int32_t>(bitmap.width);
        glyph.rows = static_cast<int32_t>(bitmap.rows);
        // The bitmap belongs to the glyph slot, which the next load reuses, so the coverage is
        // copied, packed without row padding.
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
        const int pitch = bitmap.pitch;
        for (int32_t row = 0; row < glyph.rows; ++row) {
            // A negative pitch means rows stored bottom up; with 10 rows, row 0 is then read from
            // source row 9.
            const int32_t sourceRow = pitch >= 0 ? row : glyph.rows - 1 - row;
            const uint8_t* in = bitmap.buffer + static_cast<ptrdiff_t>(sourceRow) * std::abs(pitch);
            std::copy(in, in + glyph.width, glyph.coverage.begin() + row * glyph.width);
        }
        return glyph;
    }

private:
    FT_Face face_;
    std::array<Glyph, 256> glyphs_;
};

std::shared_ptr<TextFont> TextFont::Create(const char* faceName, int32_t height, int32_t weight,
                                           bool italic) {
    FT_Library library = Library();
    if (library == nullptr) {
        return nullptr;
    }
    const std::string requested =
        faceName == nullptr || faceName[0] == '\0' ? kFallbackFamily : faceName;
    FontMatch match;
    bool fallback = false;
    // Without a true family match, the fallback is requested explicitly instead of accepting the
    // substitute. The match is reset first so that no old fields remain.
    if (!MatchFont(requested, weight, italic, match) || !match.familyMatches) {
        fallback = true;
        match = FontMatch{};
        if (!MatchFont(kFallbackFamily, weight, italic, match)) {
            return nullptr;
        }
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) {
        return nullptr;
    }
    std::shared_ptr<TextFont> font(new TextFont());
    // From here the FontFace owns the face, and the raw pointer is just borrowed for the rest of
    // the setup.
    font->face_ = std::make_unique<FontFace>(face);
    font->family_ = match.family;
    font->fallback_ = fallback;

    // Faces without scalable outlines can report 0 units per em, and this value is used as a
    // divisor.
    const int32_t unitsPerEm = std::max<int32_t>(1, face->units_per_EM);
    int64_t ascentUnits = face->ascender;
    // FreeType gives the descender as negative below the baseline; here descent is a positive
    // distance.
    int64_t descentUnits = -face->descender;
    int64_t averageUnits = face->max_advance_width / 2;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF.
    if (os2 != nullptr && os2->version != 0xFFFFu) {
        // The cell GDI measures: the Windows ascent and descent of the face.
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
        averageUnits = os2->xAvgCharWidth;
    }
    const int64_t cellUnits = std::max<int64_t>(1, ascentUnits + descentUnits);
    const int32_t cellHeight = height > 0 ? height : kDefaultCellHeight;
    // A negative height gives the em size directly, a positive one the whole cell, and 0 the
    // default cell. With ascent 1900, descent 500 and 2000 units per em, height 24 gives em 20,
    // then ascent 19, descent 5 and internal leading 4.
    int32_t em = height < 0 ? -height
                            : static_cast<int32_t>(std::lround(static_cast<double>(cellHeight) *
                                                               unitsPerEm / cellUnits));
    em = std::clamp(em, 1, 2048);
    // The size must be set before the first glyph is loaded, because cached glyphs are not
    // rendered again.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));

    TextMetrics& metrics = font->metrics_;
    metrics.ascent = Scale(ascentUnits, em, unitsPerEm);
    metrics.descent = Scale(descentUnits, em, unitsPerEm);
    // Summing the rounded parts keeps ascent plus descent equal to height, though the result can
    // differ slightly from the requested cell.
    metrics.height = metrics.ascent + metrics.descent;
    metrics.internalLeading = std::max(0, metrics.height - em);
    metrics.averageCharWidth = Scale(averageUnits, em, unitsPerEm);
    metrics.maxCharWidth = Scale(face->max_advance_width, em, unitsPerEm);
    metrics.weight = weight >= 600 ? kFwBold : (weight > 0 ? weight : kFwNormal);
    // Bold and italic are synthesised only when requested and the chosen face does not already
    // have them.
    font->emboldened_ = weight >= 600 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    font->slanted_ = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    return font;
}

std::shared_ptr<TextFont> TextFont::Stock() {
    return Create(kFallbackFamily, kDefaultCellHeight, kFwNormal);
}

// Defined here, where FontFace is complete, as deleting it requires.
TextFont::~TextFont() = default;

int32_t TextFont::CharWidth(uint8_t character) const {
    return face_->GlyphOf(character, emboldened_, slanted_).advance;
}

TextExtent TextFont::Measure(const char* text, size_t length) const {
    TextExtent extent;
    extent.height = metrics_.height;
    int32_t overhang = 0;
    for (size_t i = 0; text != nullptr && i < length; ++i) {
        const FontFace::Glyph& glyph =
            face_->GlyphOf(static_cast<uint8_t>(text[i]), emboldened_, slanted_);
        extent.width += glyph.advance;
        // Overwritten for each character, so the last one decides. With left 1, width 9 and
        // advance 8 the ink reaches 2 pixels too far.
        overhang = glyph.width > 0 ? std::max(0, glyph.left + glyph.width - glyph.advance) : 0;
    }
    // Antialiased ink of the last character may reach past its advance; the box holds it.
    extent.width += overhang;
    return extent;
}

void TextFont::Draw(MemorySurface& surface, int32_t x, int32_t y, const char* text, size_t length,
                    uint32_t colorRef, const Rect* clip) const {
    // Row and the pixel writes below are unchecked, so this area must lie within the surface even
    // when the caller's clip does not.
    const Rect area = clip == nullptr ? surface.Bounds() : Intersect(*clip, surface.Bounds());
    if (area.IsEmpty() || text == nullptr) {
        return;
    }
    const uint32_t red = RedOf(colorRef);
    const uint32_t green = GreenOf(colorRef);
    const uint32_t blue = BlueOf(colorRef);
    const int32_t baseline = y + metrics_.ascent;
    int32_t pen = x;
    for (size_t i = 0; i < length; ++i) {
        const FontFace::Glyph& glyph =
            face_->GlyphOf(static_cast<uint8_t>(text[i]), emboldened_, slanted_);
        const int32_t left = pen + glyph.left;
        // The glyph's top counts upwards from the baseline, hence the subtraction.
        const int32_t top = baseline - glyph.top;
        for (int32_t row = 0; row < glyph.rows; ++row) {
            const int32_t py = top + row;
            if (py < area.top || py >= area.bottom) {
                continue;
            }
            uint32_t* out = surface.Row(py);
            const uint8_t* coverage = glyph.coverage.data() + row * glyph.width;
            for (int32_t column = 0; column < glyph.width; ++column) {
                const int32_t px = left + column;
                const uint32_t a = coverage[column];
                if (a == 0 || px < area.left || px >= area.right) {
                    continue;
                }
                const uint32_t pixel = out[px];
                auto mix = [a](uint32_t source, uint32_t destination) {
                    // Adding 127 rounds the division to nearest. Coverage 255 gives exactly the
                    // source colour, and the largest sum, 65152, fits easily.
                    return (source * a + destination * (255u - a) + 127u) / 255u;
                };
                // The top byte of the pixel is carried over unchanged; the text blends into the
                // colour channels alone.
                out[px] = (pixel & 0xFF000000u) | (mix(red, (pixel >> 16) & 0xFFu) << 16) |
                          (mix(green, (pixel >> 8) & 0xFFu) << 8) | mix(blue, pixel & 0xFFu);
            }
        }
        // The pen also advances past glyphs that were clipped or have no ink, which keeps later
        // ones in place.
        pen += glyph.advance;
    }
}

} // namespace platform
