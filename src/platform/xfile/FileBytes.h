#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::xfile {

// Reads a whole file at a Windows-form path. False (bytes empty) when it cannot be opened or
// read, is empty, or is larger than maxBytes.
bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes);

} // namespace platform::xfile
