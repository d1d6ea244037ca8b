// The block reads of a stream over a memory block: sized blocks, stored (deflated) blocks, the
// whole stream, and a TGA file read from the start.

#include "fuzz/FuzzTarget.h"
#include "services/storage/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PackBlockPtr block = fuzz::CopyToBlock(data, size);
    ByteStream stream;
    if (!stream.Open(nullptr, ByteStream::kMemory, block.get())) {
        return 0;
    }
    // Each read either takes a whole block or fails; the stream never runs on past its end.
    while (stream.ReadSizedBlock() != nullptr) {
        fuzz::Require(stream.Tell() <= static_cast<int64_t>(size), "the cursor stays inside");
    }
    stream.Seek(0, 0);
    while (stream.ReadPackedBlock() != nullptr) {
        fuzz::Require(stream.Tell() <= static_cast<int64_t>(size), "the cursor stays inside");
    }
    stream.Seek(0, 0);
    const PackBlockPtr all = stream.ReadAll();
    fuzz::Require(all == nullptr ? size == 0 : all->size == static_cast<int32_t>(size),
                  "the whole stream reads as its bytes");
    stream.Seek(0, 0);
    stream.ReadTgaImage();
    return 0;
}
