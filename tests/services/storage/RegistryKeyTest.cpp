#include "services/storage/RegistryKey.h"

#include "services/storage/PathBuffer.h"
#include "services/storage/PathText.h"
#include "services/storage/ProgramFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

TEST(RegistryKeyTest, QueryValueFallsBackToTheDefaultText) {
    TempFolder folder;
    ScopedEnv env("PELAGON_REGISTRY_DIR", folder.Native().c_str());
    platform::registry::Key* key =
        platform::registry::OpenKey(RegistryCurrentUser(), "Software\\Pelagon", true);
    platform::registry::Value value;
    value.text = "0123456789";
    ASSERT_TRUE(platform::registry::SetValue(key, "Ten", value));
    platform::registry::CloseKey(key);

    RegistryKey reg;
    EXPECT_FALSE(reg.Open(RegistryCurrentUser(), "Software\\Missing"));
    EXPECT_STREQ(reg.Path(), "");
    ASSERT_TRUE(reg.Open(RegistryCurrentUser(), "software\\pelagon"));
    EXPECT_STREQ(reg.Path(), "software\\pelagon");
    EXPECT_EQ(reg.Parent(), RegistryCurrentUser());
    char buffer[16];
    EXPECT_TRUE(reg.QueryValue("Ten", buffer, sizeof(buffer), "dflt"));
    EXPECT_STREQ(buffer, "0123456789");
    // Too small for the value and its NUL: the default, cut to the buffer.
    EXPECT_FALSE(reg.QueryValue("Ten", buffer, 10, "defaulttext"));
    EXPECT_STREQ(buffer, "defaultte");
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_FALSE(reg.QueryValue("None", buffer, sizeof(buffer), nullptr));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[15], 0);
    EXPECT_TRUE(reg.Close());
    EXPECT_FALSE(reg.Close());
    EXPECT_EQ(reg.Handle(), nullptr);
}

// The build registers the installation in the test registry: the program folder read back as
// the entry does (the default value up to and including its last backslash) is the folder the
// tests run the program from.
TEST(RegistryKeyTest, BuildRegistersTheProgramFolder) {
    const char* programFolder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(programFolder, nullptr);
    ASSERT_NE(std::getenv("PELAGON_REGISTRY_DIR"), nullptr)
        << "tests never read the user's own registry";
    RegistryKey reg;
    ASSERT_TRUE(reg.Open(RegistryLocalMachine(), kAppPathsKey));
    char value[PathBuffer::kCapacity] = {};
    ASSERT_TRUE(reg.QueryValue(nullptr, value, sizeof(value), nullptr));
    PathBuffer folder;
    folder.Set(std::string(PathDirectoryRange(value)).c_str());
    EXPECT_EQ(std::string(folder.Get()),
              platform::files::ToWindowsPath(
                  std::filesystem::path(programFolder).lexically_normal().string()) +
                  "\\");
}

} // namespace
