/*
 * Checks that a folder scan turns package files into list entries with a preview text where the
 * package has one. The packages are written to a temporary folder first, then the list scans that
 * folder, asks AcceptEntry about each candidate and keeps the accepted ones in name order. A list
 * also registers itself in a global pointer when it is constructed, so the most recent one can be
 * found there.
 */
#include "services/storage/FileList.h"

#include "lib/PackageWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;
using tools::PackageWriter;

void WritePackage(const TempFolder& folder, const std::string& stem, bool preview) {
    PackageWriter writer(stem);
    writer.AddText(stem + ".dds", "texture");
    if (preview) {
        writer.AddText(stem + ".BMP", "BM preview of " + stem);
    }
    writer.WriteFile(folder.Native("Scene/Sand/" + stem + ".rsp"));
}

// Refuses packages without a preview, as the scenery lists do.
class PreviewOnlyList : public FileList {
public:
    // Goes by the word "plain" in the path, not by the preview itself. It records the flag before
    // deciding, so refused files are counted too.
    bool AcceptEntry(const char* path, int flag) override {
        flags.push_back(flag);
        return std::string(path).find("plain") == std::string::npos;
    }
    std::vector<int> flags;
};

TEST(FileListTest, ScanListsPackagesInNameOrderWithTheirPreviews) {
    TempFolder folder;
    WritePackage(folder, "sand", true);
    WritePackage(folder, "Beach", true);
    WritePackage(folder, "plain", false);
    folder.Write("Scene/Sand/notes.txt", "not a package");
    folder.Write("Scene/Sand/broken.rsp", "not a package either");
    // The case differs from the folder on disk, so the scan must match it loosely. Entry names
    // keep the spelling passed in here.
    const std::string sandFolder = folder.Windows() + "scene\\sand\\";

    FileList list;
    EXPECT_EQ(g_lastFileList, &list);
    list.Refresh(sandFolder.c_str());
    ASSERT_EQ(list.Count(), 4);
    // The extension alone decides: broken.rsp is listed although it is no package, only without a
    // preview, while notes.txt is left out.
    const char* expected[] = {"Beach.rsp", "broken.rsp", "plain.rsp", "sand.rsp"};
    for (int i = 0; i < 4; ++i) {
        auto* entry = static_cast<FileEntry*>(list.ItemAt(i));
        EXPECT_EQ(std::string(entry->Name()), sandFolder + expected[i]);
    }
    auto* beach = static_cast<FileEntry*>(list.ItemAt(0));
    ASSERT_NE(beach->preview, nullptr);
    EXPECT_STREQ(beach->preview->Text(), "BM preview of Beach");
    EXPECT_EQ(static_cast<FileEntry*>(list.ItemAt(1))->preview, nullptr);
    EXPECT_EQ(static_cast<FileEntry*>(list.ItemAt(2))->preview, nullptr);

    list.Refresh(sandFolder.c_str());
    EXPECT_EQ(list.Count(), 8) << "a refresh adds to what is there";

    PreviewOnlyList scenery;
    EXPECT_EQ(g_lastFileList, &scenery);
    scenery.Scan(sandFolder.c_str(), 3);
    EXPECT_EQ(scenery.Count(), 3);
    // Four questions for three entries, each with the flag given to Scan.
    EXPECT_EQ(scenery.flags, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(scenery.AddFile((sandFolder + "plain.rsp").c_str(), 0), nullptr);
}

TEST(FileListTest, MissingFolderAddsNothing) {
    FileList list;
    list.Refresh("\\no\\such\\folder\\");
    list.Refresh(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
