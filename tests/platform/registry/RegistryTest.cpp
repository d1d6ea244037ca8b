/*
 * Checks the file-backed registry: writing, reading, listing and deleting keys, tolerance for
 * damaged files, and where the hive files are placed. The RegistryTest cases point the registry at
 * a temporary folder through an environment variable, so they do not touch the account's real
 * hives. Two of them fork a child process, once to show that values travel through the file and
 * once to act under another account. The child reports its result only through its exit code,
 * which the parent collects with waitpid.
 */
#include "platform/registry/Registry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace registry = platform::registry;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Each test gets hives of its own.
class RegistryTest : public ::testing::Test {
protected:
    // The folder has to be declared before env, whose initialiser uses it. Destruction runs the
    // other way round, so env goes first.
    TempFolder folder;
    ScopedEnv env{"PELAGON_REGISTRY_DIR", folder.Native("hives").c_str()};
};

// Sets only the text and relies on the default value type being a string.
registry::Value Text(const std::string& text) {
    registry::Value value;
    value.text = text;
    return value;
}

TEST_F(RegistryTest, ValuesWrittenByOneProcessAreReadByAnother) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit, so the copied test runner neither carries on with the remaining
    // tests nor runs its exit handlers a second time.
    if (child == 0) {
        registry::Key* key =
            registry::OpenKey(registry::LocalMachine(), "Software\\Test\\App", true);
        registry::Value count;
        count.type = registry::ValueType::kDword;
        count.dword = 0xA5;
        // The short-circuit keeps a null key from reaching SetValue.
        const bool ok = key != nullptr &&
                        registry::SetValue(key, "", Text("\\opt\\Pelagon \"x\"\\Pelagon")) &&
                        registry::SetValue(key, "Count", count);
        registry::CloseKey(key);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent did not write these values itself, so finding them here means they were stored on
    // disk by the child.
    registry::Key* key = registry::OpenKey(registry::LocalMachine(), "SOFTWARE\\test\\app", false);
    ASSERT_NE(key, nullptr) << "keys match without regard to case";
    registry::Value value;
    ASSERT_TRUE(registry::QueryValue(key, "", value));
    // Backslashes and quotes come back unchanged, so the file format has to escape them.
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
    // Opening with create set also makes the missing parents Root and B.
    registry::Key* b = registry::OpenKey(registry::CurrentUser(), "Root\\B\\Deep", true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(registry::SetValue(b, "v", Text("1")));
    registry::Key* root = registry::OpenKey(registry::CurrentUser(), "Root", false);
    ASSERT_NE(root, nullptr);
    // Only direct children are listed, so Deep does not appear.
    EXPECT_EQ(registry::SubKeyNames(root), (std::vector<std::string>{"A", "B"}));
    // Deleting takes the whole subtree with it, and the name is matched without regard to case.
    EXPECT_TRUE(registry::DeleteKey(root, "b"));
    EXPECT_EQ(registry::OpenKey(registry::CurrentUser(), "Root\\B\\Deep", false), nullptr);
    // The handle b outlives its deleted key: using it reports failure, and closing it below still
    // succeeds.
    EXPECT_TRUE(registry::DeleteValue(b, "v") == false);
    EXPECT_FALSE(registry::DeleteKey(root, "b"));
    for (registry::Key* key : {a, b, root}) {
        EXPECT_TRUE(registry::CloseKey(key));
    }
}

TEST_F(RegistryTest, BrokenHiveLinesAreSkipped) {
    // Mixes good lines with bad ones: text before any section, a number that is not hexadecimal, a
    // string without its closing quote, an open bracket alone and a name without a value. Both
    // line endings occur as well.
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
    // The number is read as hexadecimal: 0000000f is 15.
    EXPECT_EQ(value.dword, 15u);
    // Writing keeps what was understood.
    EXPECT_TRUE(registry::SetValue(key, "new", Text("v")));
    ASSERT_TRUE(registry::QueryValue(key, "", value));
    EXPECT_EQ(value.text, "yes");
    registry::CloseKey(key);
}

// A hive that is there but cannot be read is never replaced by a change: the change is refused.
TEST_F(RegistryTest, AHiveThatCannotBeReadIsNotOverwritten) {
    const std::string hive = "[Keep]\n\"old\"=\"value\"\n";
    folder.Write("hives/user.reg", hive);
    // Another account may write the folder but not read the hive.
    ::chmod(folder.Native().c_str(), 0777);
    ::chmod(folder.Native("hives").c_str(), 0777);
    ::chmod(folder.Native("hives/user.reg").c_str(), 0600);
    // Changing the account cannot be undone for a process, so it is done in a child and the parent
    // keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process would no longer be allowed
        // to do it. Without root the child keeps its own account, which normally can read the
        // file, and the test is then skipped through exit code 3.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        if (std::FILE* readable = std::fopen(folder.Native("hives/user.reg").c_str(), "rb")) {
            std::fclose(readable);
            ::_exit(3); // the hive is readable after all: nothing to show
        }
        registry::Key* key = registry::OpenKey(registry::CurrentUser(), "Other", true);
        // The refusal may come from opening the key or from setting the value; either one counts.
        const bool changed = key != nullptr && registry::SetValue(key, "v", Text("1"));
        registry::CloseKey(key);
        ::_exit(changed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3) {
        GTEST_SKIP() << "no account here that cannot read the hive";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the change is refused";
    // The parent can still read the file and compares it byte for byte with what it wrote.
    EXPECT_EQ(folder.Read("hives/user.reg"), hive) << "the unreadable hive is kept whole";
}

TEST(RegistryLocationTest, WithoutHomeTheHivesStayInTheAccountsOwnFolder) {
    ScopedEnv redirect("PELAGON_REGISTRY_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    // With the three variables cleared, the account database is the remaining source for the home
    // folder.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string expected = std::string(account->pw_dir) + "/.config/pelagon/registry/";
    for (registry::Hive hive : {registry::Hive::kLocalMachine, registry::Hive::kCurrentUser}) {
        const std::string file = registry::HiveFile(hive);
        // Only the leading folder is compared, which leaves the hive's file name open.
        EXPECT_EQ(file.compare(0, expected.size(), expected), 0)
            << file << ": a folder every user can write must not hold the hives";
    }
}

} // namespace
