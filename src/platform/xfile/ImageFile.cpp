/*
 * Picks the reader for an image held in memory from its first bytes, and holds the helpers the
 * readers share. ReadImageInfo passes no image, so just the header record comes back, while
 * DecodeImage also collects the pixel levels. Both work on a local result first, so a failing
 * reader leaves no half-filled output.
 */
#include "platform/xfile/ImageFile.h"

#include "platform/xfile/ImageReaders.h"

#include <utility>

namespace platform::xfile {

namespace detail {

ImageLevel MakeLevel(gfx::Format format, uint32_t width, uint32_t height) {
    ImageLevel level;
    level.width = width;
    level.height = height;
    level.pitch = gfx::TightRowBytes(format, width);
    level.bytes.assign(level.pitch * gfx::RowCount(format, height), 0);
    return level;
}

ImageInfo MakeInfo(uint32_t width, uint32_t height, uint32_t mipLevels, gfx::Format format,
                   ImageFileFormat fileFormat) {
    ImageInfo info;
    info.width = width;
    info.height = height;
    info.mipLevels = mipLevels;
    info.format = format;
    info.fileFormat = fileFormat;
    return info;
}

void SetSingleLevel(Image* image, gfx::Format pixelFormat, ImageLevel level) {
    image->pixelFormat = pixelFormat;
    image->levels.clear();
    image->levels.push_back(std::move(level));
}

} // namespace detail

namespace {

// The signature tests check size first so that they stay within the data. ReadDds relies on this
// choice and does not test the signature again.
HResult Read(const void* data, size_t size, ImageInfo* info, Image* image) {
    if (data == nullptr || size == 0 || info == nullptr) {
        return kInvalidArg;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) {
        return detail::ReadDds(bytes, size, info, image);
    }
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return detail::ReadBmp(bytes, size, info, image);
    }
    // TGA files carry no signature; the header checks decide.
    return detail::ReadTga(bytes, size, info, image);
}

} // namespace

HResult ReadImageInfo(const void* data, size_t size, ImageInfo* info) {
    ImageInfo found;
    // A null info is passed on as null, so Read answers kInvalidArg before anything is stored
    // through it.
    const HResult result = Read(data, size, info ? &found : nullptr, nullptr);
    if (Succeeded(result)) {
        *info = found;
    }
    return result;
}

HResult DecodeImage(const void* data, size_t size, Image* image) {
    if (image == nullptr) {
        return kInvalidArg;
    }
    // On failure the caller's image is replaced by an empty one, dropping earlier contents.
    Image decoded;
    const HResult result = Read(data, size, &decoded.info, &decoded);
    *image = Succeeded(result) ? std::move(decoded) : Image{};
    return result;
}

} // namespace platform::xfile
