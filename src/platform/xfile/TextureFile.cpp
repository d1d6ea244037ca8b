/*
 * Turns image files in memory or on disk into textures, and loads pixels into existing surfaces.
 * Creating a texture decodes the image, settles size, level count and format against the device's
 * limits, fills the levels the image supplies and leaves the rest to FilterTexture. Each write to
 * a surface ends in LoadSurfaceFromMemory, which locks the surface and hands the conversion to
 * LoadPixels. Interfaces obtained along the way are released on success and failure alike, and a
 * texture reaches the caller only when all of its levels are filled.
 */
#include "platform/xfile/TextureFile.h"

#include "platform/xfile/FileBytes.h"

#include <cstring>
#include <vector>

namespace platform::xfile {

namespace {

// Files larger than this are not images the program uses.
constexpr size_t kMaxFileBytes = size_t{256} * 1024 * 1024;

// Block formats all count as having alpha, DXT1 included, since its blocks can hold transparent
// pixels. A format without a known layout counts as opaque.
bool HasAlpha(gfx::Format format) {
    if (gfx::IsBlockCompressed(format)) {
        return true;
    }
    const gfx::PixelLayout* layout = gfx::FindPixelLayout(format);
    return layout != nullptr && layout->alphaBits != 0;
}

} // namespace

bool DeviceAcceptsTextureFormat(gfx::Device* device, gfx::Format format, uint32_t usage) {
    if (device == nullptr) {
        return false;
    }
    gfx::Direct3D* direct3d = nullptr;
    if (Failed(device->GetDirect3D(&direct3d)) || direct3d == nullptr) {
        return false;
    }
    uint32_t adapter = 0;
    gfx::DeviceType type = gfx::DevTypeHal;
    uint32_t behavior = 0;
    gfx::DisplayMode mode;
    // The order matters: each call fills values the next ones use, and the chain stops at the
    // first failure, so CheckDeviceFormat never sees an unset display mode. The result is kept in
    // a variable so that the interface is released on both outcomes.
    bool accepted = Succeeded(device->GetCreationParameters(&adapter, &type, &behavior)) &&
                    Succeeded(device->GetDisplayMode(0, &mode)) &&
                    Succeeded(direct3d->CheckDeviceFormat(adapter, type, mode.format, usage,
                                                          gfx::RTypeTexture, format));
    direct3d->Release();
    return accepted;
}

namespace {

// The texture format for an image: the wanted one when the device takes it, else the nearest
// one it takes (keeping alpha when the image or a colour key needs it); unknown when none.
gfx::Format ChooseTextureFormat(gfx::Device* device, gfx::Format wanted, bool needAlpha,
                                uint32_t usage) {
    if (DeviceAcceptsTextureFormat(device, wanted, usage)) {
        return wanted;
    }
    // Both lists run from most to least preferred. A8R8G8B8 closes the opaque list as a last
    // resort, because an opaque image loses nothing in it.
    static const gfx::Format kWithAlpha[] = {gfx::FmtA8R8G8B8, gfx::FmtA4R4G4B4, gfx::FmtA1R5G5B5};
    static const gfx::Format kOpaque[] = {gfx::FmtX8R8G8B8, gfx::FmtR5G6B5, gfx::FmtX1R5G5B5,
                                          gfx::FmtA8R8G8B8};
    if (needAlpha) {
        for (gfx::Format f : kWithAlpha) {
            if (DeviceAcceptsTextureFormat(device, f, usage)) {
                return f;
            }
        }
    }
    // Also reached when alpha is needed but no alpha format was accepted, so the image then loads
    // without its alpha rather than failing.
    for (gfx::Format f : kOpaque) {
        if (DeviceAcceptsTextureFormat(device, f, usage)) {
            return f;
        }
    }
    return gfx::FmtUnknown;
}

// Fits a size to the device's texture limits.
void FitToDevice(const gfx::Caps& caps, uint32_t& width, uint32_t& height) {
    // The steps build on each other. An image of 300 by 100 on a device with a limit of 256 that
    // wants square powers of two becomes 512 by 128, then 256 by 128, then 256 by 256. A limit of
    // 0 is taken as no limit.
    if (caps.textureCaps & gfx::PtexCapsPow2) {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    if (caps.maxTextureWidth != 0 && width > caps.maxTextureWidth) {
        width = caps.maxTextureWidth;
    }
    if (caps.maxTextureHeight != 0 && height > caps.maxTextureHeight) {
        height = caps.maxTextureHeight;
    }
    if (caps.textureCaps & gfx::PtexCapsSquareOnly) {
        width = height = (width > height ? width : height);
    }
}

// The view points into the image's own bytes, so the image must outlive it.
PixelView LevelView(const Image& image, uint32_t level) {
    const ImageLevel& l = image.levels[level];
    return {image.pixelFormat, l.width, l.height, l.pitch, l.bytes.data()};
}

// Loads a view into one level of a texture.
HResult LoadLevel(gfx::Texture* texture, uint32_t level, const PixelView& source, uint32_t filter,
                  uint32_t colorKey) {
    gfx::Surface* surface = nullptr;
    HResult result = texture->GetSurfaceLevel(level, &surface);
    if (Failed(result)) {
        return result;
    }
    const Rect sourceRect{0, 0, static_cast<int32_t>(source.width),
                          static_cast<int32_t>(source.height)};
    // The null destination rectangle means the whole level, so a source of another size is scaled
    // to fit it by the filter.
    result =
        LoadSurfaceFromMemory(surface, nullptr, source.bits, source.format,
                              static_cast<uint32_t>(source.pitch), &sourceRect, filter, colorKey);
    surface->Release();
    return result;
}

} // namespace

// A value that is already a power of two is returned unchanged, 5 gives 8, and 0 gives 1. The stop
// at 2^31 is needed because one more shift would make the result 0 and the loop would never end.
uint32_t NextPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value && result < (1u << 31)) {
        result <<= 1;
    }
    return result;
}

