#pragma once

// Internal to the image decoders: bounded byte reading and the per-format readers.

#include "platform/base/LittleEndian.h"
#include "platform/xfile/ImageFile.h"

#include <cstring>

namespace platform::xfile::detail {

// Each reader fills info from the header; with image given it decodes the pixels too.
// They return kOk or kInvalidData.
HResult ReadBmp(const uint8_t* data, size_t size, ImageInfo* info, Image* image);
HResult ReadTga(const uint8_t* data, size_t size, ImageInfo* info, Image* image);
HResult ReadDds(const uint8_t* data, size_t size, ImageInfo* info, Image* image);

// A level of the given size and format with zeroed, tightly packed rows.
ImageLevel MakeLevel(gfx::Format format, uint32_t width, uint32_t height);

// The header record every reader fills.
ImageInfo MakeInfo(uint32_t width, uint32_t height, uint32_t mipLevels, gfx::Format format,
                   ImageFileFormat fileFormat);
// Makes level the image's only level, of the given pixel format.
void SetSingleLevel(Image* image, gfx::Format pixelFormat, ImageLevel level);

inline void StoreArgb(uint8_t* p, uint32_t argb) {
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

} // namespace platform::xfile::detail
