#pragma once

// Internal to the image decoders: bounded byte reading and the per-format readers.

#include "platform/xfile/ImageFile.h"

#include <cstring>

namespace platform::xfile::detail {

// Little-endian reads that never pass the end; once a read falls short, ok stays false and
// every further read yields 0.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    size_t remaining() const { return ok_ ? size_ - position_ : 0; }

    uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
    uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }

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

// Each reader fills info from the header; with image given it decodes the pixels too.
// They return kOk or kInvalidData.
HResult ReadBmp(const uint8_t* data, size_t size, ImageInfo* info, Image* image);
HResult ReadTga(const uint8_t* data, size_t size, ImageInfo* info, Image* image);
HResult ReadDds(const uint8_t* data, size_t size, ImageInfo* info, Image* image);

// A level of the given size and format with zeroed, tightly packed rows.
ImageLevel MakeLevel(FormatNumber format, uint32_t width, uint32_t height);

// The header record every reader fills.
ImageInfo MakeInfo(uint32_t width, uint32_t height, uint32_t mipLevels, FormatNumber format,
                   ImageFileFormat fileFormat);
// Makes level the image's only level, of the given pixel format.
void SetSingleLevel(Image* image, FormatNumber pixelFormat, ImageLevel level);

inline void StoreArgb(uint8_t* p, uint32_t argb) {
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

} // namespace platform::xfile::detail
