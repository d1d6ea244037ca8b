#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/storage/NamedList.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ResourcePack;

// One image of the framework or the GUI: its main texture and, when the package holds one, its
// companion bump texture. Each holds one reference, null when absent; both are released with
// the entry. Named after the image's file name without folder.
class TextureEntry : public NamedNode {
public:
    TextureEntry() = default;
    ~TextureEntry() override;

    platform::gfx::Texture* texture = nullptr;
    platform::gfx::Texture* companion = nullptr;
};

// The formats the device takes for textures in its display format, filled by
// TextureCache::ChooseFormats; 0 (unknown) where the device takes none of the candidates.
struct TextureFormatTable {
    platform::gfx::Caps caps;
    platform::gfx::Format opaque = platform::gfx::FmtUnknown;
    platform::gfx::Format oneBitAlpha = platform::gfx::FmtUnknown;
    platform::gfx::Format fourBitAlpha = platform::gfx::FmtUnknown;
    platform::gfx::Format eightBitAlpha = platform::gfx::FmtUnknown;
    platform::gfx::Format dxt1 = platform::gfx::FmtUnknown;
    platform::gfx::Format dxt2 = platform::gfx::FmtUnknown;
    platform::gfx::Format dxt3 = platform::gfx::FmtUnknown;
    platform::gfx::Format dxt4 = platform::gfx::FmtUnknown;
    platform::gfx::Format dxt5 = platform::gfx::FmtUnknown;
};

extern TextureFormatTable g_textureFormats;

// The framework's and the GUI's named texture cache: entries newest first, each loaded once
// from a package and kept until ReleaseAll. It chooses texture formats from what the device
// takes and fits sizes to the device's limits. Textures are made on the device given to the
// last ChooseFormats, in the managed pool.
class TextureCache : public NamedList {
public:
    TextureCache();

    // Text appended to make a companion's name ("-b.dds" from construction); empty loads no
    // companions.
    void SetCompanionSuffix(const char* suffix);
    const std::string& CompanionSuffix() const { return companionSuffix_; }

    // Reads the device's caps and fills g_textureFormats; keeps the device for later loads.
    void ChooseFormats(platform::gfx::Device* device);

    // The entry of the image's file name (the part after the last "\\" or ":"), made on the
    // first request from the package entry name with the colour key (0: none) and mip levels
    // (-1: the default, 1); later requests return it and ignore the other arguments. Null when
    // the main texture cannot be loaded; a missing companion leaves it null.
    TextureEntry* Get(ResourcePack* package, const char* name, uint32_t colorKey, int mipLevels);

    // The companion's entry name: the name without extension, less a final "-d" when longer
    // than 2 characters, plus the companion suffix.
    std::string CompanionName(const char* name) const;

    // Makes a texture from image file bytes: size = the one given, else the source rectangle's,
    // else the image's; fitted to the device; format by ChooseFormat. Level 0 is loaded without
    // filtering when nothing changes, else box-filtered; mip levels other than 1 are filled from
    // level 0. On success *texture holds one reference.
    platform::HResult LoadTexture(const void* bytes, size_t size, const uint32_t* width,
                                  const uint32_t* height, const platform::Rect* sourceRect,
                                  uint32_t colorKey, uint32_t mipLevels,
                                  platform::gfx::Texture** texture);

    // Destroys every entry and forgets the device.
    void ReleaseAll();

    // A size fitted to g_textureFormats' caps: powers of two when the device needs them, at
    // most its maximum (256 when it reports 0), square when it needs that.
    static void FitTextureSize(uint32_t& width, uint32_t& height);
    // The format table's slot for an image format; wantsAlpha (a colour key is given) picks the
    // one-bit alpha slot for formats without a slot of their own.
    static platform::gfx::Format ChooseFormat(platform::gfx::Format format, bool wantsAlpha);

private:
    std::string companionSuffix_;
    platform::gfx::Device* device_ = nullptr;
};

extern TextureCache g_textureCache;
