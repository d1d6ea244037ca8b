/*
 * Turns images from a resource package into device textures and keeps them in a list searched by
 * file name. ChooseFormats has to come first: it stores the device that LoadTexture creates on and
 * fills g_textureFormats, which FitTextureSize and ChooseFormat read. Get searches the list and,
 * on a miss, reads the package entry, loads it, tries for a companion image and puts the new entry
 * in front. The format table is global, while the device pointer belongs to the cache object.
 */
#include "services/textures/TextureCache.h"

#include "platform/gfx/Device.h"
#include "platform/xfile/TextureFile.h"
#include "services/storage/PathText.h"
#include "services/storage/ResourcePack.h"

#include <string_view>

using platform::gfx::Format;

TextureFormatTable g_textureFormats;
TextureCache g_textureCache;

namespace {

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

void ReleaseTexture(gfx::Texture*& texture) {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
}

// The part of a path after its last "\\" or ":".
const char* FileNameOf(const char* name) {
    const char* start = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == ':') {
            start = p + 1;
        }
    }
    return start;
}

} // namespace

TextureEntry::~TextureEntry() {
    ReleaseTexture(texture);
    ReleaseTexture(companion);
}

TextureCache::TextureCache() {
    SetCompanionSuffix("-b.dds");
}

void TextureCache::SetCompanionSuffix(const char* suffix) {
    companionSuffix_ = suffix ? suffix : "";
}

void TextureCache::ChooseFormats(gfx::Device* device) {
    device_ = device;
    TextureFormatTable table;
    // Without a device or its caps, the table is replaced by one with every format unknown, so
    // choices made for an earlier device do not linger.
    if (device == nullptr || platform::Failed(device->GetDeviceCaps(&table.caps))) {
        g_textureFormats = table;
        return;
    }
    // The candidates stand in order of preference: the first one the device accepts wins.
    auto first = [device](std::initializer_list<Format> candidates, Format otherwise) {
        for (Format f : candidates) {
            if (xf::DeviceAcceptsTextureFormat(device, f, 0)) {
                return f;
            }
        }
        return otherwise;
    };
    table.opaque = first({gfx::FmtX8R8G8B8, gfx::FmtR5G6B5, gfx::FmtX1R5G5B5}, gfx::FmtUnknown);
    table.oneBitAlpha =
        first({gfx::FmtA1R5G5B5, gfx::FmtA4R4G4B4, gfx::FmtA8R8G8B8}, gfx::FmtUnknown);
    // From here on slots fall back on ones filled above, so the order of these assignments
    // matters. If A1R5G5B5 is the only alpha format accepted, oneBitAlpha takes it, and
    // fourBitAlpha, eightBitAlpha, dxt1, dxt3 and dxt5 inherit it.
    table.fourBitAlpha = first({gfx::FmtA4R4G4B4}, table.oneBitAlpha);
    table.eightBitAlpha = first({gfx::FmtA8R8G8B8}, table.fourBitAlpha);
    table.dxt1 = first({gfx::FmtDxt1}, table.oneBitAlpha);
    table.dxt2 = first({gfx::FmtDxt2}, gfx::FmtUnknown);
    table.dxt3 = first({gfx::FmtDxt3}, table.fourBitAlpha);
    table.dxt4 = first({gfx::FmtDxt4}, gfx::FmtUnknown);
    table.dxt5 = first({gfx::FmtDxt5}, table.eightBitAlpha);
    g_textureFormats = table;
}

TextureEntry* TextureCache::Get(ResourcePack* package, const char* name, uint32_t colorKey,
                                int mipLevels) {
    if (name == nullptr) {
        return nullptr;
    }
    const char* fileName = FileNameOf(name);
    // The folder plays no part in the lookup: once "a\sky.dds" is loaded, a request for
    // "b\sky.dds" gets that same entry.
    if (NamedNode* found = Find(fileName)) {
        return static_cast<TextureEntry*>(found);
    }
    if (package == nullptr) {
        return nullptr;
    }
    // 0 passes through unchanged, and LoadTexture then fills the lower levels as for any count
    // other than 1.
    const uint32_t levels = mipLevels == -1 ? 1u : static_cast<uint32_t>(mipLevels);
    const PackBlock* block = package->ReadEntry(name);
    gfx::Texture* texture = nullptr;
    if (block == nullptr ||
        platform::Failed(LoadTexture(block->data, static_cast<size_t>(block->size), nullptr,
                                     nullptr, nullptr, colorKey, levels, &texture))) {
        return nullptr;
    }
    // The entry is made only after its main texture has loaded, so a failure leaves nothing in the
    // list and the next request tries again.
    TextureEntry* entry = new TextureEntry();
    entry->texture = texture;
    if (!companionSuffix_.empty()) {
        const std::string companion = CompanionName(name);
        const PackBlock* bump = package->ReadEntry(companion.c_str());
        if (bump != nullptr) {
            // The result can be ignored because LoadTexture leaves a null pointer on failure,
            // which is how an entry without a companion looks. The colour key applies to the main
            // image only.
            LoadTexture(bump->data, static_cast<size_t>(bump->size), nullptr, nullptr, nullptr, 0,
                        levels, &entry->companion);
        }
    }
    entry->SetName(fileName);
    PushFront(entry);
    return entry;
}

