#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/ImageFile.h"
#include "platform/xfile/PixelLoad.h"

#include <cstddef>
#include <cstdint>

// Textures and surfaces filled from BMP, TGA and DDS files and from pixels in memory, with the
// defaults of the classic texture utility library. Paths are in Windows form.
namespace platform::xfile {

// The full set of choices of a texture made from a file. kDefault (or 0) for width and height
// rounds the image's size up to powers of two; kDefaultNonPow2 and kFromFile keep it. kDefault
// (or 0) mip levels is the full chain, kFromFile the file's own count. gfx::FmtUnknown or
// kDefault takes the file's format, or the nearest one the device accepts (a format with alpha
// when a colour key is given). The size is then fitted to the device's texture limits (powers of
// two, maximum size, square only).
struct TextureFileOptions {
    uint32_t width = kDefault;
    uint32_t height = kDefault;
    uint32_t mipLevels = kDefault;
    uint32_t usage = 0;
    gfx::Format format = gfx::FmtUnknown;
    gfx::Pool pool = gfx::PoolManaged;
    uint32_t filter = kDefault;    // Level 0; the default is the triangle filter.
    uint32_t mipFilter = kDefault; // Lower levels; the default is the box filter.
    uint32_t colorKey = 0;
};

// Creates a texture from image file bytes. On success *texture holds one reference the caller
// releases, and info (when given) describes the file. kInvalidData for a file that is not a
// valid image, or the device's error when the texture cannot be made; *texture is then null.
HResult CreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data, size_t size,
                                        const TextureFileOptions& options, ImageInfo* info,
                                        gfx::Texture** texture);

// The same with every default: powers of two, full mip chain, managed pool, no colour key.
HResult CreateTextureFromFileInMemory(gfx::Device* device, const void* data, size_t size,
                                      gfx::Texture** texture);

// Reads the file at a Windows-form path and creates the texture from its bytes; kFail when the
// file cannot be read.
HResult CreateTextureFromFile(gfx::Device* device, const char* path, gfx::Texture** texture);

// Loads the source rectangle (required: it gives the source's extent) of pixels in memory into
// a surface rectangle (null: the whole surface); see LoadPixels for the filter and the colour
// key. The surface must be lockable.
HResult LoadSurfaceFromMemory(gfx::Surface* surface, const Rect* destRect, const void* source,
                              gfx::Format sourceFormat, uint32_t sourcePitch,
                              const Rect* sourceRect, uint32_t filter, uint32_t colorKey);

// Loads an image file's first level (source rectangle, null: all of it) into a surface
// rectangle. kInvalidData for a file that is not a valid image.
HResult LoadSurfaceFromFileInMemory(gfx::Surface* surface, const Rect* destRect, const void* data,
                                    size_t size, const Rect* sourceRect, uint32_t filter,
                                    uint32_t colorKey, ImageInfo* info);

// Fills every level below sourceLevel from the level above it with the filter (kDefault: box).
HResult FilterTexture(gfx::Texture* texture, uint32_t sourceLevel, uint32_t filter);

// Whether the device takes the format for a texture of that usage in its current display
// format, on the adapter and device type it was created for.
bool DeviceAcceptsTextureFormat(gfx::Device* device, gfx::Format format, uint32_t usage);

// The smallest power of two not below the value (1 for 0).
uint32_t NextPowerOfTwo(uint32_t value);

// Number of levels of a full mip chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

} // namespace platform::xfile
