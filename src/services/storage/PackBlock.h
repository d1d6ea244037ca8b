#pragma once

#include <cstdint>
#include <memory>

// A block of bytes read from a stream or a package. The buffer always holds size + 1 bytes, the
// last one a NUL, so text entries can be used as C strings. The block owns its buffer.
struct PackBlock {
    int32_t size = 0;
    uint8_t* data = nullptr;

    PackBlock() = default;
    ~PackBlock() { delete[] data; }
    PackBlock(const PackBlock&) = delete;
    PackBlock& operator=(const PackBlock&) = delete;

    const char* Text() const { return reinterpret_cast<const char*>(data); }

    // A block of size bytes (zero-filled, NUL after them), or null when size is negative or the
    // buffer cannot be had.
    static std::unique_ptr<PackBlock> Allocate(int64_t size);
};

using PackBlockPtr = std::unique_ptr<PackBlock>;
