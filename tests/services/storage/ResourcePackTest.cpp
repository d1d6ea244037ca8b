/*
 * Checks reading of resource packages and the byte stream beneath them, with well-formed, damaged
 * and cut-off input. Well-formed packages come from PackageWriter, while RawPackage lays out the
 * bytes by hand so that one field at a time can be made wrong. Either result goes through
 * MemoryPack, which opens it without touching the disk, or through TempFolder when file access
 * itself is under test. The rule behind the damage tests is that a bad entry gives a null block
 * and leaves the other entries readable. The stream tests cover the bounds checks, disk access and
 * TGA parsing directly.
 */
#include "services/storage/ResourcePack.h"

#include "lib/PackageWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;
using tools::PackageWriter;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A hand-made package whose directory is stored plain, so tests can break single fields.
struct RawPackage {
    // Starts as the 40-byte header alone: the name from byte 0 and the record count at byte 24.
    // Records of 40 bytes follow it, so record n starts at byte 40 * n and numbering begins at 1.
    std::vector<uint8_t> directory = std::vector<uint8_t>(40, 0);
    std::vector<uint8_t> data;

    explicit RawPackage(const std::string& headerName) {
        // The copy is not cut to the name field, so callers must keep the name within 23 bytes to
        // stay clear of the count at byte 24.
        std::memcpy(directory.data(), headerName.data(), headerName.size());
    }
    void SetCount(int32_t count) { std::memcpy(directory.data() + 24, &count, 4); }
    // Adds a record whose data (already in block form) is appended to the data area.
    void AddRecord(const std::string& name, bool packed, const std::vector<uint8_t>& block) {
        std::vector<uint8_t> record(40, 0);
        // A name of 23 characters fills the field and leaves no NUL, because byte 23 already holds
        // the packed flag.
        std::memcpy(record.data(), name.data(), name.size() < 23 ? name.size() : 23);
        record[23] = packed ? 1 : 0;
        // Offsets count from the start of the data area, not of the package, so this must be taken
        // before the block is appended.
        const uint32_t offset = static_cast<uint32_t>(data.size());
        std::memcpy(record.data() + 28, &offset, 4);
        directory.insert(directory.end(), record.begin(), record.end());
        data.insert(data.end(), block.begin(), block.end());
        // The division counts the header too, hence the minus one: 120 bytes are 3 slots and 2
        // records. Each call sets the count anew, so a test that wants a wrong count must call
        // SetCount after its last AddRecord.
        SetCount(static_cast<int32_t>(directory.size() / 40 - 1));
    }
    // Takes the one-based record number, which must already have been added: the offset of record
    // 1 is at byte 40 + 28 = 68.
    void SetOffset(int record, uint32_t offset) {
        std::memcpy(directory.data() + 40 * record + 28, &offset, 4);
    }
    std::vector<uint8_t> Build() const {
        // The directory is itself a stored block, and the data area begins right after it. Passing
        // false keeps it uncompressed.
        std::vector<uint8_t> bytes =
            tools::MakeStoredBlock(directory.data(), directory.size(), false);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }
};

// A PackBlock over bytes the test keeps; the block never frees them.
struct BorrowedBlock {
    PackBlock block;
    // Keeps a pointer into the vector, so the vector must outlive this object and must not grow or
    // be reassigned meanwhile.
    explicit BorrowedBlock(std::vector<uint8_t>& bytes) {
        block.size = static_cast<int32_t>(bytes.size());
        block.data = bytes.data();
    }
    // Clearing the pointer before the member block is destroyed keeps it from releasing memory
    // that the vector owns.
    ~BorrowedBlock() { block.data = nullptr; }
};

// Opens a package from memory; the block must outlive the pack.
class MemoryPack {
public:
    MemoryPack(std::vector<uint8_t> bytes, const char* path = "Test.rsp")
        : bytes_(std::move(bytes)), borrowed_(bytes_) {
        // The path opens no file here; its base name is what the package's header name is compared
        // with.
        opened = pack.Open(path, ByteStream::kMemory, &borrowed_.block);
    }

private:
    // The order of the members matters. The bytes must be in place before the borrowed block
    // points at them, and because destruction runs in reverse, the pack goes first, then the
    // block, then the bytes.
    std::vector<uint8_t> bytes_;
    BorrowedBlock borrowed_;

public:
    ResourcePack pack;
    bool opened = false;
};

