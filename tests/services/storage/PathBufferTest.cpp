/*
 * Checks how paths with backslashes are cut, changed and looked up on disk, both in the fixed-size
 * PathBuffer and in the free functions that work on plain text. The table-driven tests set a path,
 * call one operation and compare the whole result, so a new rule can be added as a row. The tests
 * that touch the disk build a real folder through TempFolder and give the path code its Windows
 * form, while checks made outside that code use the native form.
 */
#include "services/storage/PathBuffer.h"
#include "services/storage/PathText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

TEST(PathBufferTest, AppendStaysWithin259Characters) {
    PathBuffer path;
    const std::string base(255, 'a');
    path.Set(base.c_str());
    // Append is all or nothing: 255 + 5 = 260 is over the limit, so the path keeps its 255
    // characters, and then 255 + 4 = 259 just fits.
    EXPECT_FALSE(path.Append("bcdef"));
    EXPECT_EQ(path.Length(), 255);
    EXPECT_TRUE(path.Append("bcde"));
    EXPECT_EQ(path.Length(), 259);

    const std::string longer(400, 'x');
    // Unlike Append, Set and Format cut text that is too long: 400 characters become 259.
    path.Set(longer.c_str());
    EXPECT_EQ(path.Length(), 259);
    path.Format("%s%s", longer.c_str(), "tail");
    EXPECT_EQ(path.Length(), 259);
    path.Set(nullptr);
    EXPECT_TRUE(path.IsEmpty());
}

TEST(PathBufferTest, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* directory;
        const char* baseName;
        const char* baseWithFolder;
    };
    // Without a backslash the directory is ".\" rather than an empty text. The drive prefix of
    // "C:name.txt" is left out of the file name but kept in the base name with folder.
    const Case cases[] = {
        {"Fish\\KV10001.rsp", "KV10001.rsp", "Fish\\", "KV10001", "Fish\\KV10001"},
        {"UserSet", "UserSet", ".\\", "UserSet", "UserSet"},
        {"C:name.txt", "name.txt", ".\\", "name", "C:name"},
        {"\\home\\a.b\\Language", "Language", "\\home\\a.b\\", "Language", "\\home\\a.b\\Language"},
    };
    for (const Case& c : cases) {
        PathBuffer path;
        path.Set(c.path);
        EXPECT_STREQ(path.FileName(), c.fileName) << c.path;
        EXPECT_STREQ(path.Directory(), c.directory) << c.path;
        EXPECT_STREQ(path.BaseName(false), c.baseName) << c.path;
        EXPECT_STREQ(path.BaseName(true), c.baseWithFolder) << c.path;
        EXPECT_STREQ(path.Get(), c.path) << "parts never change the path";
    }
}

TEST(PathBufferTest, ExtensionsAreOnlyAfterTheLastBackslash) {
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"pic.tga", "rsp", "pic.rsp"},
        {"pic.tga", ".dds", "pic.dds"},
        {"pic", "bmp", "pic.bmp"},
        {"pic.tga", nullptr, "pic"},
        {"\\opt\\v1.2\\Pelagon\\Language", "rsp", "\\opt\\v1.2\\Pelagon\\Language.rsp"},
        {"\\opt\\v1.2\\Pelagon\\Language.txt", "rsp", "\\opt\\v1.2\\Pelagon\\Language.rsp"},
    };
    for (const Case& c : cases) {
        PathBuffer path;
        path.Set(c.path);
        path.ReplaceExtension(c.extension);
        EXPECT_STREQ(path.Get(), c.result) << c.path;
    }
    PathBuffer path;
    // Kind 34 supplies the extension "rgn", which replaces the "bmp" given in the path.
    path.SetWithKind("Layout\\Layout.bmp", 34);
    EXPECT_STREQ(path.Get(), "Layout\\Layout.rgn");
    path.EnsureTrailingSlash();
    // The repeated call must find the slash already there and add nothing.
    path.EnsureTrailingSlash();
    EXPECT_STREQ(path.Get(), "Layout\\Layout.rgn\\");
}

