#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/PixelFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::xfile {

// Image file kinds by their well-known numbers.
enum class ImageFileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

// Resource kind of an image: always a plain 2D texture here.
constexpr uint32_t kResourceTypeTexture = 3;

// Failure of an image that is not a valid BMP, TGA or DDS file (well-known value).
constexpr HResult kInvalidData = static_cast<HResult>(0x88760B59u);

// Largest width or height a file may declare.
constexpr uint32_t kMaxImageSide = 16384;

// What a file says about itself. format is the file's own pixel format (P8 for palette
// images, R8G8B8 for 24-bit images), which may differ from the decoded pixel format.
struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    gfx::Format format = gfx::FmtUnknown;
    uint32_t resourceType = kResourceTypeTexture;
    ImageFileFormat fileFormat = ImageFileFormat::Bmp;
};

// One level of decoded pixels: rows top-down, tightly packed (pitch = TightRowBytes), block
// lines for block formats.
struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t pitch = 0;
    std::vector<uint8_t> bytes;
};

// A decoded file: palette images are expanded to A8R8G8B8 or X8R8G8B8; every other format is
// kept as the file holds it. DDS files may carry several levels, each half the last.
struct Image {
    ImageInfo info;
    gfx::Format pixelFormat = gfx::FmtUnknown;
    std::vector<ImageLevel> levels;
};

// Reads the header of a BMP, TGA or DDS file held in memory. kInvalidData when the bytes are
// not such a file or declare impossible sizes or types; kInvalidArg without data.
HResult ReadImageInfo(const void* data, size_t size, ImageInfo* info);

// Decodes the whole file. Truncated or corrupt files give kInvalidData and leave image empty.
HResult DecodeImage(const void* data, size_t size, Image* image);

} // namespace platform::xfile