TEST(ResourcePackTest, PackagesWrittenByTheToolReadBackEntryByEntry) {
    TempFolder folder;
    // The long repeated text shrinks under deflate while five bytes of noise do not, so with the
    // forced kStored entry the package holds both compressed and plain data.
    const std::string text = Repeated("0001 compressible text line\r\n", 40);
    const std::string noise = "\x01\x9f\x33\xee\x70";
    PackageWriter writer("KV20006");
    ASSERT_TRUE(writer.AddText("KV20006.x", text));
    ASSERT_TRUE(writer.AddText("KV20006.att", text, PackageWriter::Storage::kStored));
    ASSERT_TRUE(writer.AddText("noise.bin", noise));
    ASSERT_TRUE(writer.WriteFile(folder.Native("Fish/KV20006.rsp")));

    ResourcePack pack;
    // Any extension is replaced by "rsp", and folders are matched without regard to case.
    ASSERT_TRUE(pack.Open((folder.Windows() + "fish\\KV20006.tga").c_str()));
    EXPECT_EQ(pack.EntryCount(), 3);
    // Entry numbers start at 1, which leaves 0 to mean not found. The extension is part of an
    // entry's name, so "KV20006" alone matches nothing.
    EXPECT_EQ(pack.FindEntry("kv20006.X"), 1);
    EXPECT_EQ(pack.FindEntry("KV20006"), 0);
    struct Expect {
        const char* name;
        std::string bytes;
    };
    for (const Expect& e :
         {Expect{"KV20006.X", text}, Expect{"kv20006.att", text}, Expect{"NOISE.bin", noise}}) {
        PackBlock* block = pack.ReadEntry(e.name);
        ASSERT_NE(block, nullptr) << e.name;
        EXPECT_EQ(std::string(block->Text(), block->size), e.bytes) << e.name;
        EXPECT_EQ(block->data[block->size], 0) << "every block ends with a NUL";
        EXPECT_EQ(pack.CurrentIndex(), pack.FindEntry(e.name));
    }
    // A failed read also clears the current entry, so the index does not keep pointing at
    // "NOISE.bin".
    EXPECT_EQ(pack.ReadEntry("missing"), nullptr);
    EXPECT_EQ(pack.CurrentIndex(), 0);

    ASSERT_NE(pack.ReadEntry("KV20006.x"), nullptr);
    // ReadEntry returns a block that the pack still owns. Dropping it hands ownership to the
    // caller, who can then read another entry without losing the first.
    PackBlockPtr kept = pack.DropCurrentData(false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(pack.ReadEntry("noise.bin")->size, 5);
    EXPECT_EQ(std::string(kept->Text()), text) << "a dropped block survives the next read";
}

TEST(ResourcePackTest, WriterStoresPlainWhenDeflateIsNotSmaller) {
    const std::string noise = "\x01\x9f\x33\xee\x70";
    const std::vector<uint8_t> plain =
        tools::MakeStoredBlock(reinterpret_cast<const uint8_t*>(noise.data()), noise.size());
    // The 9 bytes in front are one flag byte, the size at byte 1 and the stored size at byte 5.
    // Five bytes of noise thus take 14, and equal sizes mark the data as plain.
    ASSERT_EQ(plain.size(), 9 + noise.size());
    EXPECT_EQ(std::memcmp(plain.data() + 1, plain.data() + 5, 4), 0) << "size = stored size";
    const std::string text = Repeated("abc", 100);
    const std::vector<uint8_t> packed =
        tools::MakeStoredBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_LT(packed.size(), text.size());

    PackageWriter writer;
    EXPECT_FALSE(writer.AddText("", "x"));
    // The name field has 23 bytes and the writer keeps one for the NUL, so 22 characters is the
    // longest name it takes. Empty names and empty data are refused too.
    EXPECT_FALSE(writer.AddText(std::string(23, 'n'), "x"));
    EXPECT_TRUE(writer.AddText(std::string(22, 'n'), "x"));
    EXPECT_FALSE(writer.AddText(std::string(22, 'N'), "y")) << "names are unique ignoring case";
    EXPECT_FALSE(writer.AddText("empty", ""));
}

TEST(ResourcePackTest, HeaderNameMustMatchTheFileBaseName) {
    struct Case {
        const char* header;
        const char* path;
        bool accepted;
    };
    const std::string full22 = "ABCDEFGHIJKLMNOPQRSTUV";
    // The whole name has to match, so neither "Sys" nor "Systems" fits "System", but an empty
    // header name fits any file. The 22-letter name is accepted for a longer base name that begins
    // with it and refused for one that is a letter shorter.
    const Case cases[] = {
        {"System", "System.rsp", true},
        {"system", "SYSTEM.rsp", true},
        {"Sys", "System.rsp", false},
        {"Systems", "System.rsp", false},
        {"", "anything.rsp", true},
        {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.rsp", true},
        {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTU.rsp", false},
        {"Icons", "Folder.v2\\Icons", true},
    };
    for (const Case& c : cases) {
        PackageWriter writer(c.header);
        ASSERT_TRUE(writer.AddText("a.txt", "a"));
        MemoryPack memory(writer.Build(), c.path);
        EXPECT_EQ(memory.opened, c.accepted) << c.header << " / " << c.path;
        // A refused package must also give no entries, even though "a.txt" is present in its
        // bytes.
        EXPECT_EQ(memory.pack.ReadEntry("a.txt") != nullptr, c.accepted);
    }
}

TEST(ResourcePackTest, StoredBlockWithEqualSizesIsReadPlain) {
    // Bytes that are valid raw deflate, stored with size equal to stored size.
    const std::string text = Repeated("deflate me ", 20);
    const std::vector<uint8_t> deflated =
        tools::DeflateRaw(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    RawPackage raw("Test");
    // The packed flag selects the block form, not compression: true means a stored block with two
    // sizes, false a sized block with one. Inflating here would return the original text instead
    // of the deflated bytes.
    raw.AddRecord("plain.bin", true,
                  tools::MakeStoredBlock(deflated.data(), deflated.size(), false));
    // An entry of length 0 gives null, so callers cannot tell it from a missing one.
    raw.AddRecord("empty.bin", false, tools::MakeSizedBlock(nullptr, 0));
    MemoryPack memory(raw.Build());
    ASSERT_TRUE(memory.opened);
    PackBlock* block = memory.pack.ReadEntry("plain.bin");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block->data, block->data + block->size), deflated);
    EXPECT_EQ(memory.pack.ReadEntry("empty.bin"), nullptr) << "a sized block of length 0";
}

TEST(ResourcePackTest, CorruptDirectoriesAreBoundedOrRefused) {
    const std::vector<uint8_t> entry = tools::MakeSizedBlock(Bytes("abc").data(), 3);
    {
        RawPackage raw("Test");
        raw.AddRecord("a", false, entry);
        // The header claims a million records but the directory has room for one, and the smaller
        // number must win.
        raw.SetCount(1000000);
        MemoryPack memory(raw.Build());
        ASSERT_TRUE(memory.opened);
        EXPECT_EQ(memory.pack.EntryCount(), 1) << "count bounded by the directory's records";
        EXPECT_NE(memory.pack.ReadEntry("a"), nullptr);
    }
    {
        RawPackage raw("Test");
        raw.AddRecord("a", false, entry);
        // A negative count must act as zero, which hides the record that is really there.
        raw.SetCount(-3);
        MemoryPack memory(raw.Build());
        EXPECT_EQ(memory.pack.EntryCount(), 0);
        EXPECT_EQ(memory.pack.ReadEntry("a"), nullptr);
    }
    {
        // A directory shorter than its header.
        const std::vector<uint8_t> shortDirectory(20, 0);
        // 20 bytes cannot hold the 40-byte header, so neither the name nor the count may be read
        // from them.
        MemoryPack memory(tools::MakeStoredBlock(shortDirectory.data(), 20, false));
        EXPECT_FALSE(memory.opened);
    }
    {
        // Present flag 0.
        MemoryPack memory(std::vector<uint8_t>(60, 0));
        EXPECT_FALSE(memory.opened);
        EXPECT_EQ(memory.pack.FindEntry("a"), 0);
    }
}

TEST(ResourcePackTest, CorruptEntriesGiveNoBlock) {
    const std::string text = Repeated("packed entry text ", 30);
    std::vector<uint8_t> good =
        tools::MakeStoredBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_LT(good.size(), text.size());
    std::vector<uint8_t> badDeflate = good;
    // Starting at byte 9 leaves the flag and both sizes intact, so the failure has to come from
    // inflating the data.
    for (size_t i = 9; i < badDeflate.size(); ++i) {
        badDeflate[i] = 0xFF;
    }
    std::vector<uint8_t> truncatedDeflate(good.begin(), good.end());
    // The stored size drops by 4 while the bytes stay in place, so inflate is handed a stream
    // without its end.
    const uint32_t shorter = static_cast<uint32_t>(good.size() - 9 - 4);
    std::memcpy(truncatedDeflate.data() + 5, &shorter, 4);
    std::vector<uint8_t> claimsMore = good;
    // The text is 18 * 30 = 540 bytes and the block now claims 550. Inflating works but yields too
    // little, which must count as a failure and not give a partly filled block.
    const uint32_t bigger = static_cast<uint32_t>(text.size() + 10);
    std::memcpy(claimsMore.data() + 1, &bigger, 4);
    // Sized blocks start with a little-endian signed length: these claim 2147483647 and -1 bytes,
    // with one byte of data behind them.
    std::vector<uint8_t> hugeSized = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    std::vector<uint8_t> negativeSized = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};

    RawPackage raw("Test");
    raw.AddRecord("good", true, good);
    raw.AddRecord("bad deflate", true, badDeflate);
    raw.AddRecord("short deflate", true, truncatedDeflate);
    raw.AddRecord("claims more", true, claimsMore);
    raw.AddRecord("huge sized", false, hugeSized);
    raw.AddRecord("negative sized", false, negativeSized);
    raw.AddRecord("far offset", false, good);
    raw.SetOffset(7, 0x7FFFFFF0);
    raw.AddRecord("past end", true, good);
    // Only 3 bytes are left from this offset, fewer than the 9 that stand before the data, so the
    // sizes themselves cannot be read. The last AddRecord has to come first, as it makes the data
    // area longer.
    raw.SetOffset(8, static_cast<uint32_t>(raw.data.size() - 3));
    MemoryPack memory(raw.Build());
    ASSERT_TRUE(memory.opened);
    for (const char* name : {"bad deflate", "short deflate", "claims more", "huge sized",
                             "negative sized", "far offset", "past end"}) {
        EXPECT_EQ(memory.pack.ReadEntry(name), nullptr) << name;
    }
    // Read last to show that seven failed reads leave the pack usable.
    PackBlock* block = memory.pack.ReadEntry("good");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block->Text()), text);
}

