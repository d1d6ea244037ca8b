/*
 * Moves bytes through one object that stands over either a file descriptor or a borrowed block in
 * memory, and parses records on top of it: length-prefixed blocks, deflated blocks and TGA images.
 * Open or CreateFile sets mode_, which then steers the basic calls to the system or to base_,
 * size_ and cursor_. The record readers are built from Read, Seek and Remaining, so they work over
 * both sources. They advance the position as they parse and do not put it back on failure.
 */
#include "services/storage/ByteStream.h"

#include "platform/base/LittleEndian.h"
#include "platform/files/Files.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>
#include <zlib.h>

namespace {

// Raw deflate never expands data by more than this factor (plus a little), so a stored block
// that claims more is corrupt; refusing it early avoids huge allocations for broken files.
constexpr int64_t kMaxInflateRatio = 1032;
// For 10 stored bytes the largest accepted size is 10 x 1032 + 64 = 10384.
constexpr int64_t kInflateSlack = 64;

} // namespace

// Allocates one zeroed byte beyond size, so the contents are followed by a 0 that size does not
// count. Size 0 is valid and still gets a data pointer; INT32_MAX is refused, which keeps size + 1
// within 32 bits too.
PackBlockPtr PackBlock::Allocate(int64_t size) {
    if (size < 0 || size >= INT32_MAX) {
        return nullptr;
    }
    PackBlockPtr block(new (std::nothrow) PackBlock);
    if (!block) {
        return nullptr;
    }
    block->data = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]();
    if (block->data == nullptr) {
        return nullptr;
    }
    block->size = static_cast<int32_t>(size);
    return block;
}

// Equal sizes mean the bytes were stored as they are and get copied; different sizes mean raw
// deflate. A zero flag gives null, just as corrupt input does, so the caller cannot tell the two
// apart.
PackBlockPtr UnpackStoredBlock(uint8_t presentFlag, int32_t size, int32_t storedSize,
                               const uint8_t* bytes) {
    if (presentFlag == 0 || size < 0 || storedSize < 0 || (bytes == nullptr && storedSize > 0)) {
        return nullptr;
    }
    if (size != storedSize && size > storedSize * kMaxInflateRatio + kInflateSlack) {
        return nullptr;
    }
    PackBlockPtr block = PackBlock::Allocate(size);
    if (!block) {
        return nullptr;
    }
    if (size == storedSize) {
        if (size > 0) {
            std::memcpy(block->data, bytes, static_cast<size_t>(size));
        }
        return block;
    }
    z_stream stream{};
    // Negative window bits select raw deflate, with no zlib header or checksum around the data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return nullptr;
    }
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(storedSize);
    stream.next_out = block->data;
    stream.avail_out = static_cast<uInt>(size);
    // One call has to finish the job, as all input and the whole output space are given at once.
    // The total is checked as well, because a stream that ends early would leave the tail of the
    // block as zeros.
    const int result = inflate(&stream, Z_FINISH);
    const bool complete = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(size);
    inflateEnd(&stream);
    if (!complete) {
        return nullptr;
    }
    block->data[size] = 0;
    return block;
}

ByteStream::ByteStream() = default;

ByteStream::~ByteStream() {
    Close();
}

// Closes the current source before looking at the arguments, so a failed open leaves the stream
// closed. In memory mode just the pointer and size are taken: the block must outlive the stream or
// its next Close.
bool ByteStream::Open(const char* path, int mode, const PackBlock* block) {
    Close();
    switch (mode) {
    case kMemory:
        if (block == nullptr || block->size < 0 || (block->data == nullptr && block->size > 0)) {
            return false;
        }
        base_ = block->data;
        size_ = block->size;
        cursor_ = 0;
        break;
    case kDiskFile:
        if (path == nullptr) {
            return false;
        }
        fd_ = platform::files::OpenForReading(path);
        if (fd_ < 0) {
            return false;
        }
        break;
    case kResource:
        return OpenResource(path);
    default:
        return false;
    }
    open_ = true;
    mode_ = mode;
    return true;
}

bool ByteStream::OpenResource(const char* name, const char* type) {
    Close();
    return false;
}

bool ByteStream::CreateFile(const char* path) {
    Close();
    if (path == nullptr) {
        return false;
    }
    fd_ = platform::files::CreateForWriting(path);
    if (fd_ < 0) {
        return false;
    }
    open_ = true;
    mode_ = kDiskFile;
    return true;
}

