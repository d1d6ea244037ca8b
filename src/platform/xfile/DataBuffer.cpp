/*
 * Makes the counted byte buffers, either zeroed or filled with a copy of 32-bit values; the caller
 * receives the one reference.
 */
#include "platform/xfile/DataBuffer.h"

#include <cstring>

namespace platform::xfile {

HResult CreateBuffer(size_t size, DataBuffer** buffer) {
    if (buffer == nullptr) {
        return kInvalidArg;
    }
    *buffer = new DataBuffer(size);
    return kOk;
}

HResult CreateBufferFrom(const uint32_t* values, size_t count, DataBuffer** buffer) {
    if (buffer == nullptr) {
        return kOk;
    }
    const HResult made = CreateBuffer(count * sizeof(uint32_t), buffer);
    // With a count of 0 nothing is copied, so values is not read.
    if (Succeeded(made) && count > 0) {
        std::memcpy((*buffer)->GetBufferPointer(), values, count * sizeof(uint32_t));
    }
    return made;
}

} // namespace platform::xfile