TEST(ResourcePackTest, NamesWithoutNulAreComparedWithinTheirField) {
    const std::string name23 = "ABCDEFGHIJKLMNOPQRSTUVW";
    RawPackage raw("Test");
    raw.AddRecord(name23, false, tools::MakeSizedBlock(Bytes("x").data(), 1));
    // The packed flag directly follows the name field; it must not be read as a letter.
    MemoryPack memory(raw.Build());
    ASSERT_TRUE(memory.opened);
    EXPECT_EQ(memory.pack.FindEntry(name23.c_str()), 1);
    // A comparison that stopped at the end of the field would wrongly accept this longer name.
    EXPECT_EQ(memory.pack.FindEntry((name23 + "X").c_str()), 0);
    EXPECT_EQ(std::string(memory.pack.EntryName(1)), name23);
    EXPECT_NE(memory.pack.ReadEntry("abcdefghijklmnopqrstuvw"), nullptr);

    RawPackage header("HeaderNameFillsAll23Ch");
    // Overwrites all 23 bytes of the header name, so no NUL is left to end it. It is then refused
    // for "Other" and accepted for a long enough base name made of the same letter.
    std::memset(header.directory.data(), 'H', 23);
    header.AddRecord("a", false, tools::MakeSizedBlock(Bytes("x").data(), 1));
    MemoryPack refused(header.Build(), "Other.rsp");
    EXPECT_FALSE(refused.opened);
    MemoryPack accepted(header.Build(), "HHHHHHHHHHHHHHHHHHHHHHHH.rsp");
    EXPECT_TRUE(accepted.opened);
}