// Counts halvings of the longer side down to 1: 256 by 64 gives 9 levels. Odd sides round down, so
// 5 goes to 2 and then 1, which makes 3.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t side = width > height ? width : height; side > 1; side >>= 1) {
        ++levels;
    }
    return levels;
}

HResult CreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data, size_t size,
                                        const TextureFileOptions& options, ImageInfo* info,
                                        gfx::Texture** texture) {
    if (texture == nullptr) {
        return kInvalidArg;
    }
    *texture = nullptr;
    if (device == nullptr) {
        return kInvalidArg;
    }
    Image image;
    HResult result = DecodeImage(data, size, &image);
    if (Failed(result)) {
        return result;
    }
    const ImageInfo& file = image.info;

    // For a file side of 300, 0 or kDefault gives 512, kDefaultNonPow2 or kFromFile gives 300, and
    // an explicit 200 stays 200. The device's limits are applied afterwards and may still change
    // the result.
    auto side = [](uint32_t asked, uint32_t fileSide) {
        if (asked == 0 || asked == kDefault) {
            return NextPowerOfTwo(fileSide);
        }
        return asked == kDefaultNonPow2 || asked == kFromFile ? fileSide : asked;
    };
    uint32_t width = side(options.width, file.width);
    uint32_t height = side(options.height, file.height);
    gfx::Caps caps;
    result = device->GetDeviceCaps(&caps);
    if (Failed(result)) {
        return result;
    }
    FitToDevice(caps, width, height);

    // The full chain is counted from the fitted size, not the file's, so a texture shrunk to the
    // device's limit also gets fewer levels.
    const uint32_t full = FullMipCount(width, height);
    uint32_t levels = options.mipLevels;
    if (levels == 0 || levels == kDefault) {
        levels = full;
    } else if (levels == kFromFile) {
        levels = file.mipLevels;
    }
    levels = levels > full ? full : levels;

    gfx::Format wanted = options.format;
    const bool takeFileFormat =
        wanted == gfx::FmtUnknown || wanted == kDefault || wanted == kFromFile;
    if (takeFileFormat) {
        // The decoded pixels' format: palette images are already 32-bit; 24-bit images become
        // 32-bit textures.
        wanted = image.pixelFormat == gfx::FmtR8G8B8 ? gfx::FmtX8R8G8B8 : image.pixelFormat;
        // Key pixels become transparent black, which an opaque format could not show. A format the
        // caller named is not switched here.
        if (options.colorKey != 0 && !HasAlpha(wanted)) {
            wanted = gfx::FmtA8R8G8B8;
        }
    }
    const gfx::Format format = ChooseTextureFormat(
        device, wanted, HasAlpha(wanted) || options.colorKey != 0, options.usage);
    if (format == gfx::FmtUnknown) {
        return kInvalidData;
    }

    gfx::Texture* made = nullptr;
    result =
        device->CreateTexture(width, height, levels, options.usage, format, options.pool, &made);
    // A call that reports success but delivers no texture is treated as a failure too.
    if (Failed(result) || made == nullptr) {
        return Failed(result) ? result : kFail;
    }
    // Levels the file carries at the texture's own sizes are taken as they are; the rest are
    // filtered from the level above.
    const bool sameSize = width == file.width && height == file.height;
    // A 256 by 256 file with 4 levels, loaded into a 9-level texture of that size, fills levels 0
    // to 3, and levels 4 to 8 are filtered from level 3. After a resize only the file's top level
    // is used, scaled into level 0.
    const uint32_t fromFile =
        sameSize
            ? (levels < image.levels.size() ? levels : static_cast<uint32_t>(image.levels.size()))
            : 1u;
    for (uint32_t level = 0; level < fromFile && Succeeded(result); ++level) {
        result = LoadLevel(made, level, LevelView(image, level), options.filter, options.colorKey);
    }
    if (Succeeded(result) && fromFile < levels) {
        result = FilterTexture(made, fromFile - 1, options.mipFilter);
    }
    if (Failed(result)) {
        made->Release();
        return result;
    }
    // Reported only on success, and it describes the file, so its size and format can differ from
    // those of the texture.
    if (info != nullptr) {
        *info = file;
    }
    *texture = made;
    return kOk;
}