// Harmless to repeat, since fd_ becomes -1. The memory behind base_ belongs to the caller and is
// not freed.
void ByteStream::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    open_ = false;
    mode_ = kClosed;
    fd_ = -1;
    cursor_ = 0;
    size_ = 0;
    base_ = nullptr;
}

// The two sources treat a short supply differently. With 2 bytes left and 4 wanted, a disk file
// returns 2, while memory returns -1 and leaves the cursor alone. Callers that need a full record
// therefore compare the result with the length they asked for.
int ByteStream::Read(void* destination, int length) {
    if (!open_ || length < 0 || (destination == nullptr && length > 0)) {
        return -1;
    }
    if (mode_ == kDiskFile) {
        int total = 0;
        auto* out = static_cast<uint8_t*>(destination);
        while (total < length) {
            const ssize_t got = ::read(fd_, out + total, static_cast<size_t>(length - total));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Bytes that arrived before the error have already moved the file position, so they
            // are reported rather than lost.
            if (got < 0) {
                return total > 0 ? total : -1;
            }
            if (got == 0) {
                break;
            }
            total += static_cast<int>(got);
        }
        return total;
    }
    if (cursor_ < 0 || cursor_ > size_ || size_ - cursor_ < length) {
        return -1;
    }
    if (length > 0) {
        std::memcpy(destination, base_ + cursor_, static_cast<size_t>(length));
    }
    cursor_ += length;
    return length;
}

int ByteStream::Write(const void* bytes, int length) {
    if (!open_ || mode_ != kDiskFile || length < 0 || (bytes == nullptr && length > 0)) {
        return -1;
    }
    int total = 0;
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (total < length) {
        const ssize_t put = ::write(fd_, in + total, static_cast<size_t>(length - total));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 ends the loop too; retrying it could spin forever.
        if (put <= 0) {
            return total > 0 ? total : -1;
        }
        total += static_cast<int>(put);
    }
    return total;
}

int64_t ByteStream::Seek(int64_t offset, int origin) {
    if (!open_) {
        return -1;
    }
    if (mode_ == kDiskFile) {
        static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (origin < 0 || origin > 2) {
            return -1;
        }
        return ::lseek(fd_, static_cast<off_t>(offset), kWhence[origin]);
    }
    int64_t from = 0;
    if (origin == 1) {
        from = cursor_;
    } else if (origin == 2) {
        from = size_;
    } else if (origin != 0) {
        return -1;
    }
    // Memory positions stay within 0..size_, the end included. With size 100 and cursor 40, origin
    // 1 accepts offsets from -40 to 60 and refuses 61. Disk files follow lseek instead, which
    // allows a position past the end.
    if ((offset > 0 && offset > size_ - from) || (offset < 0 && -offset > from)) {
        return -1;
    }
    cursor_ = from + offset;
    return cursor_;
}

int64_t ByteStream::Tell() const {
    if (!open_) {
        return -1;
    }
    if (mode_ == kDiskFile) {
        return ::lseek(fd_, 0, SEEK_CUR);
    }
    return cursor_;
}

int64_t ByteStream::Size() {
    if (!open_) {
        return 0;
    }
    if (mode_ != kDiskFile) {
        return size_;
    }
    // The size is found by seeking to the end, so the old position is saved first and put back
    // afterwards.
    const off_t here = ::lseek(fd_, 0, SEEK_CUR);
    if (here < 0) {
        return -1;
    }
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    ::lseek(fd_, here, SEEK_SET);
    return end;
}

// Gives 0 for a closed stream, a failed query or a position past the end, so length checks against
// it refuse anything longer than nothing.
int64_t ByteStream::Remaining() {
    const int64_t size = Size();
    const int64_t here = Tell();
    if (size < 0 || here < 0 || here > size) {
        return 0;
    }
    return size - here;
}

PackBlockPtr ByteStream::ReadSizedBlock() {
    uint8_t lengthBytes[4] = {};
    if (Read(lengthBytes, 4) != 4) {
        return nullptr;
    }
    // The length is compared with what is left before allocating, so a corrupt prefix cannot
    // demand a huge block. A length of 0 also gives null.
    const int32_t length = platform::ByteReader(lengthBytes, 4).I32();
    if (length <= 0 || length > Remaining()) {
        return nullptr;
    }
    PackBlockPtr block = PackBlock::Allocate(length);
    if (!block || Read(block->data, length) != length) {
        return nullptr;
    }
    return block;
}