TEST(ResourcePackTest, EveryTruncationOfAPackageIsHandled) {
    const std::string text = Repeated("line of text\r\n", 20);
    PackageWriter writer("Trunc");
    ASSERT_TRUE(writer.AddText("a.txt", text));
    ASSERT_TRUE(writer.AddText("b.txt", "plain", PackageWriter::Storage::kStored));
    const std::vector<uint8_t> whole = writer.Build();
    // Whether the package opens is not asserted, because the answer depends on where the cut
    // falls. What must hold at every length is that an entry is either missing or complete.
    for (size_t length = 0; length < whole.size(); ++length) {
        MemoryPack memory(std::vector<uint8_t>(whole.begin(), whole.begin() + length), "Trunc.rsp");
        for (const char* name : {"a.txt", "b.txt"}) {
            if (PackBlock* block = memory.pack.ReadEntry(name)) {
                EXPECT_EQ(block->data[block->size], 0);
                EXPECT_TRUE(std::string(block->Text()) == text ||
                            std::string(block->Text()) == "plain");
            }
        }
    }
    TempFolder folder;
    // The two missing bytes belong to "b.txt", the last entry, so "a.txt" must still be readable.
    folder.Write("Trunc.rsp", std::vector<uint8_t>(whole.begin(), whole.end() - 2));
    ResourcePack pack;
    ASSERT_TRUE(pack.Open((folder.Windows() + "Trunc").c_str()));
    EXPECT_NE(pack.ReadEntry("a.txt"), nullptr);
    EXPECT_EQ(pack.ReadEntry("b.txt"), nullptr) << "a short read on disk gives no block";
    EXPECT_FALSE(pack.Open((folder.Windows() + "Missing").c_str()));
}

