/*
 * Loads a file into memory in one read, after measuring its length by seeking to the end.
 */
#include "platform/xfile/FileBytes.h"

#include "platform/files/Files.h"

#include <cstdio>

namespace platform::xfile {

bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (path == nullptr) {
        return false;
    }
    std::FILE* file = files::OpenStream(path, "rb");
    if (file == nullptr) {
        return false;
    }
    // Stays -1 when seeking fails, which the range test below rejects along with empty files.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    if (length > 0 && static_cast<unsigned long>(length) <= maxBytes &&
        std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<size_t>(length));
        // A short read discards the partial data, so the final return reports failure.
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            bytes.clear();
        }
    }
    std::fclose(file);
    return !bytes.empty();
}

} // namespace platform::xfile
