#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Writes ".rsp" resource packages: a stored directory block of 40-byte records followed by the
// entries' data. A packed entry is a stored block (raw deflate, or the plain bytes when deflate
// is not smaller); a stored entry is a sized block.
class PackageWriter {
public:
    enum class Storage { kPacked, kStored };

    static constexpr size_t kMaxNameLength = 22;

    // headerName is the package's base name as the reader checks it (at most 22 characters are
    // kept); empty accepts any file name.
    explicit PackageWriter(std::string headerName = std::string());

    // Adds an entry; false (nothing added) for an empty or too long name, a name already present
    // (case ignored) or empty data: a package never holds an empty entry.
    bool Add(const std::string& name, const std::vector<uint8_t>& bytes,
             Storage storage = Storage::kPacked);
    bool Add(const std::string& name, const void* data, size_t size,
             Storage storage = Storage::kPacked);
    bool AddText(const std::string& name, const std::string& text,
                 Storage storage = Storage::kPacked);

    size_t EntryCount() const { return entries_.size(); }

    // The package's bytes.
    std::vector<uint8_t> Build() const;
    // Writes the package to a native path, creating its parent folders; false on failure.
    bool WriteFile(const std::string& nativePath) const;

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
        Storage storage = Storage::kPacked;
    };

    std::string headerName_;
    std::vector<Entry> entries_;
};

// Raw deflate (no header) of the bytes at the best compression level.
std::vector<uint8_t> DeflateRaw(const uint8_t* data, size_t size);
// A stored block: present flag 1, size, stored size, then the deflated bytes, or the plain bytes
// when deflate is not smaller (or when allowDeflate is false).
std::vector<uint8_t> MakeStoredBlock(const uint8_t* data, size_t size, bool allowDeflate = true);
// A sized block: 4-byte length, then the bytes.
std::vector<uint8_t> MakeSizedBlock(const uint8_t* data, size_t size);
// Writes bytes to a native path, creating its parent folders.
bool WriteNativeFile(const std::string& nativePath, const std::vector<uint8_t>& bytes);

} // namespace tools
