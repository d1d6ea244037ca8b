/*
 * Gathers named entries in memory and builds them into one package: a directory block followed by
 * the data blocks in the order they were added. Add copies and checks each entry, Build lays out
 * the fixed-size directory records while it appends the data, and WriteFile sends the result to
 * disk. Compression goes through zlib and falls back to plain storage when it fails or gains
 * nothing. Building leaves the entries untouched, so more can be added and the package built
 * again.
 */
#include "lib/PackageWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace tools {
namespace {

// Each directory record is 40 bytes. The name field takes the first 23, and the byte right after
// it holds the storage flag.
constexpr size_t kRecordSize = 40;
constexpr size_t kNameField = 23;

// Overwrites four bytes in place and does not grow the vector, so the range must already exist.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    PutLe32(out, out.size() - 4, value);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can have.
bool SameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

PackageWriter::PackageWriter(std::string headerName) : headerName_(std::move(headerName)) {
    if (headerName_.size() > kMaxNameLength) {
        headerName_.resize(kMaxNameLength);
    }
}

bool PackageWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes,
                        Storage storage) {
    return Add(name, bytes.data(), bytes.size(), storage);
}

// Refuses empty names and data, names that are too long, and names with a zero byte, which would
// end early in the zero-padded field. A name differing only in case from an earlier one counts as
// a duplicate. The bytes are copied, so the caller's buffer may go away afterwards.
bool PackageWriter::Add(const std::string& name, const void* data, size_t size, Storage storage) {
    if (name.empty() || name.size() > kMaxNameLength || size == 0 || data == nullptr ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    for (const Entry& entry : entries_) {
        if (SameNameNoCase(entry.name, name)) {
            return false;
        }
    }
    Entry entry;
    entry.name = name;
    const auto* bytes = static_cast<const uint8_t*>(data);
    entry.bytes.assign(bytes, bytes + size);
    entry.storage = storage;
    entries_.push_back(std::move(entry));
    return true;
}

// Stores the characters without a terminator; empty text is refused like any other empty entry.
bool PackageWriter::AddText(const std::string& name, const std::string& text, Storage storage) {
    return Add(name, text.data(), text.size(), storage);
}

std::vector<uint8_t> PackageWriter::Build() const {
    // Record 0 is the header, with the package name and the entry count at byte 24, so entry i
    // sits in record i + 1. Two entries need 120 bytes. Starting from zeros also pads the names.
    std::vector<uint8_t> directory(kRecordSize * (entries_.size() + 1), 0);
    std::memcpy(directory.data(), headerName_.data(), headerName_.size());
    PutLe32(directory, 24, static_cast<uint32_t>(entries_.size()));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        const size_t record = kRecordSize * (i + 1);
        // Copies at most 22 characters, so at least one zero is left to end the name before the
        // flag.
        std::memcpy(directory.data() + record, entry.name.data(),
                    std::min(entry.name.size(), kNameField - 1));
        directory[record + 23] = (entry.storage == Storage::kPacked) ? 1 : 0;
        // Offsets count from the start of the data area, not of the package, because the
        // directory's packed size is not known yet. If a first entry of 10 bytes is packed but
        // does not shrink, its block takes 9 + 10 bytes and the second entry has offset 19.
        PutLe32(directory, record + 28, static_cast<uint32_t>(data.size()));
        const std::vector<uint8_t> block =
            (entry.storage == Storage::kPacked)
                ? MakeStoredBlock(entry.bytes.data(), entry.bytes.size())
                : MakeSizedBlock(entry.bytes.data(), entry.bytes.size());
        data.insert(data.end(), block.begin(), block.end());
    }
    // Packed last, once all flags and offsets have been filled in.
    std::vector<uint8_t> package = MakeStoredBlock(directory.data(), directory.size());
    package.insert(package.end(), data.begin(), data.end());
    return package;
}

bool PackageWriter::WriteFile(const std::string& nativePath) const {
    return WriteNativeFile(nativePath, Build());
}

// Returns a bare deflate stream, or an empty vector on failure. Negative window bits tell zlib to
// leave out its header and checksum.
std::vector<uint8_t> DeflateRaw(const uint8_t* data, size_t size) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    // The buffer is sized for the worst case, which lets a single deflate call with Z_FINISH
    // complete the stream.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // The total has to be read before deflateEnd releases the stream's state.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return {};
    }
    return out;
}

// Writes a marker byte of 1, the original size, the stored size and then the data.
std::vector<uint8_t> MakeStoredBlock(const uint8_t* data, size_t size, bool allowDeflate) {
    std::vector<uint8_t> packed;
    if (allowDeflate && size > 0) {
        packed = DeflateRaw(data, size);
    }
    // Deflated data is used only when strictly smaller, so equal sizes in the header mean plain
    // bytes. An empty result covers failed, disallowed and skipped compression alike.
    const bool plain = packed.empty() || packed.size() >= size;
    std::vector<uint8_t> block;
    block.push_back(1);
    AppendLe32(block, static_cast<uint32_t>(size));
    if (plain) {
        AppendLe32(block, static_cast<uint32_t>(size));
        block.insert(block.end(), data, data + size);
    } else {
        AppendLe32(block, static_cast<uint32_t>(packed.size()));
        block.insert(block.end(), packed.begin(), packed.end());
    }
    return block;
}

// The form for entries that are not packed: the size alone, then the bytes, four bytes of overhead
// instead of nine.
std::vector<uint8_t> MakeSizedBlock(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block;
    AppendLe32(block, static_cast<uint32_t>(size));
    block.insert(block.end(), data, data + size);
    return block;
}

bool WriteNativeFile(const std::string& nativePath, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    const std::filesystem::path path(nativePath);
    if (path.has_parent_path()) {
        // The error code keeps this call from throwing. It is not examined, since a directory that
        // could not be made shows up when the file fails to open.
        std::filesystem::create_directories(path.parent_path(), error);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace tools
