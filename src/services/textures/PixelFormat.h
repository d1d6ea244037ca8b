#pragma once

#include "platform/gfx/Constants.h"

#include <cstdint>

// Bit counts of Direct3D surface formats, as the display settings and the screen images measure
// them. Formats the tables do not name give 0.
uint32_t FormatColorBits(platform::gfx::Format format);
uint32_t FormatAlphaBits(platform::gfx::Format format);
uint32_t FormatDepthBits(platform::gfx::Format format);
uint32_t FormatStencilBits(platform::gfx::Format format);
// Bytes per row of an image of the width: block-compressed formats count whole 4x4 blocks (at
// least one); others are the row's bits rounded up to bytes, then down to a multiple of 4.
uint32_t FormatRowPitch(platform::gfx::Format format, uint32_t width);
