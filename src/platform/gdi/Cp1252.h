#pragma once

#include <cstdint>

namespace platform {

// The Unicode code point of a byte of 8-bit text in the Windows-1252 code page. The five bytes
// the page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control point of the same
// number, as Windows converts them.
uint32_t Cp1252ToUnicode(uint8_t byte);

} // namespace platform
