/*
 * Checks which entries SceneFileList takes from a folder, using small packages written into a
 * temporary folder and, for the default refresh, g_programFolder pointed there for a moment.
 */
#include "app/SceneFileList.h"

#include "lib/PackageWriter.h"
#include "services/storage/ProgramFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::TempFolder;

void WritePackage(const TempFolder& folder, const std::string& relative, const std::string& stem) {
    tools::PackageWriter writer(stem);
    // The package's own name and its entries share the stem, as in "sand.rsp" with "sand.dds" and
    // "sand.bmp".
    writer.AddText(stem + ".dds", "texture");
    writer.AddText(stem + ".bmp", "BM preview");
    writer.WriteFile(folder.Native(relative + stem + ".rsp"));
}

TEST(SceneFileListTest, OnlyFilesThatOpenAsPackagesJoinAndFoldersAlwaysDo) {
    TempFolder folder;
    WritePackage(folder, "Scene/Sand/", "sand");
    WritePackage(folder, "Scene/Sand/", "beach");
    folder.Write("Scene/Sand/broken.rsp", "not a package at all");
    folder.Write("Scene/Sand/empty.rsp", "");
    const std::string sand = folder.Windows() + "Scene\\Sand\\";

    SceneFileList list;
    list.Refresh(sand.c_str());
    ASSERT_EQ(list.Count(), 2);
    // "beach" was written second but comes first, so the order is by name and not by creation.
    EXPECT_EQ(std::string(list.ItemAt(0)->Name()), sand + "beach.rsp");
    EXPECT_EQ(std::string(list.ItemAt(1)->Name()), sand + "sand.rsp");

    // The package is looked for under the extension "rsp", whatever the path names.
    EXPECT_TRUE(list.AcceptEntry((sand + "sand.bmp").c_str(), 0));
    EXPECT_FALSE(list.AcceptEntry((sand + "missing.rsp").c_str(), 0));
    EXPECT_FALSE(list.AcceptEntry((sand + "broken.rsp").c_str(), 0));
    // The second argument 1 marks a folder, which is accepted even though nothing of that name
    // exists.
    EXPECT_TRUE(list.AcceptEntry((sand + "missing").c_str(), 1));
}

TEST(SceneFileListTest, DefaultRefreshListsTheProgramFoldersSand) {
    TempFolder folder;
    WritePackage(folder, "Scene/Sand/", "sand");
    WritePackage(folder, "Scene/Rock/", "rock");
    const PathBuffer saved = g_programFolder;
    g_programFolder.Set(folder.Windows().c_str());
    SceneFileList list;
    list.RefreshDefault();
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // global naming a deleted folder.
    g_programFolder = saved;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(std::string(list.First()->Name()), folder.Windows() + "Scene\\Sand\\sand.rsp");
}

} // namespace
