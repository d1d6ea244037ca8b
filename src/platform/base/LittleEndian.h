#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// Little-endian reads of bytes in memory that never pass their end: once a read falls short,
// ok() stays false and every further read yields 0 (Bytes and CString null), so a reader of a
// binary format checks ok() once after reading a whole record. Does not own the bytes. Serves
// every binary format: images, DIB and region data, .x data and its packed blocks, effect
// files, WAV chunks, byte streams and package directories.
class ByteReader {
public:
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(data != nullptr ? size : 0) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    size_t remaining() const { return ok_ ? size_ - position_ : 0; }
    bool AtEnd() const { return position_ == size_; }
    // Marks the read as failed, as a short read would (for values a format refuses).
    void Fail() { ok_ = false; }

    uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
    uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // A 32-bit byte count followed by that many bytes of text.
    std::string String() {
        const uint32_t length = U32();
        const uint8_t* p = Bytes(length);
        return p != nullptr ? std::string(reinterpret_cast<const char*>(p), length) : std::string();
    }
    // A 32-bit count of items of at least minItemSize bytes each: refused (0, not ok) when the
    // bytes left cannot hold that many, so a corrupt count never sizes a huge allocation.
    uint32_t Count(size_t minItemSize) {
        const uint32_t count = U32();
        if (ok_ && static_cast<uint64_t>(count) * minItemSize > size_ - position_) {
            ok_ = false;
        }
        return ok_ ? count : 0;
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
    // Copies the next count bytes out; false (and not ok) when fewer remain.
    bool Bytes(void* out, size_t count) {
        const uint8_t* p = Bytes(count);
        if (p != nullptr && count > 0) {
            std::memcpy(out, p, count);
        }
        return p != nullptr;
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
    // Moves to an offset from the start; false (and not ok) past the end.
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

// Little-endian stores into a buffer the caller has sized.
inline void StoreLe16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A four-character code as binary formats store it: the first character in the low byte.
constexpr uint32_t MakeFourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

} // namespace platform
