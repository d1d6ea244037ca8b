/*
 * Checks tables that map a numeric id to a line of text, from parsing raw bytes to loading them
 * out of a package or a loose file. Parsing tests pass a block straight to Parse and look ids up
 * with Find or the number and colour readers. Loading tests depend on process-wide state, namely
 * the program folder, the current directory and the global language tables, so they set it for
 * themselves and put it back. The closing test feeds generated bytes to the parser to check its
 * bounds.
 */
#include "services/storage/TextTable.h"

#include "lib/PackageWriter.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/ResourcePack.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testing_support::ScopedCurrentDirectory;
using testing_support::TempFolder;

// Copies the text by size and not by NUL, so texts with embedded NULs arrive whole. The block is
// returned as an owning pointer, which the tests hand on to Parse.
PackBlockPtr BlockOf(const std::string& text) {
    PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(text.size()));
    std::memcpy(block->data, text.data(), text.size());
    return block;
}

// Sets the program folder for one test and restores it after.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const std::string& windows) {
        // The old folder must be saved before it is overwritten, or the destructor would restore
        // the test's own value.
        old_.Set(g_programFolder.Get());
        g_programFolder.Set(windows.c_str());
    }
    ~ScopedProgramFolder() { g_programFolder.Set(old_.Get()); }

private:
    PathBuffer old_;
};

TEST(TextTableTest, LinesWithAnyLineEnd) {
    // The same lines with CR LF, LF and CR ends. An entry needs a four-digit id, so "12 short" is
    // skipped, while "0042" counts as 42 and a bare "1002" has an empty text.
    const std::string bodies[] = {
        "; comment 1000 x\r\n/ 1001 y\r\n1000 first\r\n1000 second\r\n0042\tforty two\r\n"
        "12 short\r\n1002\r\nnot an entry\r\n1003 last",
        "; comment 1000 x\n/ 1001 y\n1000 first\n1000 second\n0042\tforty two\n"
        "12 short\n1002\nnot an entry\n1003 last\n",
        "; comment 1000 x\r/ 1001 y\r1000 first\r1000 second\r0042\tforty two\r"
        "12 short\r1002\rnot an entry\r1003 last",
    };
    for (const std::string& body : bodies) {
        TextTable table;
        ASSERT_TRUE(table.Parse(BlockOf(body)));
        EXPECT_STREQ(table.Find(1000), "first") << "the first entry of an id wins";
        EXPECT_STREQ(table.Find(42), "forty two");
        EXPECT_STREQ(table.Find(1002), "");
        EXPECT_STREQ(table.Find(1003), "last") << "the last line needs no line end";
        EXPECT_EQ(table.Find(1001), nullptr);
        EXPECT_EQ(table.Find(12), nullptr);
        // Both lines with id 1000 are counted, although Find returns only the first: 1000, 1000,
        // 42, 1002 and 1003 make 5.
        EXPECT_EQ(table.Count(), 5);
    }
    TextTable table;
    EXPECT_FALSE(table.Parse(BlockOf("; only a comment")));
    EXPECT_FALSE(table.Parse(nullptr));
    // The length 15 is given because a plain literal would stop at the NUL. The "b" behind it
    // becomes a line of its own that is no entry.
    EXPECT_TRUE(table.Parse(BlockOf(std::string("1000 a\0b\n1001 c", 15))))
        << "a NUL in the file only ends a line";
    EXPECT_STREQ(table.Find(1001), "c");
}

TEST(TextTableTest, NumbersRectanglesAndColours) {
    TextTable table;
    ASSERT_TRUE(table.Parse(BlockOf("1101 255 128 0\n1102 257 -1 2\n2000 10 20\n"
                                    "2001 1 2 3 4\n2002 x 5\n2003 99999999999\n")));
    uint32_t color = 7;
    EXPECT_TRUE(table.GetColorRgb(1101, color));
    EXPECT_EQ(color, 0x00FF8000u);
    // The two readers order the bytes differently: 255 128 0 has red in the high byte for Rgb and
    // in the low byte for Ref.
    EXPECT_TRUE(table.GetColorRef(1101, color));
    EXPECT_EQ(color, 0x000080FFu);
    EXPECT_TRUE(table.GetColorRgb(1102, color));
    // 257 is 0x101, which leaves 0x01, and -1 leaves 0xFF.
    EXPECT_EQ(color, 0x0001FF02u) << "each byte is the integer's low byte";
    color = 7;
    EXPECT_FALSE(table.GetColorRgb(1103, color));
    EXPECT_EQ(color, 7u);

    int a = -1;
    int b = -1;
    int c = -1;
    int d = -1;
    EXPECT_TRUE(table.GetInt4(2000, a, b, c, d));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(c, -1) << "numbers the text lacks leave their outputs";
    // The text "x 5" does not start with a number, so the call succeeds because the id exists but
    // leaves the 10 from before.
    EXPECT_TRUE(table.GetInt(2002, a));
    EXPECT_EQ(a, 10);
    EXPECT_FALSE(table.GetInt2(9999, a, b));
    // Too large for an int: the call still reports the id as found, and the value is deliberately
    // not checked.
    EXPECT_TRUE(table.GetInt(2003, a));
    platform::Rect rect;
    EXPECT_TRUE(table.GetRect(2001, rect));
    EXPECT_EQ(rect, (platform::Rect{1, 2, 3, 4}));
}