TEST(ByteStreamTest, MemoryReadsAndSeeksCheckBothEnds) {
    std::vector<uint8_t> bytes = Bytes("0123456789");
    BorrowedBlock borrowed(bytes);
    ByteStream stream;
    ASSERT_TRUE(stream.Open(nullptr, ByteStream::kMemory, &borrowed.block));
    EXPECT_EQ(stream.Seek(8, 0), 8);
    char out[4] = {};
    // Two bytes are left at position 8. A read of 4 fails as a whole and does not move the
    // position, so the next read of 2 still succeeds.
    EXPECT_EQ(stream.Read(out, 4), -1);
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_EQ(stream.Read(out, 2), 2);
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. From
    // position 10 one step forward would pass the end, and 11 back from the end would pass the
    // start; both leave the position at 10.
    EXPECT_EQ(stream.Seek(1, 1), -1);
    EXPECT_EQ(stream.Seek(-11, 2), -1);
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_EQ(stream.Seek(-10, 2), 0);
    EXPECT_EQ(stream.Size(), 10);
    PackBlockPtr all = stream.ReadAll();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->Text(), "0123456789");
    stream.Close();
    // A closed stream reports -1 for reads and position but 0 for its size.
    EXPECT_EQ(stream.Read(out, 1), -1);
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_FALSE(stream.Open(nullptr, ByteStream::kMemory, nullptr));
    EXPECT_FALSE(stream.Open("Language", ByteStream::kResource, nullptr));
}

TEST(ByteStreamTest, DiskFilesReadWholeAndWrite) {
    TempFolder folder;
    ByteStream out;
    ASSERT_TRUE(out.CreateFile((folder.Windows() + "out.bin").c_str()));
    EXPECT_EQ(out.Write("abcdef", 6), 6);
    // Closed before the same file is opened for reading, so that the written bytes are complete on
    // disk.
    out.Close();
    ByteStream in;
    ASSERT_TRUE(in.Open((folder.Windows() + "OUT.BIN").c_str(), ByteStream::kDiskFile));
    EXPECT_EQ(in.Size(), 6);
    PackBlockPtr all = in.ReadAll();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->Text(), "abcdef");
    EXPECT_FALSE(in.Open((folder.Windows() + "none.bin").c_str(), ByteStream::kDiskFile));
    EXPECT_FALSE(in.Open(folder.Windows().c_str(), ByteStream::kDiskFile)) << "a folder";
    folder.Write("empty.bin", "");
    ASSERT_TRUE(in.Open((folder.Windows() + "empty.bin").c_str(), ByteStream::kDiskFile));
    // An empty file opens successfully, yet reading it whole gives null rather than an empty
    // block.
    EXPECT_EQ(in.ReadAll(), nullptr);
}