// The record is a flag byte, the unpacked size, the stored size and then the stored bytes. A zero
// flag is the entire record: one byte is consumed and the next record starts right after it.
PackBlockPtr ByteStream::ReadPackedBlock() {
    uint8_t head[9] = {};
    if (Read(head, 1) != 1 || head[0] == 0) {
        return nullptr;
    }
    if (Read(head + 1, 8) != 8) {
        return nullptr;
    }
    platform::ByteReader sizes(head + 1, 8);
    const int32_t size = sizes.I32();
    const int32_t storedSize = sizes.I32();
    if (size < 0 || storedSize < 0 || storedSize > Remaining()) {
        return nullptr;
    }
    // Unpacked data goes straight into its final block, without the scratch copy the deflated case
    // needs.
    if (size == storedSize) {
        PackBlockPtr block = PackBlock::Allocate(size);
        if (!block || Read(block->data, size) != size) {
            return nullptr;
        }
        return block;
    }
    PackBlockPtr scratch = PackBlock::Allocate(storedSize);
    if (!scratch || Read(scratch->data, storedSize) != storedSize) {
        return nullptr;
    }
    return UnpackStoredBlock(head[0], size, storedSize, scratch->data);
}

// The length comes from block.size, not from the stream, so the caller sizes the block first;
// reading starts at the current position.
bool ByteStream::ReadRemaining(PackBlock& block) {
    if (block.size < 0 || (block.data == nullptr && block.size > 0)) {
        return false;
    }
    return Read(block.data, block.size) == block.size;
}

// Starts at offset 0 wherever the position was and leaves it at the end. An empty stream gives
// null, not an empty block.
PackBlockPtr ByteStream::ReadAll() {
    const int64_t size = Size();
    if (size <= 0 || Seek(0, 0) != 0) {
        return nullptr;
    }
    PackBlockPtr block = PackBlock::Allocate(size);
    if (!block || !ReadRemaining(*block)) {
        return nullptr;
    }
    return block;
}

std::unique_ptr<TgaImage> ByteStream::ReadTgaImage() {
    uint8_t raw[18] = {};
    if (Read(raw, 18) != 18) {
        return nullptr;
    }
    auto image = std::make_unique<TgaImage>();
    TgaHeader& h = image->header;
    platform::ByteReader in(raw, sizeof(raw));
    h.idLength = static_cast<uint8_t>(in.U8());
    h.colorMapType = static_cast<uint8_t>(in.U8());
    h.imageType = static_cast<uint8_t>(in.U8());
    h.colorMapFirst = static_cast<uint16_t>(in.U16());
    h.colorMapLength = static_cast<uint16_t>(in.U16());
    h.colorMapEntrySize = static_cast<uint8_t>(in.U8());
    h.xOrigin = static_cast<uint16_t>(in.U16());
    h.yOrigin = static_cast<uint16_t>(in.U16());
    h.width = static_cast<uint16_t>(in.U16());
    h.height = static_cast<uint16_t>(in.U16());
    h.pixelDepth = static_cast<uint8_t>(in.U8());
    h.descriptor = static_cast<uint8_t>(in.U8());
    // Types 2 and 3 are plain true-colour and grey images, 10 and 11 their run-length forms; 1 and
    // 9 are the same pair for colour-mapped images, which must bring a map.
    const bool trueColour = h.colorMapType == 0 && (h.imageType == 2 || h.imageType == 3 ||
                                                    h.imageType == 10 || h.imageType == 11);
    const bool mapped = h.colorMapType == 1 && (h.imageType == 1 || h.imageType == 9);
    if (!trueColour && !mapped) {
        return nullptr;
    }
    if (h.idLength > 0 && Seek(h.idLength, 1) < 0) {
        return nullptr;
    }
    if (mapped) {
        const uint16_t mapBytes =
            static_cast<uint16_t>(((h.colorMapEntrySize + 7) / 8) * h.colorMapLength);
        image->colorMap.resize(mapBytes);
        if (Read(image->colorMap.data(), mapBytes) != mapBytes) {
            return nullptr;
        }
    }
    // Everything up to the end of the stream is taken as pixel data, still run-length packed for
    // types 9 to 11. Its length does not come from width, height or depth, so users of the image
    // must compare them.
    const int64_t rest = Remaining();
    if (rest > INT32_MAX) {
        return nullptr;
    }
    image->pixels.resize(static_cast<size_t>(rest));
    if (rest > 0 && Read(image->pixels.data(), static_cast<int>(rest)) != rest) {
        return nullptr;
    }
    return image;
}
