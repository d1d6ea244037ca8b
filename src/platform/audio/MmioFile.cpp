/*
 * Reads a regular file through a stdio stream while keeping its own byte position and the size
 * measured at Open. The object owns the stream and closes it when destroyed.
 */
#include "platform/audio/MmioFile.h"

#include "platform/files/Files.h"

#include <sys/stat.h>

namespace platform::audio {

std::unique_ptr<MmioFile> MmioFile::Open(const std::string& path) {
    std::FILE* file = platform::files::OpenStream(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    struct stat info = {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<MmioFile>(new MmioFile(file, static_cast<uint64_t>(info.st_size)));
}

MmioFile::~MmioFile() {
    std::fclose(file_);
}

size_t MmioFile::Read(void* data, size_t bytes) {
    const size_t got = std::fread(data, 1, bytes, file_);
    position_ += got;
    return got;
}

bool MmioFile::Seek(uint64_t position) {
    // fseeko accepts offsets past the end, so the stored size sets the limit; a position equal to
    // the size is allowed.
    if (position > size_ || fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
        return false;
    }
    position_ = position;
    return true;
}

} // namespace platform::audio
