/*
 * Pins down file access that takes Windows-style paths on a file system that tells letter case
 * apart. Paths are resolved component by component to the names found on disk, and opening,
 * listing, writing and making folders are tested through such paths. Tests that touch the disk
 * build temporary folders and compare results with the native paths. Those that depend on the
 * working directory or on environment variables change them through scoped objects.
 */
#include "platform/files/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using platform::files::DirEntry;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

TEST(FilesTest, WindowsPathFindsFileWhateverTheLetterCase) {
    TempFolder folder;
    folder.Write("media/X.RSP", "pack");
    folder.Write("Scene/Rock/P.rsp", "rock");
    struct Case {
        std::string windows;
        std::string native;
    };
    const Case cases[] = {
        {folder.Windows() + "Media\\x.rsp", folder.Native("media/X.RSP")},
        {folder.Windows() + "MEDIA\\X.rsp", folder.Native("media/X.RSP")},
        {folder.Windows() + "scene\\rock\\", folder.Native("Scene/Rock/")},
        // A component that does not exist ends the resolution; the rest stays as given.
        {folder.Windows() + "Media\\New\\Y.rsp", folder.Native("media/New/Y.rsp")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::files::ToNativePath(c.windows), c.native) << c.windows;
    }
    EXPECT_TRUE(platform::files::CanOpenForReading(folder.Windows() + "Media\\x.rsp"));
    // Media exists but is a folder, which does not count as a file to read.
    EXPECT_FALSE(platform::files::CanOpenForReading(folder.Windows() + "Media"));
}

TEST(FilesTest, RelativePathsResolveAgainstTheCurrentDirectory) {
    TempFolder folder;
    folder.Write("Shader/Basic.fxo", "fx");
    ScopedCurrentDirectory here(folder.Native());
    EXPECT_EQ(platform::files::ToNativePath(".\\shader\\basic.FXO"), "./Shader/Basic.fxo");
    EXPECT_EQ(platform::files::ToNativePath("SHADER\\Basic.fxo"), "Shader/Basic.fxo");
    EXPECT_EQ(platform::files::CurrentDirectory(),
              platform::files::ToWindowsPath(std::filesystem::current_path().string()));
}

TEST(FilesTest, ListingsAreSortedAndMatchWildcardsIgnoringCase) {
    TempFolder folder;
    for (const char* name : {"b.rsp", "C.RSP", "a.rsp", "notes.txt", "a.rspx"}) {
        folder.Write(name, "x");
    }
    std::filesystem::create_directory(folder.Native("Sub.rsp"));
    std::vector<DirEntry> entries;
    ASSERT_TRUE(platform::files::FindFiles(folder.Windows() + "*.rsp", entries));
    std::vector<std::string> names;
    for (const DirEntry& entry : entries) {
        names.push_back(entry.name + (entry.isDirectory ? "\\" : ""));
    }
    // The order ignores case too; in byte order C.RSP would come before a.rsp. The folder is
    // matched by name like a file, and a.rspx is left out because the pattern has to reach the end
    // of the name.
    EXPECT_EQ(names, (std::vector<std::string>{"a.rsp", "b.rsp", "C.RSP", "Sub.rsp\\"}));

    ASSERT_TRUE(platform::files::FindFiles(folder.Windows() + "*", entries));
    EXPECT_EQ(entries.size(), 6u) << "\".\" and \"..\" are never listed";
    // No match and no such folder give the same false, and the list is emptied of the six earlier
    // entries.
    EXPECT_FALSE(platform::files::FindFiles(folder.Windows() + "*.wav", entries));
    EXPECT_FALSE(platform::files::FindFiles(folder.Windows() + "Missing\\*", entries));
    EXPECT_TRUE(entries.empty());
}

TEST(FilesTest, WildcardPatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A ? takes exactly one character, so five of them fit 10001 but not 1. A * may take nothing
    // or run past a dot, as in a.b.c, and *.* also matches a name without a dot.
    const Case cases[] = {
        {"KV10001.rsp", "KV*.RSP", true},
        {"KV10001.rsp", "kv?????.rsp", true},
        {"KV1.rsp", "kv?????.rsp", false},
        {"Musics", "*.*", true},
        {"a.b.c", "*.c", true},
        {"abc", "a*c*", true},
        {"abd", "a*c", false},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::files::MatchesPattern(c.name, c.pattern), c.match)
            << c.name << " ~ " << c.pattern;
    }
}

