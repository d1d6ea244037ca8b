#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/Counted.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A counted block of bytes handed out by the mesh library: adjacency, material records, remap
// tables. The bytes are zero when made and stay at one address for the buffer's life.
namespace platform::xfile {

class DataBuffer : public Counted {
public:
    void* GetBufferPointer() { return bytes_.data(); }
    const void* GetBufferPointer() const { return bytes_.data(); }
    size_t GetBufferSize() const { return bytes_.size(); }

private:
    friend HResult CreateBuffer(size_t size, DataBuffer** buffer);
    explicit DataBuffer(size_t size) : bytes_(size, 0) {}

    std::vector<uint8_t> bytes_;
};

// A new buffer of size bytes; kInvalidArg without an out pointer.
HResult CreateBuffer(size_t size, DataBuffer** buffer);

// A new buffer holding a copy of count values; null out pointer: nothing made, kOk.
HResult CreateBufferFrom(const uint32_t* values, size_t count, DataBuffer** buffer);

} // namespace platform::xfile