std::string TextureCache::CompanionName(const char* name) const {
    // For example, "wall-d.dds" is cut to "wall-d", then to "wall", and gives "wall-b.dds". The
    // stem of "-d.dds" is just 2 characters long, so it stays and gives "-d-b.dds".
    std::string_view stem = PathWithoutExtensionRange(name ? name : "");
    if (stem.size() > 2 && stem.substr(stem.size() - 2) == "-d") {
        stem.remove_suffix(2);
    }
    return std::string(stem) + companionSuffix_;
}

platform::HResult TextureCache::LoadTexture(const void* bytes, size_t size, const uint32_t* width,
                                            const uint32_t* height,
                                            const platform::Rect* sourceRect, uint32_t colorKey,
                                            uint32_t mipLevels, gfx::Texture** texture) {
    if (texture == nullptr) {
        return platform::kInvalidArg;
    }
    *texture = nullptr;
    if (device_ == nullptr) {
        return platform::kFail;
    }
    xf::ImageInfo info;
    platform::HResult result = xf::ReadImageInfo(bytes, size, &info);
    if (platform::Failed(result)) {
        return result;
    }
    uint32_t w = info.width;
    uint32_t h = info.height;
    // Width and height count only as a pair: when either is null, the other is ignored too.
    if (width != nullptr && height != nullptr) {
        w = *width;
        h = *height;
    } else if (sourceRect != nullptr) {
        w = static_cast<uint32_t>(sourceRect->Width());
        h = static_cast<uint32_t>(sourceRect->Height());
    }
    const uint32_t askedWidth = w;
    const uint32_t askedHeight = h;
    FitTextureSize(w, h);
    const Format imageFormat = static_cast<Format>(info.format);
    const Format format = ChooseFormat(imageFormat, colorKey != 0);
    result = device_->CreateTexture(w, h, mipLevels, 0, format, gfx::PoolManaged, texture);
    if (platform::Failed(result)) {
        *texture = nullptr;
        return result;
    }
    const bool unchanged = w == askedWidth && h == askedHeight && format == imageFormat;
    // Fitting a 300x200 image to powers of two makes it 512x256, so its pixels must be resampled;
    // a change of format alone also takes this path, where dithering softens the loss of colour
    // bits.
    const uint32_t filter = unchanged ? xf::kFilterNone : (xf::kFilterBox | xf::kFilterDither);
    gfx::Surface* top = nullptr;
    result = (*texture)->GetSurfaceLevel(0, &top);
    if (platform::Succeeded(result)) {
        result = xf::LoadSurfaceFromFileInMemory(top, nullptr, bytes, size, sourceRect, filter,
                                                 colorKey, nullptr);
        // GetSurfaceLevel added a reference, which must go whether or not the load succeeded.
        top->Release();
    }
    if (platform::Succeeded(result) && mipLevels != 1) {
        result = xf::FilterTexture(*texture, 0, xf::kFilterBox | xf::kFilterDither);
    }
    // A texture that could not be filled is released and set to null, so the caller owns nothing
    // after a failure.
    if (platform::Failed(result)) {
        ReleaseTexture(*texture);
    }
    return result;
}

void TextureCache::ReleaseAll() {
    // g_textureFormats keeps its contents, but loads fail until ChooseFormats supplies a device
    // again.
    Clear();
    device_ = nullptr;
}

void TextureCache::FitTextureSize(uint32_t& width, uint32_t& height) {
    const gfx::Caps& caps = g_textureFormats.caps;
    // The steps build on each other: with both limits at 256, 300x100 becomes 512x128 by powers of
    // two, 256x128 by the limits and 256x256 when the device wants squares.
    if (caps.textureCaps & gfx::PtexCapsPow2) {
        width = xf::NextPowerOfTwo(width);
        height = xf::NextPowerOfTwo(height);
    }
    const uint32_t maxWidth = caps.maxTextureWidth != 0 ? caps.maxTextureWidth : 256u;
    const uint32_t maxHeight = caps.maxTextureHeight != 0 ? caps.maxTextureHeight : 256u;
    width = width > maxWidth ? maxWidth : width;
    height = height > maxHeight ? maxHeight : height;
    if (caps.textureCaps & gfx::PtexCapsSquareOnly) {
        width = height = (width > height ? width : height);
    }
}

Format TextureCache::ChooseFormat(Format format, bool wantsAlpha) {
    struct Slot {
        Format format;
        // A pointer to member rather than a copied format, so the static array follows each refill
        // of g_textureFormats.
        Format TextureFormatTable::*slot;
    };
    static const Slot kSlots[] = {
        {gfx::FmtA1R5G5B5, &TextureFormatTable::oneBitAlpha},
        {gfx::FmtA4R4G4B4, &TextureFormatTable::fourBitAlpha},
        {gfx::FmtA8R8G8B8, &TextureFormatTable::eightBitAlpha},
        {gfx::FmtDxt1, &TextureFormatTable::dxt1},
        {gfx::FmtDxt2, &TextureFormatTable::dxt2},
        {gfx::FmtDxt3, &TextureFormatTable::dxt3},
        {gfx::FmtDxt4, &TextureFormatTable::dxt4},
        {gfx::FmtDxt5, &TextureFormatTable::dxt5},
    };
    for (const Slot& s : kSlots) {
        if (s.format == format) {
            return g_textureFormats.*s.slot;
        }
    }
    // An X8R8G8B8 image with a colour key ends here and gets the one-bit slot, since keyed pixels
    // need alpha that is merely on or off.
    return wantsAlpha ? g_textureFormats.oneBitAlpha : g_textureFormats.opaque;
}