TEST(PathBufferTest, FileKinds) {
    EXPECT_EQ(PathBuffer::KindOfExtension("skin.BMP"), 2);
    EXPECT_EQ(PathBuffer::KindOfExtension("mask.msk"), 2);
    EXPECT_EQ(PathBuffer::KindOfExtension("model.3ds"), 0);
    EXPECT_STREQ(PathBuffer::ExtensionOfKind(51), "3ds");
    EXPECT_EQ(PathBuffer::KindOfExtension("Language.Rsp"), 125);
    EXPECT_EQ(PathBuffer::KindOfExtension("sky.hdr"), 10);
    EXPECT_EQ(PathBuffer::KindOfExtension("noextension"), 0);
    EXPECT_EQ(PathBuffer::KindOfExtension("odd.xyz"), 0);
    EXPECT_EQ(PathBuffer::ExtensionOfKind(10), nullptr);
    // Going from kind to extension and back must give the same kind. Kind 51 is left out because
    // it names "3ds" while "model.3ds" maps to 0, and kinds without an extension, such as 10, have
    // nothing to convert.
    for (int kind = 0; kind < 130; ++kind) {
        const char* extension = PathBuffer::ExtensionOfKind(kind);
        if (extension != nullptr && kind != 51) {
            EXPECT_EQ(PathBuffer::KindOfExtension((std::string("f.") + extension).c_str()), kind);
        }
    }
}

TEST(PathBufferTest, UserFolderIsMadeInTheDocumentsFolder) {
    TempFolder home;
    const std::string docs = home.Native("Documents");
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", docs.c_str());
    PathBuffer folder;
    ASSERT_TRUE(folder.SetUserFolder("Pelagon"));
    EXPECT_EQ(std::string(folder.Get()), home.Windows() + "Documents\\Pelagon\\");
    EXPECT_TRUE(std::filesystem::is_directory(home.Native("Documents/Pelagon")));
}

TEST(PathBufferTest, ExistsMeansAReadableFile) {
    TempFolder folder;
    folder.Write("Fish/KV1.rsp", "x");
    PathBuffer path;
    // The folder and file are spelled in another case than they were written in, so this passes
    // only if the lookup ignores case.
    path.Format("%sfish\\kv1.RSP", folder.Windows().c_str());
    EXPECT_TRUE(path.Exists());
    path.Format("%sFish", folder.Windows().c_str());
    EXPECT_FALSE(path.Exists()) << "a folder is not a file";
    EXPECT_TRUE(FileExists(path.Get())) << "but its attributes can be read";
    path.Format("%sFish\\none.rsp", folder.Windows().c_str());
    EXPECT_FALSE(path.Exists());
    EXPECT_FALSE(FileExists(path.Get()));
}

TEST(PathTextTest, Ranges) {
    struct Case {
        const char* text;
        const char* stem;
        const char* withoutExtension;
        const char* directory;
        const char* fileName;
    };
    // "a.b\c" has no dot after its last backslash, so its stem is the whole text, folder included.
    // A bare name has an empty directory here, where PathBuffer gives ".\".
    const Case cases[] = {
        {"Fish\\KV10001.rsp", "KV10001", "Fish\\KV10001", "Fish\\", "KV10001.rsp"},
        {"a.b\\c", "a.b\\c", "a.b\\c", "a.b\\", "c"},
        {"name", "name", "name", "", "name"},
        {"x.tar.gz", "x.tar", "x.tar", "", "x.tar.gz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathStemRange(c.text), c.stem) << c.text;
        EXPECT_EQ(PathWithoutExtensionRange(c.text), c.withoutExtension) << c.text;
        EXPECT_EQ(PathDirectoryRange(c.text), c.directory) << c.text;
        EXPECT_EQ(PathFileNameRange(c.text), c.fileName) << c.text;
    }
    EXPECT_EQ(ChangeExtension("Fish\\KV1.rsp", "bmp"), "Fish\\KV1.bmp");
    EXPECT_EQ(ChangeExtension("v1.0\\Musics", "txt"), "v1.0\\Musics.txt");
}

} // namespace
