#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::audio {

// A file opened for buffered binary reading, for the RIFF walk of WAV files. Main thread only.
class MmioFile {
public:
    // Opens a Windows-form path; null when it is not a file that can be opened for reading.
    static std::unique_ptr<MmioFile> Open(const std::string& path);
    ~MmioFile();
    MmioFile(const MmioFile&) = delete;
    MmioFile& operator=(const MmioFile&) = delete;

    // Bytes read into data: fewer than asked at the end of the file, 0 on an error.
    size_t Read(void* data, size_t bytes);
    // Moves to an absolute position; false beyond the end of the file or on an error.
    bool Seek(uint64_t position);
    uint64_t Tell() const { return position_; }
    uint64_t Size() const { return size_; }

private:
    explicit MmioFile(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

} // namespace platform::audio