TEST(TextTableTest, LoadsLooseFileOrPackageEntry) {
    TempFolder folder;
    tools::PackageWriter writer("Language");
    ASSERT_TRUE(writer.AddText("BGLight.txt", "1101 1 2 3\r\n1102 4 5 6\r\n"));
    ASSERT_TRUE(writer.AddText("GUIInfo.txt", "1501 Add\r\n"));
    // A program folder with a "." in its path still finds "Language.rsp".
    ASSERT_TRUE(writer.WriteFile(folder.Native("v1.2/Pelagon/Language.rsp")));
    ScopedProgramFolder program(folder.Windows() + "v1.2\\Pelagon\\");
    // Loose files are looked for in the current directory, so it has to be the program folder as
    // well.
    ScopedCurrentDirectory here(folder.Native("v1.2/Pelagon"));

    TextTable table;
    // The entry is stored as "GUIInfo.txt", so the folder part of the requested name must be
    // dropped for the lookup.
    ASSERT_TRUE(table.Load((folder.Windows() + "v1.2\\Pelagon\\Language").c_str(),
                           "sub\\GUIInfo.txt", false));
    EXPECT_STREQ(table.Find(1501), "Add");
    EXPECT_FALSE(
        table.Load((folder.Windows() + "v1.2\\Pelagon\\Language").c_str(), "None.txt", false));
    // A failed load also empties the table, so the texts of the earlier load are gone.
    EXPECT_EQ(table.Count(), 0);

    uint32_t colors[3] = {0, 0, 0xABCDEF};
    ASSERT_TRUE(LoadBackgroundLightColors(colors, "BGLight"));
    EXPECT_EQ(colors[0], 0x010203u);
    EXPECT_EQ(colors[1], 0x040506u);
    EXPECT_EQ(colors[2], 0xABCDEFu) << "a missing id leaves its colour";
    // A loose file in the program folder (the current directory) comes first.
    folder.Write("v1.2/Pelagon/BGLight.txt", "1102 9 9 9");
    ASSERT_TRUE(LoadBackgroundLightColors(colors, "BGLight"));
    // The loose file replaces the package's entry as a whole. It has no 1101, and the first colour
    // becomes 0xFFFF19 instead of the package's 0x010203.
    EXPECT_EQ(colors[0], 0xFFFF19u);
    EXPECT_EQ(colors[1], 0x090909u);

    ASSERT_TRUE(LoadLanguageTable(kLanguageGuiInfo));
    EXPECT_STREQ(g_languageTables[kLanguageGuiInfo].Find(1501), "Add");
    // A second load keeps the first table.
    tools::PackageWriter other("Language");
    ASSERT_TRUE(other.AddText("GUIInfo.txt", "1501 Other\r\n"));
    ASSERT_TRUE(other.WriteFile(folder.Native("v1.2/Pelagon/Language.rsp")));
    // Returns true without reading the rewritten package, as the table is already filled.
    ASSERT_TRUE(LoadLanguageTable(kLanguageGuiInfo));
    EXPECT_STREQ(g_languageTables[kLanguageGuiInfo].Find(1501), "Add");
    EXPECT_FALSE(LoadLanguageTable(3));
    EXPECT_FALSE(LoadLanguageTable(kLanguageGuiHint));
    // The table is global, so it is freed here to keep this test's texts from being taken as
    // already loaded later on.
    g_languageTables[kLanguageGuiInfo].Free();
}

TEST(TextTableTest, InstallationCarriesTheLanguageTexts) {
    const char* programFolder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(programFolder, nullptr);
    ScopedProgramFolder program(platform::files::ToWindowsPath(programFolder) + "\\");
    ResourcePack pack;
    ASSERT_TRUE(pack.Open((std::string(g_programFolder.Get()) + "Language").c_str()));
    // Reads the raw entry because parsing accepts any line end and would hide which one the file
    // uses.
    PackBlock* raw = pack.ReadEntry("guiinfo.txt");
    ASSERT_NE(raw, nullptr);
    const std::string text(raw->Text(), raw->size);
    EXPECT_NE(text.find("\r\n1501 "), std::string::npos) << "lines end with CR LF";

    TextTable table;
    ASSERT_TRUE(table.Load((std::string(g_programFolder.Get()) + "Language").c_str(), "GUIInfo.txt",
                           false));
    for (int id : {1000, 1001, 1002, 1004, 1501, 1503, 1504, 1510, 1511, 1512, 1513}) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        // Texts from 1510 on must not contain a colon.
        if (id >= 1510) {
            EXPECT_EQ(std::strchr(table.Find(id), ':'), nullptr) << id;
        }
    }
    uint32_t colors[3] = {};
    ASSERT_TRUE(LoadBackgroundLightColors(colors, "BGLight"));
    EXPECT_EQ(colors[0], 0x1F48B7u);
}

} // namespace

namespace {

// Tables of arbitrary bytes parse without reading outside the file's block.
TEST(TextTableTest, ArbitraryBytesParseSafely) {
    // A fixed seed makes every run test the same bytes, so a failure can be repeated.
    uint32_t state = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string bytes(static_cast<size_t>(round % 64), '\0');
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            const char alphabet[] = "0123456789 \t\r\n;/x";
            // Takes the higher bits because the low bits of such a generator repeat quickly. The
            // minus one keeps the literal's closing NUL out of the choice.
            c = alphabet[(state >> 16) % (sizeof(alphabet) - 1)];
        }
        TextTable table;
        if (bytes.empty()) {
            EXPECT_FALSE(table.Parse(nullptr));
            continue;
        }
        table.Parse(BlockOf(bytes));
        for (const TextTable::Entry& entry : table.Entries()) {
            EXPECT_LT(entry.id, 10000);
            // A text not ended by a NUL inside the block would make strlen run past it, which
            // shows up here as a length above the input's.
            EXPECT_LE(std::strlen(entry.text), bytes.size());
        }
    }
}

} // namespace