TEST(FilesTest, DocumentsFolderComesFromXdgAndIsCreated) {
    TempFolder home;
    {
        // No part of this path below the temporary folder exists yet, so the call has to make the
        // parents as well.
        const std::string docs = home.Native("deep/er/Docs");
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", docs.c_str());
        EXPECT_EQ(platform::files::DocumentsFolder(), platform::files::ToWindowsPath(docs));
        EXPECT_TRUE(std::filesystem::is_directory(docs));
    }
    {
        // With this variable unset the answer comes from user-dirs.dirs, then from Documents under
        // HOME, and is empty when HOME is unset too.
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", home.Native("config").c_str());
        ScopedEnv homeEnv("HOME", home.Native().c_str());
        home.Write(
            "config/user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        // The comment and the desktop line are passed over, and $HOME is replaced by the
        // variable's value.
        EXPECT_EQ(platform::files::DocumentsFolder(),
                  platform::files::ToWindowsPath(home.Native("Papers")));
        std::filesystem::remove(home.Native("config/user-dirs.dirs"));
        EXPECT_EQ(platform::files::DocumentsFolder(),
                  platform::files::ToWindowsPath(home.Native("Documents")));
    }
    {
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv homeEnv("HOME", nullptr);
        EXPECT_EQ(platform::files::DocumentsFolder(), "");
    }
}

TEST(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    folder.Write("Data", "old contents");
    const std::string bytes = "new";
    ASSERT_TRUE(
        platform::files::WriteFileAtomic(folder.Windows() + "data", bytes.data(), bytes.size()));
    EXPECT_EQ(folder.Read("Data"), "new") << "an existing file of another case is replaced";
    std::vector<DirEntry> entries;
    ASSERT_TRUE(platform::files::FindFiles(folder.Windows() + "*", entries));
    // One entry means that neither a temporary file nor a second file named data stands beside
    // Data.
    EXPECT_EQ(entries.size(), 1u);
    // A missing folder is a failure; the write does not make it.
    EXPECT_FALSE(platform::files::WriteFileAtomic(folder.Windows() + "NoFolder\\data", bytes.data(),
                                                  bytes.size()));
}

// A file the user made read-only is kept as it is, as Windows refuses to overwrite it; a file
// that may be written is replaced and keeps its permissions.
TEST(FilesTest, AtomicWriteKeepsAReadOnlyFileAndTheModeOfAReplacedOne) {
    struct Case {
        mode_t mode;
        bool replaced;
    };
    // The folder itself stays writable, so POSIX would let a rename replace even a read-only file;
    // the refusal has to come from looking at the file's own permissions.
    const Case cases[] = {{0444, false}, {0400, false}, {0000, false}, {0600, true}, {0664, true}};
    for (const Case& c : cases) {
        // The trace prints the mode in decimal: 0444 shows as 292.
        SCOPED_TRACE(c.mode);
        TempFolder folder;
        folder.Write("UserSet", "old contents");
        ASSERT_EQ(::chmod(folder.Native("UserSet").c_str(), c.mode), 0);
        const std::string bytes = "new";
        EXPECT_EQ(platform::files::WriteFileAtomic(folder.Windows() + "UserSet", bytes.data(),
                                                   bytes.size()),
                  c.replaced);
        ::chmod(folder.Native("UserSet").c_str(), 0600);
        EXPECT_EQ(folder.Read("UserSet"), c.replaced ? "new" : "old contents");
        ::chmod(folder.Native("UserSet").c_str(), c.mode);
        struct stat info {};
        ASSERT_EQ(::stat(folder.Native("UserSet").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        std::vector<DirEntry> entries;
        ASSERT_TRUE(platform::files::FindFiles(folder.Windows() + "*", entries));
        EXPECT_EQ(entries.size(), 1u) << "no temporary file is left";
    }
}

TEST(FilesTest, CreateDirectoriesMakesParentsAndRefusesFiles) {
    TempFolder folder;
    EXPECT_TRUE(platform::files::CreateDirectories(folder.Windows() + "a\\b\\c\\"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Native("a/b/c")));
    // Folders that exist in another letter case count as already made.
    EXPECT_TRUE(platform::files::CreateDirectories(folder.Windows() + "A\\B"));
    folder.Write("file", "x");
    // A plain file in the path cannot hold a folder, so the call fails.
    EXPECT_FALSE(platform::files::CreateDirectories(folder.Windows() + "file\\sub"));
}

} // namespace