HResult CreateTextureFromFileInMemory(gfx::Device* device, const void* data, size_t size,
                                      gfx::Texture** texture) {
    return CreateTextureFromFileInMemoryEx(device, data, size, TextureFileOptions{}, nullptr,
                                           texture);
}

// The output is cleared before the path is tested, so every failure leaves a null texture. A file
// that cannot be read, or that ReadFileBytes turns down at the size limit, gives kFail and not
// kInvalidArg.
HResult CreateTextureFromFile(gfx::Device* device, const char* path, gfx::Texture** texture) {
    if (texture != nullptr) {
        *texture = nullptr;
    }
    if (path == nullptr || texture == nullptr) {
        return kInvalidArg;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, kMaxFileBytes, bytes)) {
        return kFail;
    }
    return CreateTextureFromFileInMemory(device, bytes.data(), bytes.size(), texture);
}

HResult LoadSurfaceFromMemory(gfx::Surface* surface, const Rect* destRect, const void* source,
                              gfx::Format sourceFormat, uint32_t sourcePitch,
                              const Rect* sourceRect, uint32_t filter, uint32_t colorKey) {
    // Right and bottom must be positive because they are cast to unsigned sizes below. Negative
    // left or top values are caught later by LoadPixels.
    if (surface == nullptr || source == nullptr || sourceRect == nullptr ||
        sourceRect->right <= 0 || sourceRect->bottom <= 0) {
        return kInvalidArg;
    }
    gfx::SurfaceDesc desc;
    HResult result = surface->GetDesc(&desc);
    if (Failed(result)) {
        return result;
    }
    gfx::LockedRect locked;
    // The whole surface is locked even for a partial update, since LoadPixels expects bits to
    // point at the surface's first pixel and applies destRect itself.
    result = surface->LockRect(&locked, nullptr, 0);
    if (Failed(result)) {
        return result;
    }
    const MutablePixelView dest{desc.format, desc.width, desc.height,
                                static_cast<size_t>(locked.pitch),
                                static_cast<uint8_t*>(locked.bits)};
    // The caller gives no size for the source, so the rectangle's far corner stands in for it: {8,
    // 8, 24, 16} is seen as an image of 24 by 16. The source pointer must therefore address the
    // image's first row, not the rectangle's corner.
    const PixelView from{sourceFormat, static_cast<uint32_t>(sourceRect->right),
                         static_cast<uint32_t>(sourceRect->bottom), sourcePitch,
                         static_cast<const uint8_t*>(source)};
    result = LoadPixels(dest, destRect, from, sourceRect, filter, colorKey);
    // Runs before the result is returned, so a failed load does not leave the surface locked.
    surface->UnlockRect();
    return result;
}

