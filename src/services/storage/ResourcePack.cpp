/*
 * Opens a package through one stream, keeps its directory in memory and reads entries from it by
 * name. Open comes first: the stream position just after the directory becomes dataBase_, from
 * which the entries' offsets count. ReadEntry finds the record, seeks to its data and keeps the
 * block until it is dropped or handed over. Record 0 is the header, so entries count from 1 and 0
 * can mean "not found".
 */
#include "services/storage/ResourcePack.h"

#include "platform/base/LittleEndian.h"
#include "services/storage/PathBuffer.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr int kPackageKind = 125;
constexpr int kHeaderNameLength = 22;

// The 32-bit little-endian field at an offset of a directory record (the header is record 0).
int32_t RecordField(const uint8_t* record, size_t offset) {
    platform::ByteReader in(record, ResourcePack::kRecordSize);
    in.Seek(offset);
    return in.I32();
}

// Length of a name field that may lack its NUL.
size_t FieldLength(const uint8_t* field) {
    const void* nul = std::memchr(field, 0, ResourcePack::kNameField);
    return (nul == nullptr) ? ResourcePack::kNameField
                            : static_cast<size_t>(static_cast<const uint8_t*>(nul) - field);
}

// The header's name, when not empty, must equal the path's base name over at most 22 characters.
bool HeaderAccepts(const uint8_t* header, const char* baseName) {
    const size_t headerLength = FieldLength(header);
    if (headerLength == 0) {
        return true;
    }
    // The extra zero byte ends a name that fills all 23 bytes of its field.
    char name[ResourcePack::kNameField + 1] = {};
    std::memcpy(name, header, headerLength);
    return strncasecmp(name, baseName, kHeaderNameLength) == 0;
}

} // namespace

ResourcePack::ResourcePack() = default;

ResourcePack::~ResourcePack() = default;

void ResourcePack::Reset() {
    currentData_.reset();
    currentIndex_ = 0;
    directory_.reset();
    entryCount_ = 0;
    dataBase_ = 0;
    stream_.Close();
}

bool ResourcePack::Open(const char* path, int mode, const PackBlock* block) {
    // The old package goes first, so a failed Open leaves nothing of it behind.
    Reset();
    PathBuffer packPath;
    packPath.SetWithKind(path, kPackageKind);
    if (!stream_.Open(packPath.Get(), mode, block)) {
        return false;
    }
    PackBlockPtr directory = stream_.ReadPackedBlock();
    // The header record must be complete, because its name and the count at offset 24 are read
    // next.
    if (!directory || directory->size < kRecordSize) {
        stream_.Close();
        return false;
    }
    if (!HeaderAccepts(directory->data, packPath.BaseName(false))) {
        stream_.Close();
        return false;
    }
    // The count is bounded by the records the directory really holds.
    const int32_t stated = RecordField(directory->data, 24);
    const int32_t held = directory->size / kRecordSize - 1;
    // A directory of 200 bytes holds 200 / 40 - 1 = 4 entries, so a stated 10 becomes 4 and a
    // stated -1 becomes 0. Record relies on this bound.
    entryCount_ = (stated < 0) ? 0 : (stated < held ? stated : held);
    dataBase_ = stream_.Tell();
    // Stored only after all checks, since IsOpen reports whether directory_ is held.
    directory_ = std::move(directory);
    return true;
}

const uint8_t* ResourcePack::Record(int index) const {
    if (!directory_ || index < 1 || index > entryCount_) {
        return nullptr;
    }
    return directory_->data + static_cast<size_t>(index) * kRecordSize;
}

const char* ResourcePack::EntryName(int index) const {
    // One buffer per thread serves all packages, so a name from one is overwritten by asking
    // another.
    static thread_local char name[kNameField + 1];
    const uint8_t* record = Record(index);
    if (record == nullptr) {
        return nullptr;
    }
    const size_t length = FieldLength(record);
    std::memcpy(name, record, length);
    name[length] = '\0';
    return name;
}

int ResourcePack::FindEntry(const char* name) const {
    if (name == nullptr || !stream_.IsOpen() || !directory_) {
        return 0;
    }
    const size_t wanted = std::strlen(name);
    for (int index = 1; index <= entryCount_; ++index) {
        // Not null here: the directory was checked above and the index stays within 1 to
        // entryCount_.
        const uint8_t* record = Record(index);
        const size_t length = FieldLength(record);
        // Equal lengths are required first, otherwise "menu" would match an entry "menu2" by its
        // first four characters.
        if (length == wanted &&
            strncasecmp(reinterpret_cast<const char*>(record), name, length) == 0) {
            return index;
        }
    }
    return 0;
}

PackBlock* ResourcePack::ReadEntry(const char* name) {
    // The previous block is freed even when the new name is not found, so pointers from an earlier
    // read end here.
    DropCurrentData(true);
    const int index = FindEntry(name);
    if (index == 0) {
        return nullptr;
    }
    const uint8_t* record = Record(index);
    // Going through uint32_t keeps large offsets positive: 0x80000000 becomes 2147483648 instead
    // of a negative seek distance.
    const int64_t offset = static_cast<uint32_t>(RecordField(record, 28));
    if (stream_.Seek(dataBase_ + offset, 0) < 0) {
        return nullptr;
    }
    // The byte after the 23-byte name field tells how the data is stored: nonzero means packed.
    PackBlockPtr data = (record[23] != 0) ? stream_.ReadPackedBlock() : stream_.ReadSizedBlock();
    if (!data) {
        return nullptr;
    }
    currentIndex_ = index;
    currentData_ = std::move(data);
    return currentData_.get();
}

PackBlockPtr ResourcePack::DropCurrentData(bool free) {
    currentIndex_ = 0;
    if (free) {
        currentData_.reset();
        return nullptr;
    }
    return std::move(currentData_);
}
