// Resource packages (".rsp"): the directory, every entry by name (stored and packed), and the
// list entry that a folder listing makes of a package with its preview picture.

#include "fuzz/FuzzTarget.h"
#include "services/storage/FileList.h"
#include "services/storage/ResourcePack.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PackBlockPtr block = fuzz::CopyToBlock(data, size);
    ResourcePack pack;
    if (pack.Open("Fuzz.rsp", ByteStream::kMemory, block.get())) {
        std::vector<std::string> names;
        for (int i = 1; i <= pack.EntryCount(); ++i) {
            names.emplace_back(pack.EntryName(i));
        }
        for (const std::string& name : names) {
            fuzz::Require(pack.FindEntry(name.c_str()) >= 1, "a listed entry is found by name");
            PackBlock* entry = pack.ReadEntry(name.c_str());
            fuzz::Require(entry == nullptr || entry->size >= 0, "an entry has a size");
        }
        pack.DropCurrentData(true);
    }
    // The same bytes as a package file in a folder listing.
    const std::string path = fuzz::WriteScratch("Fuzz.rsp", data, size);
    FileList list;
    list.AddFile(path.c_str(), 0);
    list.Clear();
    return 0;
}
