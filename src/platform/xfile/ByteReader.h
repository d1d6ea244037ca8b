#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::xfile {

// Little-endian reads over bytes in memory that never pass the end: once a read falls short,
// ok() stays false and every further read yields 0 (Bytes and CString null). Serves the binary
// formats: image files, locked .x data and the blocks packed inside it.
class ByteReader {
public:
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data != nullptr ? size : 0) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    size_t remaining() const { return ok_ ? size_ - position_ : 0; }

    uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
    uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // Pointer to the next count bytes, or null (and not ok) when fewer remain.
    const uint8_t* Bytes(size_t count) {
        if (!ok_ || count > size_ - position_) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* p = data_ + position_;
        position_ += count;
        return p;
    }
    // NUL-terminated text at the cursor; the cursor moves past its NUL. Null (and not ok)
    // when no NUL comes before the end.
    const char* CString() {
        if (!ok_) {
            return nullptr;
        }
        const void* nul = std::memchr(data_ + position_, 0, size_ - position_);
        if (nul == nullptr) {
            ok_ = false;
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(data_ + position_);
        position_ = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data_) + 1;
        return text;
    }
    bool Seek(size_t offset) {
        if (!ok_ || offset > size_) {
            ok_ = false;
            return false;
        }
        position_ = offset;
        return true;
    }

private:
    uint64_t Take(size_t count) {
        const uint8_t* p = Bytes(count);
        uint64_t value = 0;
        for (size_t i = 0; p && i < count; ++i) {
            value |= static_cast<uint64_t>(p[i]) << (8 * i);
        }
        return value;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    bool ok_ = true;
};

} // namespace platform::xfile