HResult LoadSurfaceFromFileInMemory(gfx::Surface* surface, const Rect* destRect, const void* data,
                                    size_t size, const Rect* sourceRect, uint32_t filter,
                                    uint32_t colorKey, ImageInfo* info) {
    Image image;
    const HResult result = DecodeImage(data, size, &image);
    if (Failed(result)) {
        return result;
    }
    const ImageLevel& top = image.levels[0];
    const Rect whole{0, 0, static_cast<int32_t>(top.width), static_cast<int32_t>(top.height)};
    const Rect& from = sourceRect ? *sourceRect : whole;
    // The bounds are tested here because LoadSurfaceFromMemory takes the image size from the
    // rectangle itself and would accept one that reaches past the decoded pixels.
    if (from.left < 0 || from.top < 0 || from.right > whole.right || from.bottom > whole.bottom) {
        return kInvalidArg;
    }
    // Filled in before the pixels are loaded, so the caller has it even when the load then fails.
    if (info != nullptr) {
        *info = image.info;
    }
    return LoadSurfaceFromMemory(surface, destRect, top.bytes.data(), image.pixelFormat,
                                 static_cast<uint32_t>(top.pitch), &from, filter, colorKey);
}

// Fills each level below sourceLevel from the one just above it, in ascending order, because each
// pass reads what the pass before wrote. When sourceLevel is the last level there is nothing to do
// and the call succeeds.
HResult FilterTexture(gfx::Texture* texture, uint32_t sourceLevel, uint32_t filter) {
    if (texture == nullptr || sourceLevel >= texture->GetLevelCount()) {
        return kInvalidArg;
    }
    if (filter == kDefault) {
        filter = kFilterBox;
    }
    const uint32_t count = texture->GetLevelCount();
    for (uint32_t level = sourceLevel + 1; level < count; ++level) {
        // The level above is copied out first, so only one level is locked at a time.
        gfx::SurfaceDesc desc;
        gfx::LockedRect locked;
        HResult result = texture->GetLevelDesc(level - 1, &desc);
        if (Succeeded(result)) {
            result = texture->LockRect(level - 1, &locked, nullptr, gfx::LockReadOnly);
        }
        if (Failed(result)) {
            return result;
        }
        const gfx::Format format = desc.format;
        const size_t rows = gfx::RowCount(format, desc.height);
        // Sized by the locked pitch, padding included, so one memcpy takes the level and the same
        // pitch still describes the copy. For block formats the rows are block lines: a level 16
        // high has 4.
        std::vector<uint8_t> above(static_cast<size_t>(locked.pitch) * rows);
        std::memcpy(above.data(), locked.bits, above.size());
        texture->UnlockRect(level - 1);
        const PixelView view{format, desc.width, desc.height, static_cast<size_t>(locked.pitch),
                             above.data()};
        // The key is 0 because keying belongs to loading the source image; these levels average
        // pixels that were already keyed.
        result = LoadLevel(texture, level, view, filter, 0);
        if (Failed(result)) {
            return result;
        }
    }
    return kOk;
}

} // namespace platform::xfile
