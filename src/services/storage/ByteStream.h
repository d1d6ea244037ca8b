#pragma once

#include "services/storage/PackBlock.h"

#include <cstdint>
#include <memory>
#include <vector>

// The 18-byte header of a TGA file, field by field.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

// A TGA file as read by ByteStream::ReadTgaImage: the header, the colour map (empty without one)
// and every byte after the colour map as the pixel data, undecoded.
struct TgaImage {
    TgaHeader header;
    std::vector<uint8_t> colorMap;
    std::vector<uint8_t> pixels;
};

// One reading interface over a disk file, a memory block or a module resource, with the block
// reads of the package format. Every read is bounded: nothing is ever written beyond a buffer.
class ByteStream {
public:
    enum Mode { kClosed = 0, kMemory = 1, kDiskFile = 2, kResource = 3 };

    ByteStream();
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Closes what was open, then: kMemory reads the block (kept by the caller; fails without
    // one); kDiskFile opens the Windows-form path for binary reading; kResource opens the module
    // resource of that name. Returns whether the stream is open.
    bool Open(const char* path, int mode, const PackBlock* block = nullptr);
    // Module resources of the program's own module. The program carries none, so this fails.
    bool OpenResource(const char* name, const char* type = nullptr);
    // Creates or truncates a disk file for Write.
    bool CreateFile(const char* path);
    void Close();

    bool IsOpen() const { return open_; }
    int GetMode() const { return mode_; }

    // Memory and resource modes copy exactly length bytes, or nothing and -1 when fewer remain;
    // disk mode returns the count read (0 at the end, -1 on error); closed: -1.
    int Read(void* destination, int length);
    int Write(const void* bytes, int length);
    // origin 0 start, 1 current, 2 end. A memory or resource cursor outside 0..size is refused
    // (the cursor stays). Returns the new offset or -1.
    int64_t Seek(int64_t offset, int origin);
    int64_t Tell() const;
    // Total size in bytes; -1 when a disk file's position cannot be read; 0 when closed.
    int64_t Size();

    // A 4-byte length n and n bytes; null for n = 0, a bad length or a short read.
    PackBlockPtr ReadSizedBlock();
    // A stored block (present flag, size, stored size, data); null when the flag is 0, when the
    // sizes are impossible, on a short read or when the data does not inflate to size bytes.
    PackBlockPtr ReadPackedBlock();
    // The whole stream from its start; null when it is empty or cannot be read whole.
    PackBlockPtr ReadAll();
    // Reads block.size bytes from the current position into block.data; false on a short read.
    bool ReadRemaining(PackBlock& block);
    // A TGA file from the current position; null for kinds other than true-colour, grey or
    // colour-mapped (plain or run-length) and on a short header or colour map.
    std::unique_ptr<TgaImage> ReadTgaImage();

private:
    int64_t Remaining();

    bool open_ = false;
    int mode_ = kClosed;
    int fd_ = -1;
    int64_t cursor_ = 0;
    int64_t size_ = 0;
    const uint8_t* base_ = nullptr;
};

// The data of a stored block: copied when size equals storedSize, else raw deflate (no header)
// inflated into exactly size bytes. Null when presentFlag is 0, the sizes are negative, the
// buffer cannot be had or the data does not inflate to a complete stream of size bytes.
PackBlockPtr UnpackStoredBlock(uint8_t presentFlag, int32_t size, int32_t storedSize,
                               const uint8_t* bytes);
