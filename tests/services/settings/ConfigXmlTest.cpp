/*
 * Checks loading and saving of a background colour kept as a Boost.Serialization XML archive.
 * Files are written to a temporary folder, or found in the program folder, and Load must either
 * fill the colour or return false. Much of the work is in a table of damaged files, where the
 * colour left after a failure shows how far reading got. A last test looks at the built program
 * itself for its exported serializer functions.
 */
#include "services/settings/ConfigXml.h"

#include "platform/shell/Process.h"
#include "support/Fixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testing_support::ScopedCurrentDirectory;
using testing_support::TempFolder;

// An archive as the library writes it.
std::string Archive(const std::string& body) {
    // Wraps a body in the header and root element an archive needs, so that a case can vary only
    // what is inside.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
           "<!DOCTYPE boost_serialization>\n"
           "<boost_serialization signature=\"serialization::archive\" version=\"17\">\n" +
           body + "</boost_serialization>\n";
}

const std::string kColour =
    "<scene class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
    "\t<background_color class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
    "\t\t<r>10</r>\n\t\t<g>200</g>\n\t\t<b>255</b>\n"
    "\t</background_color>\n</scene>\n";

TEST(ConfigXmlTest, InstallationConfigReadsFromTheProgramFolder) {
    const char* programFolder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(programFolder, nullptr);
    // The path given to Load is relative, so the current directory has to be the program folder.
    ScopedCurrentDirectory here(programFolder);
    ConfigFile config;
    ASSERT_TRUE(config.Load("media/config.xml"));
    EXPECT_EQ(config.m_pImp->background_color.r, 31);
    EXPECT_EQ(config.m_pImp->background_color.g, 72);
    EXPECT_EQ(config.m_pImp->background_color.b, 183);
}

TEST(ConfigXmlTest, WrittenArchiveReadsBackAndAnyValidTopLevelNameIsAccepted) {
    TempFolder folder;
    ConfigFile written;
    written.m_pImp->background_color = Bk_color{1, 128, 254};
    // SaveNative takes a path of the host system, while Load is given a Windows-style one. Both
    // must lead to the same file.
    ASSERT_TRUE(written.SaveNative(folder.Native("config.xml").c_str()));
    const std::string text = folder.Read("config.xml");
    EXPECT_NE(text.find("<r>1</r>"), std::string::npos) << "bytes are written as numbers";
    EXPECT_NE(text.find("<config "), std::string::npos);
    ConfigFile read;
    // The file was saved as config.xml: Load must find it whatever the case of the name, even on a
    // file system that tells cases apart.
    ASSERT_TRUE(read.Load((folder.Windows() + "CONFIG.xml").c_str()));
    EXPECT_EQ(read.m_pImp->background_color.g, 128);
    EXPECT_EQ(read.m_pImp->background_color.b, 254);

    folder.Write("media/config.xml", Archive(kColour));
    ScopedCurrentDirectory here(folder.Native());
    ConfigFile original;
    // The top-level element here is "scene", not the "config" that saving writes, and the folder's
    // name differs in case as well.
    ASSERT_TRUE(original.Load("Media/config.xml"));
    EXPECT_EQ(original.m_pImp->background_color.r, 10);
    EXPECT_EQ(original.m_pImp->background_color.b, 255);
}

