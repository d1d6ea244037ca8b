#pragma once

#include "platform/gfx/PixelFormats.h"

#include <cstdint>

namespace platform::xfile {

// One 4x4 block of DXT1 to DXT5 data. Pixels are A8R8G8B8, row by row (index 4 * y + x).
// DXT2 and DXT4 decode like DXT3 and DXT5 (their colours stay premultiplied).
void DecodeBlock(gfx::Format format, const uint8_t* block, uint32_t pixels[16]);

// Encodes 16 pixels into one block of the format (8 or 16 bytes). DXT1 uses its
// three-colour mode with a transparent index when any pixel's alpha is below 128.
void EncodeBlock(gfx::Format format, const uint32_t pixels[16], uint8_t* block);

} // namespace platform::xfile
