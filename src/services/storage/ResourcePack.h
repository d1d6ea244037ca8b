#pragma once

#include "services/storage/ByteStream.h"
#include "services/storage/PackBlock.h"

#include <cstdint>
#include <memory>

// Reader of a ".rsp" resource package: a directory of 40-byte named entries (names of at most
// 22 characters, matched without regard to case), each entry read whole and inflated when it
// is stored packed. All failures are reported by false or null; corrupt packages never make a
// read leave its buffers.
class ResourcePack {
public:
    static constexpr int kRecordSize = 40;
    static constexpr int kNameField = 23;

    ResourcePack();
    ~ResourcePack();
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // Opens the package at path (any extension is replaced by "rsp"; a Windows-form path) in the
    // given stream mode (ByteStream::kDiskFile for files, kMemory with a block the caller keeps),
    // reads its directory and checks the header's base name against the path's. Returns whether
    // a directory is held; the stream stays open between reads.
    bool Open(const char* path, int mode = ByteStream::kDiskFile, const PackBlock* block = nullptr);
    bool IsOpen() const { return directory_ != nullptr; }

    int EntryCount() const { return entryCount_; }
    // Name of the entry at a 1-based index (bounded to its field), or null; the text stays valid
    // until the next call.
    const char* EntryName(int index) const;
    // 1-based index of the first entry of that name (case ignored); 0 when none or not open.
    int FindEntry(const char* name) const;
    // The entry's data, or null when it is missing or cannot be read. The block belongs to the
    // package and is freed by the next read, Open and the destructor.
    PackBlock* ReadEntry(const char* name);
    // Forgets the current data; with free it is freed and null returned, else the caller owns it.
    PackBlockPtr DropCurrentData(bool free);
    int CurrentIndex() const { return currentIndex_; }

private:
    const uint8_t* Record(int index) const;
    void Reset();

    PackBlockPtr directory_;
    int entryCount_ = 0;
    int currentIndex_ = 0;
    PackBlockPtr currentData_;
    ByteStream stream_;
    int64_t dataBase_ = 0;
};
