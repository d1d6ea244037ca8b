#include "platform/registry/Registry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace registry = platform::registry;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Each test gets hives of its own.
class RegistryTest : public ::testing::Test {
protected:
    TempFolder folder;
    ScopedEnv env{"PELAGON_REGISTRY_DIR", folder.Native("hives").c_str()};
};

registry::Value Text(const std::string& text) {
    registry::Value value;
    value.text = text;
    return value;
}

TEST_F(RegistryTest, ValuesWrittenByOneProcessAreReadByAnother) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        registry::Key* key =
            registry::OpenKey(registry::LocalMachine(), "Software\\Test\\App", true);
        registry::Value count;
        count.type = registry::ValueType::kDword;
        count.dword = 0xA5;
        const bool ok = key != nullptr &&
                        registry::SetValue(key, "", Text("\\opt\\Pelagon \"x\"\\Pelagon")) &&
                        registry::SetValue(key, "Count", count);
        registry::CloseKey(key);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    registry::Key* key = registry::OpenKey(registry::LocalMachine(), "SOFTWARE\\test\\app", false);
    ASSERT_NE(key, nullptr) << "keys match without regard to case";
    registry::Value value;
    ASSERT_TRUE(registry::QueryValue(key, "", value));
    EXPECT_EQ(value.text, "\\opt\\Pelagon \"x\"\\Pelagon");
    ASSERT_TRUE(registry::QueryValue(key, "count", value));
    EXPECT_EQ(value.type, registry::ValueType::kDword);
    EXPECT_EQ(value.dword, 0xA5u);
    EXPECT_FALSE(registry::QueryValue(key, "Missing", value));
    registry::CloseKey(key);
    EXPECT_EQ(registry::OpenKey(registry::CurrentUser(), "Software\\Test\\App", false), nullptr)
        << "the hives are separate";
}

TEST_F(RegistryTest, KeysCanBeListedAndDeleted) {
    registry::Key* a = registry::OpenKey(registry::CurrentUser(), "Root\\A", true);
    registry::Key* b = registry::OpenKey(registry::CurrentUser(), "Root\\B\\Deep", true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(registry::SetValue(b, "v", Text("1")));
    registry::Key* root = registry::OpenKey(registry::CurrentUser(), "Root", false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(registry::SubKeyNames(root), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(registry::DeleteKey(root, "b"));
    EXPECT_EQ(registry::OpenKey(registry::CurrentUser(), "Root\\B\\Deep", false), nullptr);
    EXPECT_TRUE(registry::DeleteValue(b, "v") == false);
    EXPECT_FALSE(registry::DeleteKey(root, "b"));
    for (registry::Key* key : {a, b, root}) {
        EXPECT_TRUE(registry::CloseKey(key));
    }
}

TEST_F(RegistryTest, BrokenHiveLinesAreSkipped) {
    folder.Write("hives/user.reg", "garbage\n[Good\\Key]\r\n@=\"yes\"\r\n\"bad\"=dword:zz\n"
                                   "\"unterminated\"=\"abc\n\"n\"=dword:0000000f\n[\n\"orphan\"\n");
    registry::Key* key = registry::OpenKey(registry::CurrentUser(), "good\\key", false);
    ASSERT_NE(key, nullptr);
    registry::Value value;
    ASSERT_TRUE(registry::QueryValue(key, "", value));
    EXPECT_EQ(value.text, "yes");
    EXPECT_FALSE(registry::QueryValue(key, "bad", value));
    EXPECT_FALSE(registry::QueryValue(key, "unterminated", value));
    ASSERT_TRUE(registry::QueryValue(key, "N", value));
    EXPECT_EQ(value.dword, 15u);
    // Writing keeps what was understood.
    EXPECT_TRUE(registry::SetValue(key, "new", Text("v")));
    ASSERT_TRUE(registry::QueryValue(key, "", value));
    EXPECT_EQ(value.text, "yes");
    registry::CloseKey(key);
}

TEST(RegistryLocationTest, WithoutHomeTheHivesStayInTheAccountsOwnFolder) {
    ScopedEnv redirect("PELAGON_REGISTRY_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string expected = std::string(account->pw_dir) + "/.config/pelagon/registry/";
    for (registry::Hive hive : {registry::Hive::kLocalMachine, registry::Hive::kCurrentUser}) {
        const std::string file = registry::HiveFile(hive);
        EXPECT_EQ(file.compare(0, expected.size(), expected), 0)
            << file << ": a folder every user can write must not hold the hives";
    }
}

} // namespace