TEST(ByteStreamTest, TgaHeaderKindsAndColourMap) {
    // Builds the 18-byte TGA header for an image 2 pixels wide and 1 high at 32 bits per pixel.
    // The map length is split into low and high byte as the format is little-endian.
    auto header = [](uint8_t idLength, uint8_t mapType, uint8_t imageType, uint16_t mapLength,
                     uint8_t entryBits) {
        std::vector<uint8_t> h(18, 0);
        h[0] = idLength;
        h[1] = mapType;
        h[2] = imageType;
        h[5] = static_cast<uint8_t>(mapLength);
        h[6] = static_cast<uint8_t>(mapLength >> 8);
        h[7] = entryBits;
        h[12] = 2;
        h[14] = 1;
        h[16] = 32;
        return h;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        bool accepted;
        size_t mapBytes;
        size_t pixelBytes;
    };
    std::vector<uint8_t> mapped = header(3, 1, 1, 2, 24);
    // After the header come 3 bytes of image id, then 2 map entries of 24 bits, which is 6 bytes,
    // and last the pixel bytes 0 and 1.
    mapped.insert(mapped.end(), {'i', 'd', '!', 1, 2, 3, 4, 5, 6, 0, 1});
    std::vector<uint8_t> trueColour = header(0, 0, 2, 0, 0);
    trueColour.insert(trueColour.end(), 8, 0x7F);
    // Claims 100 map entries of 32 bits, or 400 bytes, with nothing after the header.
    std::vector<uint8_t> shortMap = header(0, 1, 9, 100, 32);
    const Case cases[] = {
        {trueColour, true, 0, 8},
        {mapped, true, 6, 2},
        {shortMap, false, 0, 0},
        {header(0, 0, 1, 0, 0), false, 0, 0},
        {header(0, 1, 2, 0, 0), false, 0, 0},
        {std::vector<uint8_t>(10, 0), false, 0, 0},
    };
    for (const Case& c : cases) {
        // The table is const while BorrowedBlock needs a vector it can point into as writable, so
        // each case works on its own copy.
        std::vector<uint8_t> bytes = c.bytes;
        BorrowedBlock borrowed(bytes);
        ByteStream stream;
        ASSERT_TRUE(stream.Open(nullptr, ByteStream::kMemory, &borrowed.block));
        std::unique_ptr<TgaImage> image = stream.ReadTgaImage();
        EXPECT_EQ(image != nullptr, c.accepted);
        if (image) {
            EXPECT_EQ(image->colorMap.size(), c.mapBytes);
            EXPECT_EQ(image->pixels.size(), c.pixelBytes);
            EXPECT_EQ(image->header.width, 2);
        }
    }
}

} // namespace

namespace {

// Single-byte corruptions anywhere in a package: every read fails cleanly or yields a block
// of the stated size with its NUL (the sanitizers catch any read outside the buffers).
TEST(ResourcePackTest, CorruptedBytesAnywhereAreHandled) {
    PackageWriter writer("Mutant");
    ASSERT_TRUE(writer.AddText("a.txt", Repeated("packed text ", 20)));
    ASSERT_TRUE(writer.AddText("b.bin", "stored", PackageWriter::Storage::kStored));
    ASSERT_TRUE(writer.AddText("c.txt", "xyz"));
    const std::vector<uint8_t> whole = writer.Build();
    for (size_t at = 0; at < whole.size(); ++at) {
        // The four values are the lowest and highest of a byte, unsigned and signed, which push
        // size, count and offset fields to their limits.
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, uint8_t{0x80}}) {
            std::vector<uint8_t> bytes = whole;
            bytes[at] = value;
            MemoryPack memory(bytes, "Mutant.rsp");
            // Opening is not asserted, since some changes must make the package refused. Names
            // come from the damaged directory itself, so an entry whose name was altered is still
            // looked up.
            for (int index = 1; index <= memory.pack.EntryCount(); ++index) {
                if (PackBlock* block = memory.pack.ReadEntry(memory.pack.EntryName(index))) {
                    ASSERT_GE(block->size, 0);
                    // The contents are not compared, because a changed byte inside plain data
                    // still makes a valid block.
                    EXPECT_EQ(block->data[block->size], 0);
                }
            }
        }
    }
}

} // namespace