TEST(ConfigXmlTest, BadFilesFailWithoutCrashing) {
    TempFolder folder;
    // Holds a complete red value of 9 and then breaks off. The case below drops 30 characters: 23
    // for the closing root tag with its line break and 7 more, so the text ends inside the end tag
    // of r. Red must stay 0, not 9, because the file is refused before any value is read.
    const std::string partial =
        "<config class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
        "<background_color class_id=\"1\" tracking_level=\"0\" version=\"0\">\n<r>9</r>\n<g>x";
    struct Case {
        const char* what;
        std::string bytes;
        // The red value expected after the failed load: 0 if the file was refused beforehand, 9 if
        // the archive had already read red when it stopped.
        int r;
    };
    // The binary case is given an explicit length because it starts with a zero byte, which would
    // otherwise end the string at once. In the last case 99999 does not fit a byte, so reading
    // stops at green, after red.
    const Case cases[] = {
        {"plain XML without the archive header",
         "<?xml version=\"1.0\"?>\n<config><background_color><r>1</r><g>2</g><b>3</b>"
         "</background_color></config>\n",
         0},
        {"wrong signature",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE boost_serialization>\n"
         "<boost_serialization signature=\"other\" version=\"17\">\n" +
             kColour + "</boost_serialization>\n",
         0},
        // Files that are not well-formed never reach the archive: the colour stays black.
        {"cut off in the middle", Archive(partial).substr(0, Archive(partial).size() - 30), 0},
        // Once read past the expected end tag's name.
        {"an end tag that differs from its start tag",
         testing_support::RegressionText("ConfigXml/end-tag-differs.xml"), 0},
        // Once ended the process from the archive's destructor.
        {"the root's end tag missing",
         testing_support::RegressionText("ConfigXml/root-never-closed.xml"), 0},
        {"a second item beside the first", Archive(kColour + kColour), 0},
        {"a comment after the item", Archive(kColour + "<!-- x -->\n"), 0},
        {"a misspelt element", Archive(kColour.substr(0, 120) + "<q>1</q>"), 0},
        {"empty file", "", 0},
        {"a top-level name that is not an XML name",
         Archive("<m_pImp->xml" + kColour.substr(kColour.find(" class_id"))), 0},
        {"binary garbage", std::string("\x00\xff\x10<<<&&&\x01", 11), 0},
        // A well-formed archive that the archive itself refuses keeps what was read before.
        {"a number out of range",
         Archive("<c class_id=\"0\" tracking_level=\"0\" version=\"0\">"
                 "<background_color class_id=\"1\" tracking_level=\"0\""
                 " version=\"0\"><r>9</r><g>99999</g><b>3</b></background_color></c>\n"),
         9},
    };
    for (const Case& c : cases) {
        // Stops a case whose text turned out empty from passing for the wrong reason, since an
        // empty file fails to load too.
        ASSERT_FALSE(c.bytes.empty() && std::string(c.what) != "empty file") << c.what;
        folder.Write("config.xml", c.bytes);
        // A new object for each case, so no colour is carried over from the one before.
        ConfigFile config;
        EXPECT_FALSE(config.Load((folder.Windows() + "config.xml").c_str())) << c.what;
        EXPECT_EQ(config.m_pImp->background_color.r, c.r) << c.what;
        // Blue comes last in the file, so no failed load in the table gets as far as setting it.
        EXPECT_EQ(config.m_pImp->background_color.b, 0) << c.what;
    }
    ConfigFile missing;
    EXPECT_FALSE(missing.Load((folder.Windows() + "none.xml").c_str()));
    EXPECT_FALSE(missing.Load(nullptr));
}

} // namespace

namespace {

// The program exports the archive's four serializer entry points for the two classes.
TEST(ConfigXmlTest, ProgramExportsTheFourSerializers) {
    const char* programFolder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(programFolder, nullptr);
    const std::string program = std::string(programFolder) + "/Pelagon";
    // The test needs the linked program, so it is skipped, not failed, when that has not been
    // built.
    if (!platform::files::NativeIsFile(program)) {
        GTEST_SKIP() << "the program is not built yet";
    }
    std::string symbols;
    // nm lists the dynamic symbols (-D) with readable C++ names (-C), leaving out those the
    // program only imports. The 0 is the exit status of a successful run.
    ASSERT_EQ(platform::shell::RunProgram({"nm", "-D", "-C", "--defined-only", program}, &symbols),
              0);
    for (const char* name :
         {"boost::archive::detail::iserializer<boost::archive::xml_iarchive, Bk_color>::"
          "load_object_data",
          "boost::archive::detail::iserializer<boost::archive::xml_iarchive, ConfigXml>::"
          "load_object_data",
          "boost::archive::detail::oserializer<boost::archive::xml_oarchive, Bk_color>::"
          "save_object_data",
          "boost::archive::detail::oserializer<boost::archive::xml_oarchive, ConfigXml>::"
          "save_object_data"}) {
        // A substring search, so the parameter list that follows each name in the output does not
        // matter.
        EXPECT_NE(symbols.find(name), std::string::npos) << name;
    }
}

} // namespace
